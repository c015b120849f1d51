; A DOS program for the console link's tests: writes to standard output and standard
; error in turn (AH = 40h), then a line by AH = 09h.
        org 100h
        mov si, lines
        mov cx, 4
.line:
        push cx
        mov bx, [si]            ; the handle
        mov dx, si
        add dx, 2
        mov cx, 7
        mov ah, 40h
        int 21h
        add si, 9
        pop cx
        loop .line
        mov dx, last
        mov ah, 9
        int 21h
        mov ax, 4C00h
        int 21h
lines   dw 1
        db '1 out', 13, 10
        dw 2
        db '2 err', 13, 10
        dw 1
        db '3 out', 13, 10
        dw 2
        db '4 err', 13, 10
last    db '5 by 09h', 13, 10, '$'
