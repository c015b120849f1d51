; A DOS program for measuring the console link: a report of 740 lines of 74 characters
; (56,240 bytes with their CR LF), a line number and seven columns of numbers, each
; line its own INT 21h AH=40h write to standard output, as a C program's line-buffered
; printf makes them; then "report done".
        org 100h
        cld
        mov word [line], 1
.line:
        mov di, text
        mov ax, [line]
        call four_digits
        mov bx, 11              ; the columns' factors: 11, 48, 85, ...
        mov cx, 7
.column:
        push cx
        mov al, ' '
        mov cx, 5
        rep stosb
        mov ax, [line]
        mul bx
        call five_digits
        add bx, 37
        pop cx
        loop .column
        mov ax, 0A0Dh
        stosw
        mov cx, di
        sub cx, text
        mov dx, text
        mov bx, 1
        mov ah, 40h
        int 21h
        inc word [line]
        cmp word [line], 740
        jbe .line
        mov dx, done
        mov ah, 9
        int 21h
        mov ax, 4C00h
        int 21h

; AX as four digits at DI (advanced).
four_digits:
        mov si, 1000
        call digit
        mov si, 100
        call digit
        mov si, 10
        call digit
        add al, '0'
        stosb
        ret

; AX as five places at DI (advanced), leading zeros as blanks.
five_digits:
        push bx
        mov bl, ' '
        mov si, 10000
        call place
        mov si, 1000
        call place
        mov si, 100
        call place
        mov si, 10
        call place
        add al, '0'
        stosb
        pop bx
        ret

; The digit of AX for SI at DI, AX the rest (AX < 10 * SI).
digit:
        xor dx, dx
        div si
        add al, '0'
        stosb
        mov ax, dx
        ret

; As digit, a leading zero as BL (a blank until the first digit).
place:
        xor dx, dx
        div si
        test al, al
        jnz .digit
        cmp bl, ' '
        jne .digit
        mov al, ' '
        jmp .put
.digit:
        mov bl, '0'
        add al, '0'
.put:
        stosb
        mov ax, dx
        ret

line dw 0
done db 'report done', 13, 10, '$'
text:
