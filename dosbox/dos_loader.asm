; The loader that starts one DOS program inside the emulator, as COMMAND.COM would,
; but with the command tail exactly as the interpreter built it: the emulator's own
; shell trims the blanks at the end of a command line, so " 10 " would reach the
; program as " 10". A .COM image, assembled with `nasm -f bin`; the bridge keeps its
; bytes in dosbox/dos_loader_image.h and appends the parameters behind them:
;
;   1 byte     flags: bit 0 set = standard input from NUL, standard output to
;              Y:\OUT.TXT, standard error to Y:\ERR.TXT (the headless run)
;   128 bytes  the command tail as DOS keeps it at offset 80h of a program's PSP:
;              its length, the text, CR
;   ASCIIZ     the program to start ("C:\GORVI.EXE")
;
; Afterwards Y:\STATUS.BIN holds the program's exit word as two bytes (exit code,
; then how it ended), or "E" and DOS's error code as a word when it could not be
; started. Whatever the program leaves open is closed by DOS when it ends.

        cpu 8086
        org 100h

start:
        mov sp, stack_top
        ; A .COM program owns all memory; keep only what the loader needs, so that
        ; the program started has the rest.
        mov bx, (stack_top - $$ + 100h + 15) / 16
        mov ah, 4Ah
        int 21h

        test byte [flags], 1
        jz parse_names
        mov dx, nul_name
        mov ax, 3D00h           ; open NUL for reading
        int 21h
        jc failed
        xor cx, cx
        call move_handle        ; onto standard input
        mov dx, out_name
        mov cx, 1
        call create_onto        ; standard output
        mov dx, err_name
        mov cx, 2
        call create_onto        ; standard error

parse_names:
        ; The two file control blocks that COMMAND.COM fills from the first two
        ; words of the tail; some programs read their arguments from them.
        mov si, tail + 1
        mov di, fcb1
        mov ax, 2901h
        int 21h
        mov di, fcb2
        mov ax, 2901h
        int 21h

        mov [block_tail + 2], cs
        mov [block_fcb1 + 2], cs
        mov [block_fcb2 + 2], cs
        mov [saved_sp], sp
        mov dx, program
        mov bx, block
        mov ax, 4B00h           ; load and run
        int 21h
        ; DOS keeps only CS and IP across a program it ran.
        mov bx, cs
        cli
        mov ss, bx
        mov sp, [cs:saved_sp]
        sti
        mov ds, bx
        mov es, bx
        jc failed
        mov ah, 4Dh             ; its exit word
        int 21h
        mov [status], ax
        mov cx, 2
        jmp write_status

failed:                         ; AX = DOS error code
        mov byte [status], 'E'
        mov [status + 1], ax
        mov cx, 3

write_status:
        mov bp, cx
        mov dx, status_name
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc done
        mov bx, ax
        mov cx, bp
        mov dx, status
        mov ah, 40h
        int 21h
        mov ah, 3Eh
        int 21h
done:
        mov ax, 4C00h
        int 21h

; Creates the file named at DX and puts it on handle CX.
create_onto:
        push cx
        xor cx, cx
        mov ah, 3Ch
        int 21h
        pop cx
        jc failed
; Puts the open handle AX on handle CX and closes AX.
move_handle:
        mov bx, ax
        mov ah, 46h
        int 21h
        jc failed
        mov ah, 3Eh
        int 21h
        ret

nul_name        db 'NUL', 0
out_name        db 'Y:\OUT.TXT', 0
err_name        db 'Y:\ERR.TXT', 0
status_name     db 'Y:\STATUS.BIN', 0

; The parameter block of the load: the environment (0: a copy of the loader's), the
; command tail and the two file control blocks, each as offset and segment.
block           dw 0
block_tail      dw tail, 0
block_fcb1      dw fcb1, 0
block_fcb2      dw fcb2, 0

; The parameters the bridge appends start here.
parameters:
flags           equ parameters
tail            equ parameters + 1
program         equ parameters + 129
; Behind the longest parameters (a path of at most 128 bytes): the loader's own data.
fcb1            equ parameters + 258
fcb2            equ fcb1 + 40
saved_sp        equ fcb2 + 40
status          equ saved_sp + 2
stack_top       equ status + 4 + 512
