; A DOS program for the console link's tests: how the screen looks. Attribute bit 7 is
; made a bright background (INT 10h AX=1003h BL=0); straight into video memory go
; "grey on black" (07h), "bright red under grey" (C7h: grey on red, bit 7 set) and a
; box with shades ("+--+ ###" in ASCII); the cursor becomes a block (AH=01h,
; CX=0007h, a program's insert mode) below them. A key (INT 16h) ends it, the cursor a
; line again.
        org 100h
        mov ax, 1003h
        xor bl, bl
        int 10h
        mov ax, 0B800h
        mov es, ax
        xor di, di
        mov si, grey
        mov ah, 07h
        call put_text
        mov di, 80 * 2
        mov si, bright
        mov ah, 0C7h
        call put_text
        mov di, 2 * 80 * 2
        mov si, box
        mov ah, 07h
        call put_text
        mov ah, 1               ; a block cursor
        mov cx, 0007h
        int 10h
        mov ah, 2
        xor bh, bh
        mov dx, 0400h
        int 10h
        xor ah, ah
        int 16h
        mov ah, 1
        mov cx, 0607h
        int 10h
        mov ax, 4C00h
        int 21h

; The text at SI, up to its 0, to ES:DI in attribute AH.
put_text:
        lodsb
        test al, al
        jz .done
        stosw
        jmp put_text
.done:
        ret

grey   db 'grey on black', 0
bright db 'bright red under grey', 0
box    db 0C9h, 0CDh, 0CDh, 0BBh, ' ', 0B0h, 0B1h, 0B2h, 0
