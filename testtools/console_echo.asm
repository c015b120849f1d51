; A DOS program for the console link's latency benchmark: echoes keys two ways.
; First through DOS: "dos:" and INT 21h AH=01h (read with echo) until a '.'; then as a
; busy program: "busy:", and a loop that computes without DOS calls, polls the BIOS
; keyboard (INT 16h AH=01h) between rounds and writes each key straight into video
; memory on row 10, until a 'q'.
        org 100h
        mov dx, dos_text
        mov ah, 9
        int 21h
.dos:
        mov ah, 1
        int 21h
        cmp al, '.'
        jne .dos
        mov dx, busy_text
        mov ah, 9
        int 21h
        mov ax, 0B800h
        mov es, ax
        mov di, 10 * 80 * 2
.busy:
        mov cx, 2000            ; a round of work between looks at the keyboard
.work:
        push cx
        mov cx, 20
.inner:
        loop .inner
        pop cx
        loop .work
        mov ah, 1
        int 16h
        jz .busy
        xor ah, ah
        int 16h
        cmp al, 'q'
        je .done
        mov ah, 07h
        stosw
        cmp di, 11 * 80 * 2
        jb .busy
        mov di, 10 * 80 * 2
        jmp .busy
.done:
        mov ax, 4C00h
        int 21h
dos_text  db 'dos: $'
busy_text db 13, 10, 'busy:', 13, 10, '$'
