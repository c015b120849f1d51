; HOLTUR.EXE: the last program of a finished run.
%include "demo.inc"

main:
        mov si, complete_text
        jmp say_text

program_name    db 'HOLTUR: ', 0
complete_text   db 'run complete', 0
image_end:
