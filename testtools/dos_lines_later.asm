; Writes four lines a second apart, each by another of DOS's ways of writing, then waits
; a second more and ends: "one" (AH=40h, standard output), "two" (AH=09h), "err"
; (AH=40h, standard errors), "three" (AH=02h, a character at a time). A test that takes
; its output from a pipe sees whether each line comes when it is written or is held
; until the program ends. The waits are the BIOS's (INT 15h AH=86h).
        cpu 8086
        org 100h

        mov bx, 1
        mov dx, one
        mov cx, one_size
        mov ah, 40h
        int 21h
        call second
        mov dx, two
        mov ah, 09h
        int 21h
        call second
        mov bx, 2
        mov dx, err
        mov cx, err_size
        mov ah, 40h
        int 21h
        call second
        mov si, three
.next:
        lodsb
        or al, al
        jz .written
        mov dl, al
        mov ah, 02h
        int 21h
        jmp .next
.written:
        call second
        mov ax, 4C00h
        int 21h

; A second: CX:DX microseconds.
second:
        mov cx, 000Fh
        mov dx, 4240h
        mov ah, 86h
        int 15h
        ret

one     db 'one', 13, 10
one_size equ $ - one
two     db 'two', 13, 10, '$'
err     db 'err', 13, 10
err_size equ $ - err
three   db 'three', 13, 10, 0
