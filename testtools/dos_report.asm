; A report of 800 lines of 70 characters (56 KB) on standard output, for the cost of
; output: each line by one write (AH=40h), or with the tail C a character at a time
; (AH=02h), as a program printing through the BIOS-like DOS calls does.
        cpu 8086
        org 100h

lines   equ 800

        mov al, [82h]
        and al, 0DFh
        mov [by_character], al
        mov word [left], lines
.line:
        ; "line NNNN: " and the text; the number counts down.
        mov ax, [left]
        mov di, line_text + 8
        mov bx, 10
        mov cx, 4
.digit:
        xor dx, dx
        div bx
        add dl, '0'
        mov [di], dl
        dec di
        loop .digit
        cmp byte [by_character], 'C'
        je .characters
        mov bx, 1
        mov dx, line_text
        mov cx, line_size
        mov ah, 40h
        int 21h
        jmp .next
.characters:
        mov si, line_text
        mov cx, line_size
.character:
        mov dl, [si]
        inc si
        mov ah, 02h
        int 21h
        loop .character
.next:
        dec word [left]
        jnz .line
        mov ax, 4C00h
        int 21h

by_character db 0
left    dw 0
line_text db 'line 0000: the quick brown fox jumps over the lazy dog, 0123456789', 13, 10
line_size equ $ - line_text
