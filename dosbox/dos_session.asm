; The session server: runs inside the emulator the bridge keeps for a run of the driver
; (for kcmd's one command, a session of one program) and starts each DOS program the
; bridge asks for: its command tail byte for byte (DOSBox's own shell would trim
; trailing blanks and take RD.EXE for its RD), its two file control blocks filled as
; COMMAND.COM fills them, its exit code recorded. A .COM image, assembled with
; `nasm -f bin`; the bridge keeps its bytes in dosbox/dos_session_image.h.
;
; A request is the file Y:\REQ.BIN, put there whole (written under another name and
; renamed):
;
;   byte 0      its number; a request whose number equals the last one is done already
;   byte 1      flags: bit 0 = standard input from NUL, output to Y:\OUT.TXT, errors to
;               Y:\ERR.TXT; bit 1 = end the session; bit 2 = errors to Y:\OUT.TXT too,
;               in the order written, when both go to the same place on the host
;   byte 2      how many drives follow (at most 13); bytes 3 on: the drives (0 = A:),
;               each rescanned before the program starts, since the emulator keeps a
;               cache of every drive's directory and would not see what the host changed
;   bytes 16-31    the request's token, sixteen bytes the answer repeats
;   bytes 32-159   the command tail, as at offset 80h of a PSP
;   bytes 160-     the program to start, ASCIIZ
;
; The request is deleted once read, so that the program started cannot learn its token
; and forge the answer. The answer is Y:\STATUS.BIN: the request's number and token,
; then the exit word (two bytes), or "E" and DOS's error code (a word) when the program
; could not be started. The program starts with C:\ as the current directory. When the
; answer cannot be written (the host's disk is full) the server ends the session, so
; that the bridge sees the emulator end instead of waiting for an answer.
;
; Between requests the server polls: at full speed for a second after a program ended
; (the driver's next program is usually at hand), then once a timer tick, halting in
; between so that the emulator uses no processor time. After two minutes without a
; request it ends the session by itself, so that an emulator whose driver was killed
; does not stay behind.

        cpu 8086
        org 100h

busy_ticks      equ 18          ; about a second
idle_ticks      equ 2184        ; about two minutes

start:
        mov sp, stack_top
        mov bx, (stack_top - $$ + 100h + 15) / 16
        mov ah, 4Ah
        int 21h
        ; Keep the server's own standard handles, to put them back after each program.
        xor bx, bx
        call keep_handle
        mov [saved_in], ax
        mov bx, 1
        call keep_handle
        mov [saved_out], ax
        mov bx, 2
        call keep_handle
        mov [saved_err], ax
        call note_time

poll:
        mov dx, request_name
        mov ax, 3D00h
        int 21h
        jc no_request
        mov bx, ax
        mov dx, request
        mov cx, request_size
        mov ah, 3Fh
        int 21h
        pushf
        push ax
        mov ah, 3Eh
        int 21h
        pop cx
        popf
        jc no_request
        cmp cx, 161
        jb no_request
        mov dx, request_name
        mov ah, 41h
        int 21h
        mov al, [request]
        cmp al, [last_number]
        je no_request
        mov [last_number], al
        test byte [request + 1], 2
        jnz finish
        call run_request
        call note_time
        jmp poll

no_request:
        mov ah, 0
        int 1Ah
        sub dx, [since]
        cmp dx, idle_ticks
        jae finish
        cmp dx, busy_ticks
        jb poll
        sti
        hlt
        jmp poll

finish:
        mov ax, 4C00h
        int 21h

note_time:
        mov ah, 0
        int 1Ah
        mov [since], dx
        ret

; AX = a copy of handle BX.
keep_handle:
        mov ah, 45h
        int 21h
        ret

run_request:
        ; Empty the cache of every drive named, then start on C:\.
        xor ch, ch
        mov cl, [request + 2]
        mov si, request + 3
rescan_next:
        jcxz rescanned
        push cx
        push si
        mov dl, [si]
        mov ah, 0Eh
        int 21h
        mov dx, rescan_name
        mov bx, rescan_block
        mov [rescan_block + 4], cs
        mov [rescan_block + 8], cs
        mov [rescan_block + 12], cs
        mov [saved_sp], sp
        mov ax, 4B00h
        int 21h
        call restore_segments
        pop si
        pop cx
        inc si
        dec cx
        jmp rescan_next
rescanned:
        mov dl, 2
        mov ah, 0Eh
        int 21h
        mov dx, root_name
        mov ah, 3Bh
        int 21h

        test byte [request + 1], 1
        jz parse_names
        mov dx, nul_name
        mov ax, 3D00h
        int 21h
        jc failed
        xor cx, cx
        call move_handle
        mov dx, out_name
        mov cx, 1
        call create_onto
        test byte [request + 1], 4
        jnz errors_with_output
        mov dx, err_name
        mov cx, 2
        call create_onto
        jmp parse_names
errors_with_output:
        mov bx, 1
        mov cx, 2
        mov ah, 46h
        int 21h
        jc failed

parse_names:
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
        mov ax, 4B00h
        int 21h
        call restore_segments
        jc failed
        mov ah, 4Dh
        int 21h
        mov [status + 17], ax
        mov cx, 19
        jmp answer

failed:
        mov byte [status + 17], 'E'
        mov [status + 18], ax
        mov cx, 20

answer:
        ; The program's output is closed (and so on the host's disk) before the answer.
        push cx
        mov bx, [saved_in]
        xor cx, cx
        mov ah, 46h
        int 21h
        mov bx, [saved_out]
        mov cx, 1
        mov ah, 46h
        int 21h
        mov bx, [saved_err]
        mov cx, 2
        mov ah, 46h
        int 21h
        pop cx
        mov al, [request]
        mov [status], al
        mov si, request + 16
        mov di, status + 1
        push cx
        mov cx, 16
        cld
        rep movsb
        pop bp
        mov dx, status_name
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc no_answer
        mov bx, ax
        mov cx, bp
        mov dx, status
        mov ah, 40h
        int 21h
        jc no_answer
        cmp ax, bp
        jne no_answer
        mov ah, 3Eh
        int 21h
        jc no_answer
        ret
no_answer:
        mov ax, 4C01h
        int 21h

; DOS keeps only CS and IP across a program it ran; the carry flag is kept here.
restore_segments:
        pop di                  ; the return address, taken off the program's stack
        mov bx, cs
        cli
        mov ss, bx
        mov sp, [cs:saved_sp]
        sti
        mov ds, bx
        mov es, bx
        jmp di

; Creates the file named at DX and puts it on handle CX.
create_onto:
        push cx
        xor cx, cx
        mov ah, 3Ch
        int 21h
        pop cx
        jc create_failed
; Puts the open handle AX on handle CX and closes AX.
move_handle:
        mov bx, ax
        mov ah, 46h
        int 21h
        jc move_failed
        mov ah, 3Eh
        int 21h
        ret
move_failed:
        pop bx                  ; leave the caller for the answer
        jmp failed
create_failed:
        pop bx                  ; leave create_onto's caller for the answer
        jmp failed

request_name    db 'Y:\REQ.BIN', 0
rescan_name     db 'Z:\RESCAN.COM', 0
root_name       db 'C:\', 0
nul_name        db 'NUL', 0
out_name        db 'Y:\OUT.TXT', 0
err_name        db 'Y:\ERR.TXT', 0
status_name     db 'Y:\STATUS.BIN', 0
last_number     db 0FFh
empty_tail      db 0, 13

block           dw 0
block_tail      dw tail, 0
block_fcb1      dw fcb1, 0
block_fcb2      dw fcb2, 0
rescan_block    dw 0
                dw empty_tail, 0
                dw fcb1, 0
                dw fcb2, 0

data:
request_size    equ 320
request         equ data
tail            equ request + 32
program         equ request + 160
fcb1            equ request + request_size
fcb2            equ fcb1 + 40
saved_sp        equ fcb2 + 40
saved_in        equ saved_sp + 2
saved_out       equ saved_in + 2
saved_err       equ saved_out + 2
since           equ saved_err + 2
status          equ since + 2
stack_top       equ status + 20 + 512
