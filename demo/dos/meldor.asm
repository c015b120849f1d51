; MELDOR.EXE: the package's messages; the argument chooses one.
%include "demo.inc"

main:
        call tail_word
        cmp cx, 2
        jne .unknown
        mov ax, [bx]
        mov si, messages
.next:
        cmp si, messages_end
        jae .unknown
        cmp ax, [si]
        je .found
        add si, 4
        jmp .next
.found:
        mov si, [si + 2]
        jmp say_text
.unknown:
        push cx
        push bx
        call begin_say
        mov si, unknown_text
        call put_text
        pop si
        pop cx
        call put_span
        jmp say

messages:
        db '01'
        dw ready_text
        db '02'
        dw listed_text
        db '03'
        dw finished_text
        db '04'
        dw again_text
        db '05'
        dw missing_text
        db '07'
        dw picture_text
messages_end:

program_name    db 'MELDOR: ', 0
ready_text      db 'korvanel demo package ready', 0
listed_text     db 'station notes listed; the domain comes next', 0
finished_text   db 'computation finished', 0
again_text      db 'computing again on the domain of the last run', 0
missing_text    db 'domain files missing: build a domain with route 1 or 2 first', 0
picture_text    db 'picture kept in ILLUS0.LST', 0
unknown_text    db 'message ', 0
image_end:
