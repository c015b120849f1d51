; A long integer computation: Gauss-Seidel sweeps of a 64 x 64 grid of words, each inner
; point made the mean of its four neighbours, the top row held at 4000. The tail gives
; the number of sweeps (default 16000, about 600 million instructions). Writes the DOS
; clock's ticks it took and the grid's sum (compute_common.inc).
        cpu 8086
        org 100h

side    equ 64

        mov bx, 16000
        call rounds_from_tail
        mov [sweeps], ax
        mov di, grid
        mov cx, side
        mov ax, 4000
        cld
        rep stosw
        mov cx, side * (side - 1)
        xor ax, ax
        rep stosw
        call start_clock
.sweep:
        mov si, grid + (side + 1) * 2
        mov bp, side - 2
.row:
        mov cx, side - 2
.point:
        mov ax, [si - 2]
        add ax, [si + 2]
        add ax, [si - side * 2]
        add ax, [si + side * 2]
        shr ax, 1
        shr ax, 1
        mov [si], ax
        add si, 2
        loop .point
        add si, 4
        dec bp
        jnz .row
        dec word [sweeps]
        jnz .sweep
        mov si, grid
        mov cx, side * side
        xor bx, bx
.sum:
        lodsw
        add bx, ax
        loop .sum
        mov ax, bx
        jmp report_and_exit

%include "compute_common.inc"

sweeps  dw 0
grid:
