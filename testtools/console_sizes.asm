; A DOS program for the console link's tests: a screen of 25 rows in terminals of other
; sizes. It fills the text screen (video memory) with "row NN" at the left and "end NN"
; at column 70 of each row, and waits for a key (INT 16h); then puts the cursor on row
; 5, and two timer ticks later writes "TITLE" over row 0, and waits for a key; then
; switches to 50 rows (INT 10h AX=1112h), writes "in 50 rows" through DOS, two ticks
; later back to 25 (mode 3), and writes "back in 25".
        org 100h
        cld
        mov ax, 0B800h
        mov es, ax
        xor di, di
        xor bx, bx              ; BL = the row
.row:
        mov di, bx
        imul di, di, 160
        mov si, row_text
        call put_text
        call put_number
        add di, (70 - 6) * 2
        mov si, end_text
        call put_text
        call put_number
        inc bl
        cmp bl, 25
        jb .row
        mov ah, 2
        xor bh, bh
        mov dx, 1800h
        int 10h
        xor ah, ah
        int 16h
        ; the cursor up, then a row above a short terminal's top changes
        mov ah, 2
        xor bh, bh
        mov dx, 0500h
        int 10h
        call two_ticks
        xor di, di
        mov si, title
        call put_text
        xor ah, ah
        int 16h
        ; 50 rows and back
        mov ax, 1112h
        xor bl, bl
        int 10h
        mov dx, in_50
        mov ah, 9
        int 21h
        call two_ticks
        mov ax, 3
        int 10h
        mov dx, back_25
        mov ah, 9
        int 21h
        mov ax, 4C00h
        int 21h

; Waits two timer ticks: the screen goes out between them.
two_ticks:
        mov ah, 0
        int 1Ah
        mov si, dx
.tick:
        hlt
        mov ah, 0
        int 1Ah
        sub dx, si
        cmp dx, 2
        jb .tick
        ret

; The text at SI, up to its 0, to ES:DI in grey on black.
put_text:
        mov ah, 07h
.next:
        lodsb
        test al, al
        jz .done
        stosw
        jmp .next
.done:
        ret

; BL as two digits at ES:DI, grey on black.
put_number:
        mov al, bl
        aam                     ; AH = tens, AL = ones
        add ax, 3030h
        push ax
        mov al, ah
        mov ah, 07h
        stosw
        pop ax
        mov ah, 07h
        stosw
        ret

row_text db 'row ', 0
end_text db 'end ', 0
title    db 'TITLE ', 0
in_50    db 'in 50 rows', 13, 10, '$'
back_25  db 'back in 25', 13, 10, '$'
