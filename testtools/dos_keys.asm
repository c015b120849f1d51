; A DOS program that reads its keyboard in the ways the tail names, one letter a read,
; and shows each answer on standard output: "A[...]" for each read, CR shown as <, LF
; as >, Ctrl-Z as ^.
;   A  INT 21h AH=0Ah, a line into a buffer of 20
;   F  AH=3Fh on handle 0, at most 40 bytes (the count is shown too)
;   1 7 8  INT 21h AH=01h, 07h, 08h, one character
;   C  AX=0C0Ah, the buffer emptied, then a line
;   B  INT 16h AH=00h;  P  INT 16h AH=01h until a key is there, then AH=00h
;   S  AH=0Bh until a key is there, then AH=08h;  D  AH=06h DL=FFh until a key is there
;   Z  no read: writes lines to standard output without end
; A tail of blanks and 0 only (a sibling program's "  " or " 00") reads one line, as A.
        cpu 8086
        org 100h
        mov si, 81h
next:
        lodsb
        cmp al, 13
        je done
        cmp al, '1'
        jb next                 ; blanks and 0 are no reads
        mov byte [asked], 1
        mov [which], al
        call putc
        mov al, '['
        call putc
        mov al, [which]
        cmp al, 'A'
        je read_line
        cmp al, 'C'
        je read_line_flushed
        cmp al, 'F'
        je read_handle
        cmp al, '1'
        je read_01
        cmp al, '7'
        je read_07
        cmp al, '8'
        je read_08
        cmp al, 'B'
        je read_bios
        cmp al, 'P'
        je peek_bios
        cmp al, 'S'
        je status_then_read
        cmp al, 'D'
        je direct
        cmp al, 'Z'
        je flood
        jmp shown
done:
        cmp byte [asked], 0
        jne finished
        mov byte [asked], 1
        mov si, default_reads
        jmp next
finished:
        mov ax, 4C00h
        int 21h

read_line:
        mov dx, buffer
        mov ah, 0Ah
        int 21h
        jmp show_buffer
read_line_flushed:
        mov dx, buffer
        mov ax, 0C0Ah
        int 21h
show_buffer:
        xor cx, cx
        mov cl, [buffer + 1]
        mov bx, buffer + 2
        call show_bytes
        jmp shown

read_handle:
        push si
        xor bx, bx
        mov cx, 40
        mov dx, line
        mov ah, 3Fh
        int 21h
        pop si
        push ax
        aam
        add ax, '00'
        push ax
        mov al, ah
        call putc
        pop ax
        call putc
        mov al, ':'
        call putc
        pop cx
        mov bx, line
        call show_bytes
        jmp shown

read_01:
        mov ah, 01h
        int 21h
        jmp show_al
read_07:
        mov ah, 07h
        int 21h
        jmp show_al
read_08:
        mov ah, 08h
        int 21h
        jmp show_al
read_bios:
        mov ah, 0
        int 16h
        jmp show_al
peek_bios:
        mov ah, 1
        int 16h
        jz peek_bios
        mov ah, 0
        int 16h
        jmp show_al
status_then_read:
        mov ah, 0Bh
        int 21h
        or al, al
        jz status_then_read
        mov ah, 08h
        int 21h
        jmp show_al
direct:
        mov ah, 06h
        mov dl, 0FFh
        int 21h
        jz direct
show_al:
        call show_char
shown:
        mov al, ']'
        call putc
        jmp next

flood:
        mov bx, 1
        mov cx, flood_line_end - flood_line
        mov dx, flood_line
        mov ah, 40h
        int 21h
        jmp flood

; CX bytes at BX, shown.
show_bytes:
        jcxz shown_bytes
        mov al, [bx]
        call show_char
        inc bx
        dec cx
        jmp show_bytes
shown_bytes:
        ret

show_char:
        cmp al, 13
        jne .not_cr
        mov al, '<'
.not_cr:
        cmp al, 10
        jne .not_lf
        mov al, '>'
.not_lf:
        cmp al, 1Ah
        jne putc
        mov al, '^'
putc:
        push dx
        push ax
        mov dl, al
        mov ah, 02h
        int 21h
        pop ax
        pop dx
        ret

flood_line db 'a line of a program that writes without end', 13, 10
flood_line_end:
which   db 0
asked   db 0
default_reads db 'A', 13
buffer  db 20, 0
        times 22 db 0
line    times 40 db 0
