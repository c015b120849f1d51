; LANTERMO.EXE: DOMAIN.AUX, the domain description: the survey file, a turn of 30
; degrees (its cosine and sine), the scale 0.5 and the pivot (200, 100).
%include "demo.inc"

main:
        mov dx, domain_file
        mov si, domain_text
        call write_text_file
        mov si, done_text
        jmp say_text

program_name    db 'LANTERMO: ', 0
domain_file     db 'DOMAIN.AUX', 0
domain_text     db 'SURVEY.DAT', 13, 10
                db '40 20 0.8660254 0.5000000 0.5000000', 13, 10
                db '200.0 0.0 100.0', 13, 10, 0
done_text       db 'DOMAIN.AUX: survey SURVEY.DAT, turn 30 degrees, scale 0.5, pivot (200, 100)', 0
image_end:
