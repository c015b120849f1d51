; A long floating-point computation: the integer program's sweeps (compute_integer.asm)
; with x87 doubles on a 64 x 64 grid (32 KB), the top row held at 4000.0. The tail gives the
; number of sweeps (default 16000). Writes the DOS clock's ticks it took and the grid's
; sum, rounded to a word (compute_common.inc).
        cpu 386
        org 100h

side    equ 64

        mov bx, 16000
        call rounds_from_tail
        mov [sweeps], ax
        finit
        mov di, grid
        mov cx, side * side * 4
        xor ax, ax
        cld
        rep stosw
        mov di, grid
        mov cx, side
.top:
        fld qword [top_value]
        fstp qword [di]
        add di, 8
        loop .top
        call start_clock
.sweep:
        mov si, grid + (side + 1) * 8
        mov bp, side - 2
.row:
        mov cx, side - 2
.point:
        fld qword [si - 8]
        fadd qword [si + 8]
        fadd qword [si - side * 8]
        fadd qword [si + side * 8]
        fmul qword [quarter]
        fstp qword [si]
        add si, 8
        loop .point
        add si, 16
        dec bp
        jnz .row
        dec word [sweeps]
        jnz .sweep
        fldz
        mov si, grid
        mov cx, side * side
.sum:
        fadd qword [si]
        add si, 8
        loop .sum
        fistp dword [total]
        mov ax, [total]
        jmp report_and_exit

%include "compute_common.inc"

top_value dq 4000.0
quarter dq 0.25
total   dd 0
sweeps  dw 0
        align 8
grid:
