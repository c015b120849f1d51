; BRONSIL.EXE: TOCKE.AUX, the number of computation points, one for each node of the
; ground in TOPOGH.AUX.
%include "demo.inc"

main:
        mov dx, ground_file
        call read_file
        jc .no_ground
        call first_line
        mov dx, si
        add dx, cx
        call next_word
        call word_number
        jc .no_ground
        push ax
        call next_word
        call word_number
        pop bx
        jc .no_ground
        mul bx
        push dx
        push ax
        mov di, line_buffer
        call put_number
        mov dx, points_file
        call write_line_file
        call begin_say
        mov si, done_text
        call put_text
        pop ax
        pop dx
        call put_number
        mov si, points_text
        call put_text
        jmp say
.no_ground:
        mov si, no_ground_text
        jmp say_text

; The word at BX (CX characters) as a decimal number in AX; CF when it is empty or
; holds anything but digits, or does not fit in 16 bits.
word_number:
        push dx
        push si
        mov si, bx
        xor ax, ax
        stc
        jcxz .done
.digit:
        mov bl, [si]
        sub bl, '0'
        cmp bl, 9
        ja .bad
        mov dx, 10
        mul dx
        jc .done
        xor bh, bh
        add ax, bx
        jc .done
        inc si
        loop .digit
        clc
        jmp .done
.bad:
        stc
.done:
        pop si
        pop dx
        ret

program_name    db 'BRONSIL: ', 0
ground_file     db 'TOPOGH.AUX', 0
points_file     db 'TOCKE.AUX', 0
done_text       db 'TOCKE.AUX: ', 0
points_text     db ' computation points', 0
no_ground_text  db 'no TOPOGH.AUX', 0
image_end:
