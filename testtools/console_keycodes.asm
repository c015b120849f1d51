; A DOS program for the console link's tests: a key-code printer. Each key a read gives,
; a line of its own, in hexadecimal, as a PC's BIOS and DOS give them:
;   "10h>" then INT 16h 10h: the key's number, AX, and the shift flags INT 16h 02h gives right after it
;          (0040:0017h, its low four bits), until the key q;
;   "00h>" the same with INT 16h 00h;
;   "07h>" INT 21h 07h: AL, and for an extended key the 00 and the scan code after it,
;          until q;
;   "0Ah>" a line read with INT 21h 0Ah: the count and its bytes.
        org 100h
        mov si, prompt_10
        call label
        call next_line
.bios_10:
        mov ah, 10h
        int 16h
        cmp al, 'q'
        je .bios_00_begin
        call show_key
        jmp .bios_10

.bios_00_begin:
        mov byte [count], 0
        mov si, prompt_00
        call label
        call next_line
.bios_00:
        mov ah, 0
        int 16h
        cmp al, 'q'
        je .dos_07_begin
        call show_key
        jmp .bios_00

.dos_07_begin:
        mov si, prompt_07
        call label
        call next_line
.dos_07:
        mov ah, 7
        int 21h
        cmp al, 'q'
        je .line_begin
        call show_al
        test al, al
        jnz .dos_07_done
        mov ah, 7
        int 21h
        call show_al
.dos_07_done:
        call next_line
        jmp .dos_07

.line_begin:
        mov si, prompt_0A
        call label
        mov dx, line
        mov ah, 0Ah
        int 21h
        call next_line
        mov al, [line + 1]
        call show_al
        mov si, line + 2
        xor cx, cx
        mov cl, [line + 1]
        jcxz .line_done
.line_byte:
        lodsb
        call show_al
        loop .line_byte
.line_done:
        call next_line
        mov ax, 4C00h
        int 21h

; The key's number (from 00, each phase afresh), AX as the key, then the shift flags,
; on a line: no two lines alike.
show_key:
        push ax
        mov al, [count]
        inc byte [count]
        call show_digits
        pop ax
        push ax
        mov al, ah
        call show_al
        pop ax
        call show_digits
        mov ah, 2
        int 16h
        and al, 0Fh
        call show_al
        call next_line
        ret

label:
        lodsb
        test al, al
        jz .done
        mov dl, al
        mov ah, 2
        int 21h
        jmp label
.done:
        ret
next_line:
        mov dl, 13
        mov ah, 2
        int 21h
        mov dl, 10
        mov ah, 2
        int 21h
        ret
; AL in hexadecimal after a blank; show_digits without the blank. Keeps AX.
show_al:
        push ax
        mov dl, ' '
        mov ah, 2
        int 21h
        pop ax
show_digits:
        push ax
        push cx
        push ax
        mov cl, 4
        shr al, cl
        call digit
        pop ax
        and al, 0Fh
        call digit
        pop cx
        pop ax
        ret
digit:
        add al, '0'
        cmp al, '9'
        jbe .put
        add al, 7
.put:
        mov dl, al
        mov ah, 2
        int 21h
        ret

prompt_10 db '10h>', 0
prompt_00 db '00h>', 0
prompt_07 db '07h>', 0
prompt_0A db '0Ah>', 0
count   db 0
line    db 20, 0
        times 22 db 0
