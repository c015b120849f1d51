; A DOS program for the console link's tests: writes straight into the text screen
; (B800h), in colour, puts the cursor under it with the BIOS, waits for a key with
; INT 16h AH=00h, and shows which key came.
        org 100h
        mov ax, 0B800h
        mov es, ax
        mov di, (5 * 80 + 10) * 2
        mov si, banner
        mov ah, 1Eh             ; yellow on blue
.copy:
        lodsb
        test al, al
        jz .copied
        stosw
        jmp .copy
.copied:
        mov ah, 2               ; the cursor to row 7, column 10
        xor bh, bh
        mov dx, 070Ah
        int 10h
        xor ah, ah
        int 16h
        mov [scan], ah
        mov di, (8 * 80 + 10) * 2
        mov si, key_text
        mov ah, 07h
.copy2:
        lodsb
        test al, al
        jz .hex
        stosw
        jmp .copy2
.hex:
        mov al, [scan]
        mov cl, 4
        shr al, cl
        call digit
        mov al, [scan]
        and al, 0Fh
        call digit
        mov ah, 2
        xor bh, bh
        mov dx, 0A00h
        int 10h
        mov ax, 4C00h
        int 21h
digit:
        add al, '0'
        cmp al, '9'
        jbe .put
        add al, 7
.put:
        mov ah, 07h
        stosw
        ret
scan     db 0
banner   db 'DIRECT VIDEO: press a key', 0
key_text db 'scan code ', 0
