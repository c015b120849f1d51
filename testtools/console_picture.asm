; A DOS program for the console link's picture tests: sets graphics mode MODE (4, 12h or
; 13h, given to nasm as -DMODE=..), draws four upright bars of one colour each, from the
; 16th line down, writes its prompt through DOS (which draws it into the picture, top
; left), waits for a key, and comes back to text mode to say so. The bars' pixel values:
; mode 4: 0 1 2 3; modes 12h and 13h: 1 2 4 15 (blue, green, red, white in the BIOS's
; colours).
        org 100h
        mov ax, MODE
        int 10h
%if MODE == 13h
        mov ax, 0A000h
        mov es, ax
        mov di, 16 * 320
        mov dx, 200 - 16
.line:
        mov si, values
        mov bx, 4
.bar:
        lodsb
        mov cx, 80
        rep stosb
        dec bx
        jnz .bar
        dec dx
        jnz .line
%elif MODE == 12h
        mov ax, 0A000h
        mov es, ax
        mov si, values
        xor bx, bx                  ; the bar
.bar:
        mov dx, 3C4h
        mov al, 2                   ; the planes a write reaches: the bar's colour
        out dx, al
        inc dx
        mov al, [si + bx]
        out dx, al
        mov di, 16 * 80
        mov ax, bx
        mov cl, 20
        mul cl
        add di, ax
        mov dx, 480 - 16
.line:
        mov cx, 20
        mov al, 0FFh
        rep stosb
        add di, 80 - 20
        dec dx
        jnz .line
        inc bx
        cmp bx, 4
        jb .bar
        mov dx, 3C4h
        mov ax, 0F02h
        out dx, ax
%else
        mov ax, 0B800h
        mov es, ax
        mov dx, 16                  ; the line
.line:
        mov di, dx
        shr di, 1
        mov ax, 80
        push dx
        mul di
        pop dx
        mov di, ax
        test dl, 1
        jz .even
        add di, 2000h
.even:
        mov si, values
        mov bx, 4
.bar:
        lodsb
        mov cx, 20
        rep stosb
        dec bx
        jnz .bar
        inc dx
        cmp dx, 200
        jb .line
%endif
        mov dx, prompt
        mov ah, 9
        int 21h
        xor ah, ah
        int 16h
        mov ax, 3
        int 10h
        mov dx, text
        mov ah, 9
        int 21h
        mov ax, 4C00h
        int 21h
%if MODE == 13h
values  db 1, 2, 4, 15
%elif MODE == 12h
values  db 1, 2, 4, 15
%else
values  db 00h, 55h, 0AAh, 0FFh     ; four pixels a byte
%endif
prompt  db 'press a key$'
text    db 'back in text mode', 13, 10, '$'
