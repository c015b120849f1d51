; A DOS program for the tests of the emulator's window: the first time it runs in a
; folder (no WINDOW.LOG in the current directory) it hides the cursor (so that no blink
; tells two pictures of the screen apart), paints a block of magenta straight into the
; text screen (B800h, rows 8-15, columns 20-59) and says on standard output that it
; waits; a later run paints nothing, so that the screen a former program left shows. Either way it then waits for a key with INT 16h AH=00h and appends the
; key's character to WINDOW.LOG.
        cpu 8086
        org 100h
        mov dx, log_name
        mov ax, 3D01h           ; open for writing
        int 21h
        jnc .seen
        call paint
        mov dx, waiting
        mov ah, 09h
        int 21h
        jmp .wait
.seen:
        mov bx, ax
        mov ah, 3Eh
        int 21h
.wait:
        xor ah, ah
        int 16h
        mov [key], al
        mov dx, log_name
        mov ax, 3D01h
        int 21h
        jnc .opened
        mov dx, log_name
        xor cx, cx
        mov ah, 3Ch             ; create
        int 21h
        jc .end
.opened:
        mov bx, ax
        mov ax, 4202h           ; to its end
        xor cx, cx
        xor dx, dx
        int 21h
        mov dx, key
        mov cx, 1
        mov ah, 40h
        int 21h
        mov ah, 3Eh
        int 21h
.end:
        mov ax, 4C00h
        int 21h

paint:
        mov ah, 01h             ; no cursor
        mov cx, 2000h
        int 10h
        mov ax, 0B800h
        mov es, ax
        mov di, (8 * 80 + 20) * 2
        mov dx, 8               ; rows
.row:
        mov cx, 40              ; columns
        mov ax, 5020h           ; blanks on magenta
        push di
        rep stosw
        pop di
        add di, 80 * 2
        dec dx
        jnz .row
        ret

log_name db 'WINDOW.LOG', 0
waiting db 'Waiting for a key.', 13, 10, '$'
key     db 0
