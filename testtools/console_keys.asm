; A DOS program for the console link's tests: reads the keyboard in each way DOS
; programs do, in turn, and shows what each gave, in hexadecimal:
;   01h (echoed), 08h and 06h with DL = 0FFh polled (an extended key as 00 and then
;   its scan code), 07h, 0Bh polled then 07h, 0Ch with 08h, INT 16h 00h (AX),
;   INT 16h 11h polled then 10h (AX).
        org 100h
        mov si, step_01
        call label
        mov ah, 1
        int 21h
        call show_al
        call next_line

        mov si, step_08
        call label
        mov ah, 8
        int 21h
        call show_al
        test al, al
        jnz .done_08
        mov ah, 8
        int 21h
        call show_al
.done_08:
        call next_line

        mov si, step_07
        call label
        mov ah, 7
        int 21h
        call show_al
        call next_line

        mov si, step_06
        call label
.poll_06:
        mov ah, 6
        mov dl, 0FFh
        int 21h
        jz .poll_06
        call show_al
        test al, al
        jnz .done_06
.poll_06_scan:
        mov ah, 6
        mov dl, 0FFh
        int 21h
        jz .poll_06_scan
        call show_al
.done_06:
        call next_line

        mov si, step_0B
        call label
.poll_0B:
        mov ah, 0Bh
        int 21h
        test al, al
        jz .poll_0B
        mov ah, 7
        int 21h
        call show_al
        call next_line

        mov si, step_0C
        call label
        mov ax, 0C08h
        int 21h
        call show_al
        call next_line

        mov si, step_16
        call label
        xor ah, ah
        int 16h
        call show_ax
        call next_line

        mov si, step_11
        call label
.poll_11:
        mov ah, 11h
        int 16h
        jz .poll_11
        mov ah, 10h
        int 16h
        call show_ax
        call next_line
        mov ax, 4C00h
        int 21h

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
show_ax:
        push ax
        mov al, ah
        call show_al
        pop ax
show_al:
        push ax
        mov dl, ' '
        mov ah, 2
        int 21h
        pop ax
        push ax
        mov cl, 4
        shr al, cl
        call digit
        pop ax
        push ax
        and al, 0Fh
        call digit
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

step_01 db '01h:', 0
step_08 db '08h:', 0
step_07 db '07h:', 0
step_06 db '06h:', 0
step_0B db '0Bh:', 0
step_0C db '0Ch:', 0
step_16 db '16h/00h:', 0
step_11 db '16h/11h:', 0
