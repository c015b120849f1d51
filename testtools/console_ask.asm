; A DOS program for the console link's tests: asks a question with INT 21h AH=0Ah and
; answers with what was typed; then reads one more line through handle 0 (AH=3Fh) and
; says how many bytes came (0 at the end of the input).
        org 100h
        mov dx, question
        mov ah, 9
        int 21h
        mov dx, answer
        mov ah, 0Ah
        int 21h
        mov dx, hello
        mov ah, 9
        int 21h
        xor bx, bx
        mov bl, [answer + 1]
        mov byte [answer + 2 + bx], '$'
        mov dx, answer + 2
        mov ah, 9
        int 21h
        mov dx, again
        mov ah, 9
        int 21h
        mov ah, 3Fh
        xor bx, bx
        mov cx, 80
        mov dx, line
        int 21h
        aam                     ; the count, at most 80, as two digits
        add ax, '00'
        xchg al, ah
        mov [count], ax
        mov dx, got
        mov ah, 9
        int 21h
        mov ax, 4C00h
        int 21h

question db 'What is your name? $'
hello    db 13, 10, 'Hello, $'
again    db '!', 13, 10, 'And again: $'
got      db 'Read '
count    db '00 bytes.', 13, 10, '$'
answer   db 40, 0
         times 41 db 0
line     times 80 db 0
