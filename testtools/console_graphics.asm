; A DOS program for the console link's tests: switches to graphics mode 13h, draws,
; waits for a key, and comes back to text mode to say so.
        org 100h
        mov ax, 13h
        int 10h
        mov ax, 0A000h
        mov es, ax
        mov byte [es:100 * 320 + 160], 15
        xor ah, ah
        int 16h
        mov ax, 3
        int 10h
        mov dx, text
        mov ah, 9
        int 21h
        mov ax, 4C00h
        int 21h
text    db 'back in text mode', 13, 10, '$'
