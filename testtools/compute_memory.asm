; A long sweep through memory: seven 64 KB blocks (448 KB) that DOS gives the program,
; each word added to a running value, pass after pass. The tail gives the number of
; passes (default 500, about 460 million instructions). Writes the DOS clock's ticks it
; took and a sum of the words, rotated as it goes (compute_common.inc).
        cpu 8086
        org 100h

blocks  equ 7

        mov bx, 500
        call rounds_from_tail
        mov [passes], ax
        mov sp, stack_top
        mov bx, (program_end - $$ + 100h + 15) / 16
        mov ah, 4Ah
        int 21h
        mov bx, blocks * 1000h
        mov ah, 48h
        int 21h
        jnc .have
        mov dx, no_memory
        call print
        mov ax, 4C01h
        int 21h
.have:
        mov [memory], ax
        ; DOS gives memory as it was left: cleared, so that every run sums the same.
        mov dx, ax
        mov si, blocks
        xor ax, ax
        cld
.clear:
        mov es, dx
        xor di, di
        mov cx, 8000h
        rep stosw
        add dx, 1000h
        dec si
        jnz .clear
        call start_clock
        xor bx, bx
.pass:
        mov dx, [memory]
        mov si, blocks
.block:
        mov es, dx
        xor di, di
        mov cx, 8000h
.word:
        add [es:di], bx
        inc bx
        inc di
        inc di
        loop .word
        add dx, 1000h
        dec si
        jnz .block
        dec word [passes]
        jnz .pass
        mov dx, [memory]
        mov si, blocks
        xor ax, ax
.sum_block:
        mov es, dx
        xor di, di
        mov cx, 8000h
.sum:
        add ax, [es:di]
        rol ax, 1
        inc di
        inc di
        loop .sum
        add dx, 1000h
        dec si
        jnz .sum_block
        push cs
        pop es
        jmp report_and_exit

%include "compute_common.inc"

no_memory db 'not enough memory', 13, 10, '$'
passes  dw 0
memory  dw 0
        times 256 db 0
stack_top:
program_end:
