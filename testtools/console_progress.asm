; A DOS program for the console link's tests: a progress line every 0.2 s (four timer
; ticks of the BIOS), ten of them, each written by INT 21h AH=09h.
        org 100h
        mov cx, 10
.line:
        push cx
        mov dx, text
        mov ah, 9
        int 21h
        inc byte [number + 1]
        cmp byte [number + 1], '9'
        jbe .wait
        mov byte [number + 1], '0'
        inc byte [number]
.wait:
        xor ax, ax
        mov es, ax
        mov bx, [es:46Ch]
.tick:
        sti
        hlt
        mov ax, [es:46Ch]
        sub ax, bx
        cmp ax, 4
        jb .tick
        pop cx
        loop .line
        mov dx, done
        mov ah, 9
        int 21h
        mov ax, 4C00h
        int 21h
text     db 'progress '
number   db '01', 13, 10, '$'
done     db 'done', 13, 10, '$'
