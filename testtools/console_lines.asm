; A DOS program for the console link's tests: many lines, each way at once, so that
; one call scrolls the whole screen away: 60 lines in one INT 21h AH=40h write to
; standard output, 60 lines through the BIOS teletype (INT 10h AH=0Eh), 40 lines in
; one AH=09h string; then "lines done". Each line is "<way> line NN".
        org 100h
        cld
        ; 60 lines in one handle write
        mov di, buffer
        mov si, via_40h
        mov cx, 60
        call make_lines
        mov cx, di
        sub cx, buffer
        mov dx, buffer
        mov bx, 1
        mov ah, 40h
        int 21h
        ; 60 lines through the BIOS, a character at a time
        mov di, buffer
        mov si, via_bios
        mov cx, 60
        call make_lines
        mov si, buffer
.bios:
        cmp si, di
        je .bios_done
        lodsb
        mov ah, 0Eh
        xor bx, bx
        int 10h
        jmp .bios
.bios_done:
        ; 40 lines in one string
        mov di, buffer
        mov si, via_09h
        mov cx, 40
        call make_lines
        mov al, '$'
        stosb
        mov dx, buffer
        mov ah, 9
        int 21h
        mov dx, done
        mov ah, 9
        int 21h
        mov ax, 4C00h
        int 21h

; CX lines "<SI's text> line NN" CR LF at DI (advanced), NN from 01.
make_lines:
        mov word [number], '01'
.line:
        push si
.prefix:
        lodsb
        test al, al
        jz .number
        stosb
        jmp .prefix
.number:
        pop si
        mov ax, [number]
        stosw
        mov ax, 0A0Dh
        stosw
        inc byte [number + 1]
        cmp byte [number + 1], '9'
        jbe .next
        mov byte [number + 1], '0'
        inc byte [number]
.next:
        loop .line
        ret

via_40h  db '40h line ', 0
via_bios db 'bios line ', 0
via_09h  db '09h line ', 0
done     db 'lines done', 13, 10, '$'
number   dw 0
buffer:
