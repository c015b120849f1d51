; The session server: runs inside the emulator the bridge keeps for a run of the driver
; (for kcmd's one command, a session of one program) and starts each DOS program the
; bridge asks for: its command tail byte for byte (DOSBox's own shell would trim
; trailing blanks and take RD.EXE for its RD), its two file control blocks filled as
; COMMAND.COM fills them, its exit code recorded. A .COM image, assembled with
; `nasm -f bin`; the bridge keeps its bytes in dosbox/dos_side/dos_session_image.h.
;
; The files it shares with the bridge in Y:, their layouts, flags and names, are defined
; once, in dosbox/wire/session_wire.h; wire/session_wire.inc is made from it. A request
; (REQUEST_FILE) names the program, its command tail, the drives to rescan first (the
; emulator keeps a cache of every drive's directory and would not see what the host
; changed) and how its standard streams and keyboard are connected. It is deleted once
; read, so that the program started cannot learn its token and forge the answer
; (ANSWER_FILE): the request's number and token, then the exit word, or DOS's error
; code when the program could not be started. The program starts with C:\ as the
; current directory. When the answer cannot be written (the host's disk is full) the
; server ends the session, so that the bridge sees the emulator end instead of waiting
; for an answer. With FLAG_CONSOLE_LINK the console link (dos_console.asm, resident
; before the server) is told of the program's begin and end, and the end of its screen
; goes into SCREEN_TAIL_FILE (see console_end).
;
; The host's keyboard. With FLAG_HOST_KEYBOARD, the server hooks INT 21h while the
; program runs: its keyboard reads (AH=01h, 06h with DL=FFh, 07h, 08h, 0Ah, 0Bh, 0Ch,
; 3Fh on handle 0, and INT 16h AH=00h, 01h, 10h, 11h) are asked of the bridge
; (KEY_QUESTION_FILE), which answers from the driver's standard input, taking no more
; of it than the read needs (KEY_ANSWER_FILE, deleted once read). At the end of the
; input the answer to a character read is Ctrl-Z and to a line read nothing, DOS's end
; of file. A program that keeps reading keys after that (one waiting for a particular
; key would spin on the Ctrl-Z for ever) the bridge ends: beside such an answer it puts
; KEY_END_FILE, and the server then ends the program with the exit code
; INPUT_END_EXIT_CODE, a normal end.
;
; Output live. DOSBox keeps what a program writes to a file in its own buffer until the
; program ends or the buffer fills, so a captured program's line would reach the bridge
; only at its end. With FLAG_CAPTURED the INT 21h hook moves the file pointer of
; standard output or errors by nothing (AH=42h AL=01h) after each of the program's
; writes to them (AH=02h, 06h with DL other than FFh, 09h, and 40h on handle 1 or 2):
; DOSBox writes its buffer out on a move. Its commit (AH=68h) does not, here.
;
; Speed. Just before each program starts, the server enters protected mode for a moment
; (on a 386, when not in virtual 8086 mode): DOSBox, configured with `cycles=auto`
; (session_protocol.cpp), then runs the program as fast as the host can while keeping
; the DOS clock real time, and goes back to its fixed count for real mode when the
; program ends (DOS's end of a program puts back what protected mode chose). The fixed
; count keeps the session's own short steps at a known speed: `cycles=max`
; alone would start each session slow and learn its speed again after every pause.
;
; Between requests the server polls: at full speed for a second after a program ended
; (the driver's next program is usually at hand), then once a timer tick, halting in
; between so that the emulator uses no processor time. With the console link resident,
; only the first few hundred looks are at full speed, the rest of that second about
; every millisecond (see pause). After two minutes without a request it ends the session
; by itself, so that an emulator whose driver was killed does not stay behind.

        cpu 8086
        org 100h

%include "wire/session_wire.inc"
%include "dos_side_common.inc"

busy_ticks      equ 18          ; about a second
quick_look_count equ 300        ; a few milliseconds of looks without pause
idle_ticks      equ 2184        ; about two minutes

start:
        mov sp, stack_top
        mov bx, (memory_top - $$ + 100h + 15) / 16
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
        mov ax, LINK_MULTIPLEX * 256 + LINK_ASK_RESIDENT ; the console link resident: its serial line needs the pause
        int 2Fh
        unless_link_answered .no_link
        mov byte [link_resident], 1
.no_link:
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
        cmp cx, SHORTEST_REQUEST
        jb no_request
        mov dx, request_name
        mov ah, 41h
        int 21h
        mov al, [request + REQUEST_NUMBER_AT]
        cmp al, [last_number]
        je no_request
        mov [last_number], al
        test byte [request + REQUEST_FLAGS_AT], FLAG_QUIT
        jnz finish
        call run_request
        call note_time
        mov word [quick_looks], quick_look_count
        jmp poll

no_request:
        mov ah, 0
        int 1Ah
        sub dx, [since]
        cmp dx, idle_ticks
        jae finish
        cmp dx, busy_ticks
        jb .soon
        sti
        hlt
        jmp poll
.soon:
        cmp byte [link_resident], 0
        je poll
        cmp word [quick_looks], 0
        je .paused
        dec word [quick_looks]
        jmp poll
.paused:
        call pause
        jmp poll

finish:
        mov ax, 4C00h
        int 21h

; Until the real-time clock's next interrupt, under a millisecond, halted (the BIOS
; wait of a microsecond, which the clock's interrupt at 1024 Hz ends): with the console
; link resident, after the first quick looks. A loop that asks DOS for a file without
; pause takes the emulator's host time with few instructions, and DOSBox's cycles=max
; (which a user's configuration may set), which sets the instructions per millisecond
; by what the emulated code has cost, then runs the programs after it slowly until it
; finds out again: too slowly for the link's serial line, whose keys came one a timer
; tick and overran. A few milliseconds of quick looks, in which the driver's next
; request mostly comes, do not move it.
pause:
        push cx
        push dx
        xor cx, cx
        mov dx, 1
        mov ah, 86h
        int 15h
        pop dx
        pop cx
        ret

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
        ; Empty the cache of every drive named, then start on C:\. RESCAN says so on its
        ; standard output, which is NUL meanwhile: in a window it would be the screen,
        ; where it would scroll away what the last program left.
        mov dx, nul_name
        mov ax, 3D01h
        int 21h
        jc rescan_all
        mov bx, ax
        mov cx, 1
        mov ah, 46h
        int 21h
        mov ah, 3Eh
        int 21h
rescan_all:
        xor ch, ch
        mov cl, [request + DRIVE_COUNT_AT]
        mov si, request + DRIVES_AT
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
        mov bx, [saved_out]
        mov cx, 1
        mov ah, 46h
        int 21h
        mov dl, 2
        mov ah, 0Eh
        int 21h
        mov dx, root_name
        mov ah, 3Bh
        int 21h

        test byte [request + REQUEST_FLAGS_AT], FLAG_CAPTURED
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
        test byte [request + REQUEST_FLAGS_AT], FLAG_ERRORS_WITH_OUTPUT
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
        mov al, [request + REQUEST_FLAGS_AT]
        and al, FLAG_CAPTURED
        mov [flush_output], al
        mov al, [request + REQUEST_FLAGS_AT]
        and al, FLAG_HOST_KEYBOARD
        mov [keyboard_from_host], al
        or al, [flush_output]
        jz start_program
        mov ax, 3521h
        int 21h
        mov [old_int21], bx
        mov [old_int21 + 2], es
        mov ax, 3516h
        int 21h
        mov [old_int16], bx
        mov [old_int16 + 2], es
        push cs
        pop es
        mov dx, keyboard_hook
        mov ax, 2521h
        int 21h
        mov dx, bios_keyboard_hook
        mov ax, 2516h
        int 21h
        mov byte [hooked], 1
start_program:
        test byte [request + REQUEST_FLAGS_AT], FLAG_CONSOLE_LINK
        jz linked
        mov ax, LINK_MULTIPLEX * 256 + LINK_ASK_RESIDENT ; the console link, when it is resident
        int 2Fh
        unless_link_answered linked
        mov byte [console_linked], 1
        mov ax, LINK_MULTIPLEX * 256 + LINK_BEGIN          ; a program begins: the screen cleared, the terminal told
        mov bx, cs
        mov cx, LINK_BEGIN_CLEARS | LINK_BEGIN_OPTIONS_IN_CH ; CH = 0, the options: the terminal is keyboard and screen
        int 2Fh
linked:
        call full_speed
        mov [saved_sp], sp
        mov dx, program
        mov bx, block
        mov ax, 4B00h
        int 21h
        call restore_segments
        pushf
        push ax
        call unhook
        pop ax
        popf
        jc start_failed
        mov ah, 4Dh
        int 21h
        mov [status + ANSWER_RESULT_AT], ax
        call console_end
        mov cx, STARTED_ANSWER_SIZE
        jmp answer
start_failed:
        push ax
        xor ax, ax
        call console_end
        pop ax
        jmp failed

; Protected mode for a moment, for DOSBox's speed (see the top). Only on a 386 (flags
; bits 12-14 that can be set in real mode) and only from real mode: under a manager of
; expanded memory DOS runs in virtual 8086 mode, where this would fault.
full_speed:
        pushf
        pop ax
        mov bx, ax
        and ax, 0FFFh
        or ax, 7000h
        push ax
        popf
        pushf
        pop ax
        push bx
        popf
        and ax, 0F000h
        cmp ax, 7000h
        jne .done
        cpu 386
        smsw ax
        test al, 1
        jnz .done
        cli
        mov eax, cr0
        or al, 1
        mov cr0, eax
        and al, 0FEh
        mov cr0, eax
        sti
        cpu 8086
.done:
        ret

; The console link is told the program ended (exit word AX). What it has not yet sent
; of the program's screen, its last frame and its end, it hands over instead of sending
; them over the serial line, which would take a few milliseconds for even a short
; line: they go into Y:\TAIL.BIN after the count of bytes the line carried (a word),
; before the answer, and the bridge takes them once that many bytes have come.
console_end:
        cmp byte [console_linked], 0
        je .done
        mov byte [console_linked], 0
        mov bx, ax
        mov ax, LINK_MULTIPLEX * 256 + LINK_END
        mov cl, LINK_END_HANDS_OVER
        mov di, screen_tail
        mov dx, screen_tail_size
        int 2Fh
        mov [screen_tail - SCREEN_TAIL_COUNT_SIZE], ax
        add cx, SCREEN_TAIL_COUNT_SIZE
        push cx
        mov dx, tail_name
        xor cx, cx
        mov ah, 3Ch
        int 21h
        pop cx
        jc .done                ; no tail: the bridge then ends the session
        mov bx, ax
        mov dx, screen_tail - SCREEN_TAIL_COUNT_SIZE
        mov ah, 40h
        int 21h
        mov ah, 3Eh
        int 21h
.done:
        ret

failed:
        mov byte [status + ANSWER_RESULT_AT], LOAD_ERROR_MARK
        mov [status + ANSWER_RESULT_AT + 1], ax
        mov cx, LOAD_ERROR_ANSWER_SIZE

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
        mov al, [request + REQUEST_NUMBER_AT]
        mov [status + ANSWER_NUMBER_AT], al
        mov si, request + TOKEN_AT
        mov di, status + ANSWER_TOKEN_AT
        push cx
        mov cx, TOKEN_SIZE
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

unhook:
        cmp byte [hooked], 0
        je unhooked
        push ds
        lds dx, [old_int16]
        mov ax, 2516h
        int 21h
        pop ds
        push ds
        lds dx, [old_int21]
        mov ax, 2521h
        int 21h
        pop ds
        mov byte [hooked], 0
unhooked:
        ret

; DOS itself, past the hook. The keyboard hooks keep their caller's registers but AX
; and the flags (save_registers, dos_side_common.inc).
%macro dos 0
        call_previous old_int21
%endmacro

; The INT 21h hook: the writes to standard output and errors are written out, the
; keyboard reads go to the host, everything else to DOS.
keyboard_hook:
        cmp byte [cs:flush_output], 0
        je .keys
        cmp ah, 40h
        je hook_write_handle
        cmp ah, 02h
        je hook_console_out
        cmp ah, 09h
        je hook_console_out
        cmp ah, 06h
        jne .keys
        cmp dl, 0FFh
        jne hook_console_out
.keys:
        cmp byte [cs:keyboard_from_host], 0
        je hook_chain
        cmp ah, 3Fh
        je hook_read_handle
        cmp ah, 0Ch
        ja hook_chain
        cmp ah, 0Ch
        je hook_flush_then
        cmp ah, 01h
        je hook_character
        cmp ah, 07h
        je hook_character
        cmp ah, 08h
        je hook_character
        cmp ah, 06h
        je hook_direct
        cmp ah, 0Ah
        je hook_line
        cmp ah, 0Bh
        je hook_status
hook_chain:
        jmp far [cs:old_int21]

; AH=40h: a write; on handle 1 or 2 written out after.
hook_write_handle:
        cmp bx, 1
        jb hook_chain
        cmp bx, 2
        ja hook_chain
        push bx
        jmp hook_flush_after
; AH=02h, 06h, 09h: DOS writes them to standard output.
hook_console_out:
        push bx
        mov bx, 1
; The write, then handle BX's buffer written out; the caller's BX is on the stack. The caller's
; flags are kept but for the write's carry, its interrupt flag above all.
hook_flush_after:
        push bp
        mov bp, sp
        push bx
        mov bx, [bp + 2]
        call_previous old_int21
        pop bx
        jc .failed
        push ax
        push cx
        push dx
        mov ax, 4201h           ; a move by nothing
        xor cx, cx
        xor dx, dx
        call_previous old_int21
        pop dx
        pop cx
        pop ax
        and word [bp + 8], 0FFFEh
        jmp .back
.failed:
        or word [bp + 8], 1
.back:
        pop bp
        pop bx
        iret

; AH=0Ch: nothing is buffered here; then the function in AL.
hook_flush_then:
        mov ah, al
        cmp ah, 01h
        je hook_character
        cmp ah, 06h
        je hook_direct
        cmp ah, 07h
        je hook_character
        cmp ah, 08h
        je hook_character
        cmp ah, 0Ah
        je hook_line
        xor al, al
        iret

hook_read_handle:
        or bx, bx
        jnz hook_chain
        save_registers
        push ds                 ; the caller's buffer, DS:DX
        push dx
        cmp cx, 128
        jbe .count_ok
        mov cx, 128
.count_ok:
        mov al, ASK_LINE
        call ask_host
        pop di
        pop es
        mov si, key_answer
        mov ax, cx
        cld
        rep movsb
        restore_registers
        clc
        retf 2

; One character: AL.
hook_character:
        call host_character
        iret

; AH=06h: output for DL other than FFh; input without waiting, ZF set for none.
hook_direct:
        cmp dl, 0FFh
        jne hook_chain
        call key_waiting
        push bp
        mov bp, sp
        or al, al
        jz .none
        and word [bp + 6], 0FFBFh  ; ZF clear in the caller's flags: a character
        pop bp
        jmp hook_character
.none:
        or word [bp + 6], 40h
        pop bp
        iret

; The INT 16h hook: a program that reads the BIOS keyboard reads the host's too.
bios_keyboard_hook:
        cmp byte [cs:keyboard_from_host], 0
        je .chain
        cmp ah, 00h
        je .read
        cmp ah, 10h
        je .read
        cmp ah, 01h
        je .peek
        cmp ah, 11h
        je .peek
.chain:
        jmp far [cs:old_int16]
.read:
        call host_character
        xor ah, ah
        iret
.peek:
        call key_waiting
        push bp
        mov bp, sp
        or al, al
        jz .none
        and word [bp + 6], 0FFBFh
        mov al, [cs:key_answer + 1]
        xor ah, ah
        pop bp
        iret
.none:
        or word [bp + 6], 40h
        xor ax, ax
        pop bp
        iret

; AH=0Bh: AL = FFh when a character is waiting.
hook_status:
        call key_waiting
        iret

; AL = FFh when the host has a character for the program (at key_answer + 1), else 0.
key_waiting:
        save_registers
        mov al, ASK_WAITING
        mov cx, 1
        call ask_host
        xor al, al
        jcxz .done
        cmp byte [cs:key_answer], 0
        je .done
        mov al, 0FFh
.done:
        restore_registers
        ret

; AL = one character from the host (Ctrl-Z at the end of its input).
host_character:
        save_registers
        mov al, ASK_CHARACTER
        mov cx, 1
        call ask_host
        mov al, 1Ah
        jcxz .got
        mov al, [cs:key_answer]
.got:
        restore_registers
        ret

; AH=0Ah: a line into the caller's buffer at DS:DX (its size, the count, the line, CR).
hook_line:
        push ax
        save_registers
        mov si, dx
        xor ch, ch
        mov cl, [si]            ; room, the CR included
        jcxz .done
        inc cx                  ; the line and its end, as the host sends them
        cmp cx, 128
        jbe .count_ok
        mov cx, 128
.count_ok:
        push ds
        push dx
        mov al, ASK_WHOLE_LINE
        call ask_host
        pop di
        pop es
        ; Drop the line end the host sent; DOS keeps a CR behind the line.
        push cs
        pop ds
        mov si, key_answer
        xor bx, bx
.count:
        cmp bx, cx
        jae .counted
        cmp byte [si + bx], 13
        je .counted
        cmp byte [si + bx], 10
        je .counted
        inc bx
        jmp .count
.counted:
        mov cx, bx
        cmp cl, [es:di]
        jb .fits
        mov cl, [es:di]
        dec cl
.fits:
        mov [es:di + 1], cl
        add di, 2
        cld
        rep movsb
        mov byte [es:di], 13
.done:
        restore_registers
        pop ax
        iret

; Asks the host: AL the kind, CX the count. Returns CX = the answer's length (at
; `key_answer`, at most 128 bytes). Calls DOS past the hook only.
ask_host:
        push cs
        pop ds
        push cs
        pop es
        mov [key_question], al
        mov [key_question + 1], cx
        mov dx, key_new_name
        xor cx, cx
        mov ah, 3Ch
        dos
        jc .no_answer
        mov bx, ax
        mov dx, key_question
        mov cx, 3
        mov ah, 40h
        dos
        mov ah, 3Eh
        dos
        mov dx, key_new_name
        mov di, key_question_name
        mov ah, 56h
        dos
        jc .no_answer
        mov ah, 0
        int 1Ah
        mov [key_since], dx
.poll:
        mov dx, key_answer_name
        mov ax, 3D00h
        dos
        jnc .answered
        mov ah, 0
        int 1Ah
        sub dx, [key_since]
        cmp dx, busy_ticks
        jb .poll
        sti
        hlt
        jmp .poll
.answered:
        mov bx, ax
        mov dx, key_answer
        mov cx, 128
        mov ah, 3Fh
        dos
        jnc .read
        xor ax, ax
.read:
        push ax
        mov ah, 3Eh
        dos
        mov dx, key_answer_name
        mov ah, 41h
        dos
        pop cx
        jcxz .at_end
        ret
; The end of the input: unless the bridge has ended the program (KEY_END_FILE beside
; the answer), the caller answers DOS's end of file.
.at_end:
        mov dx, key_end_name
        mov ah, 41h
        dos
        jc .no_answer
        mov ax, 4C00h + INPUT_END_EXIT_CODE
        dos
.no_answer:
        xor cx, cx
        ret

console_linked  db 0
link_resident   db 0
quick_looks     dw 0
old_int21       dd 0
old_int16       dd 0
hooked          db 0
flush_output   db 0
keyboard_from_host db 0
key_since       dw 0
key_question    db 0, 0, 0
key_new_name    db KEY_QUESTION_NEW, 0
key_question_name db KEY_QUESTION_FILE, 0
key_answer_name db KEY_ANSWER_FILE, 0
key_end_name    db KEY_END_FILE, 0
key_answer      times 128 db 0

request_name    db REQUEST_FILE, 0
rescan_name     db 'Z:\RESCAN.COM', 0
root_name       db 'C:\', 0
nul_name        db 'NUL', 0
out_name        db OUTPUT_FILE, 0
err_name        db ERRORS_FILE, 0
status_name     db ANSWER_FILE, 0
tail_name       db SCREEN_TAIL_FILE, 0
last_number     db NO_REQUEST_YET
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
tail            equ request + TAIL_AT
program         equ request + PROGRAM_AT
fcb1            equ request + request_size
fcb2            equ fcb1 + 40
saved_sp        equ fcb2 + 40
saved_in        equ saved_sp + 2
saved_out       equ saved_in + 2
saved_err       equ saved_out + 2
since           equ saved_err + 2
status          equ since + 2
stack_top       equ status + LOAD_ERROR_ANSWER_SIZE + 512
screen_tail_size equ MOST_SCREEN_TAIL
screen_tail     equ stack_top + SCREEN_TAIL_COUNT_SIZE
memory_top      equ screen_tail + screen_tail_size
