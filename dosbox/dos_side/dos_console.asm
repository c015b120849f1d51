; The console link: a resident program that gives the emulated PC's text screen and
; keyboard to the driver, through COM1, which the emulator connects to a TCP listener
; of the driver on the loopback address. A .COM image, assembled with `nasm -f bin`.
;
;   CONSOLE            stays resident (once; a second start says so and ends)
;   CONSOLE /B         a program begins: the screen is cleared, the driver told
;   CONSOLE /E         the program has ended: its last screen is sent, the driver told,
;                      and this waits until the emulator has passed it on (it may end next)
;   CONSOLE /N         the same, without the wait
;
; A program that runs programs (the session server) calls the same through INT 2Fh,
; AH = LINK_MULTIPLEX: AL = LINK_ASK_RESIDENT asks whether it is resident (AL = 0FFh,
; BX = LINK_SIGNATURE then); AL = LINK_BEGIN begins a program (BX = the caller's PSP,
; whose own DOS calls are never broken by Ctrl-C; CL: LINK_BEGIN_CLEARS = clear the
; screen first; LINK_BEGIN_OPTIONS_IN_CH = CH holds the driver's options, else they
; come over the line); AL = LINK_END ends it (BX = the exit word as AH = 4Dh gave it;
; CL: LINK_END_WAITS = wait until all was sent, at most about a second, for an emulator
; that ends next; LINK_END_HANDS_OVER = hand over instead what is not sent yet, the
; last frame and the end, into ES:DI, DX bytes long and at least 8192: CX = the bytes
; put there, AX = the bytes the line carried since the link became resident, mod
; 65536, after which they follow).
;
; The screen goes out from the timer interrupt, where DOS must not be called: each tick
; the text screen (B800h, or B000h in mode 7, at the page offset) is compared with a
; shadow copy of what the driver was sent, and only what changed goes: the changed
; rows, the cursor, how it looks, the mode. A scroll of the whole screen is not guessed
; from its rows (lines alike would hide it): it is counted where it is caused, at the
; BIOS and DOS calls that scroll (a line feed or a wrap on the last row, INT 10h
; AH=06h of the whole screen), and the rows that leave the screen go first, so that
; every line a program scrolls away is in the terminal's history. The serial line
; carries about 16 KB a second (115200 baud, 7 bit times a byte), so the rows are
; short: runs of one attribute, blanks counted, trailing blanks left out. Bytes go out
; from a ring, fed to the UART from its own interrupt (IRQ 4).
;
; Keys come in as scan code and ASCII and go into the BIOS keyboard buffer
; (0040:001Eh-003Dh), so that every way a program reads the keyboard sees them; the
; shift keys typed with one are held in the BIOS's flags (0040:0017h) while a program
; takes or looks at it, and a few ticks after. The grey cursor keys come with E0h as
; their ASCII, as INT 16h 10h gives them (00h and 01h give 00h, as the BIOS's own
; code does); DOS's console functions read the keyboard as DOS does, with 10h, so that
; F11 and F12 reach them too, an extended key as 00h and then its scan code. The keys
; a program leaves when it ends go back to the driver, for whichever reader comes
; next (the next program, or the driver's own prompt). DOSBox
; 0.74's DOS has no Ctrl-C checks and reads the console in C++ through INT 16h, where
; a program cannot be ended; so the console input functions of INT 21h (01h, 06h,
; 07h, 08h, 0Ah, 0Bh, 0Ch, and 3Fh on the console) are carried out here, as DOS does
; them, and Ctrl-C works as in DOS with BREAK=ON: at a console read and at any DOS
; call it prints ^C, calls INT 23h and, with DOS's own handler there, ends the program.
; A program that makes no DOS call for half a second after Ctrl-C, and has not taken
; it as a key (INT 16h, INT 21h 06h, 07h), is broken from the timer, at a point where
; it runs its own code.
;
; The driver may ask for key requests: then a program that waits on an empty keyboard
; says so (a key, or a line), and the driver answers from its own standard input, or
; with the end of the input, after which reads give Ctrl-Z or zero bytes.
;
; The messages of the link, both ways, and the driver's options are defined once, in
; dosbox/wire/console_link_wire.h (wire/console_link_wire.inc is made from it); the
; INT 2Fh numbers, which the session server uses too, in dosbox/wire/session_wire.h.

        cpu 286
        org 100h

%include "wire/session_wire.inc"
%include "wire/console_link_wire.inc"
%include "dos_side_common.inc"

ring_size       equ 4096            ; a power of two
max_rows        equ 50
max_columns     equ 80
break_grace     equ 9               ; timer ticks, about half a second

; Whether the screen may be sent at once, from a DOS call: on to %1 when no program is
; relayed, when its output goes as it is written instead (the driver's is no
; terminal), or when the timer is comparing the screen already.
%macro unless_screen_goes_now 1
        cmp byte [cs:active], 0
        je %1
        test byte [cs:options], OPTION_STREAM_OUTPUT
        jnz %1
        cmp byte [cs:busy], 0
        jne %1
%endmacro

start:
        jmp install

; ---------------------------------------------------------------- resident data
old08           dd 0
old0C           dd 0
old16           dd 0
old10           dd 0
old21           dd 0
old2F           dd 0
default23       dd 0                ; INT 23h as DOS set it: its Ctrl-C ends the program
sda             dd 0                ; DOS's swappable data area (current PSP at 10h)
port            dw 0                ; the UART (COM1)
shell_psp       dw 0
host_psp        dw 0
tx_head         dw 0
tx_tail         dw 0
line_count      dw 0                ; bytes handed to the UART, mod 65536
handed_count    dw 0                ; the line's count when the end was handed over
handed_length   dw 0                ; and the length of what was
frame_start     dw 0
last_cursor     dw 0FFFFh
break_tick      dw 0
break_ip        dw 0
break_cs        dw 0
sp_before       dw 0
scratch         dw 0
screen_seg      dw 0B800h
screen_off      dw 0
row_bytes       dw 160
run_count_at    dw 0
length_at       dw 0
busy            db 0                ; the screen is being compared
nest            db 0                ; INT 21h calls passed on to DOS and not back yet
active          db 0                ; between a program's begin and end
options         db 0
end_of_input    db 0
break_pending   db 0
broken          db 0
requested       db 0
rx_state        db 0
rx_scan         db 0
rx_ascii        db 0
closed          db 0                ; the program's keys went back: those that come are dropped
shifts_shown    db 0                ; the shift keys held at 0040:0017 for a key (SHIFT_KEYS bits)
shifts_tick     dw 0                ; when they were
key_shifts      times 32 db 0       ; the shift keys of each key in the BIOS buffer, by its slot
keys_taken      db 0
sent_taken      db 0
sent_free       db 0FFh
thre_on         db 0
pending_scan    db 0                ; the second byte of an extended key (01h/07h/08h)
kb_function     db 0
last_visible    db 0FFh
cur_mode        db 0FFh
cur_columns     db 0
cur_rows        db 0
run_attr        db 0
fill_attr       db 0
trimmed         db 0
line_length     dw 0                ; a console line read by 3Fh, handed out in parts
line_given      dw 0
caret_c         db '^C', 13, 10, 0
char_function   db 0
begin_options   db 0
options_seen    db 0                ; the driver's options came since the last begin
scroll_n        db 0
held            db 0                ; scroll_coming holds the timer's frames (busy)
mode_set        db 0                ; INT 10h set a mode or loaded a font since the last frame
bright          db 0                ; attribute bit 7 brightens the background (INT 10h AX=1003h BL=0)
sent_look       db 0FFh             ; MSG_APPEARANCE as last sent: bit 0 bright, bit 1 a block cursor

; ---------------------------------------------------------------- the ring

; AL into the ring; the caller made sure there is room. Uses BX.
put:
        mov bx, [cs:tx_tail]
        mov [cs:bx + tx_ring], al
        inc bx
        and bx, ring_size - 1
        mov [cs:tx_tail], bx
        ret

; AX = room left in the ring.
ring_room:
        mov ax, [cs:tx_head]
        sub ax, [cs:tx_tail]
        dec ax
        and ax, ring_size - 1
        ret

; Lets the UART interrupt take the ring's bytes.
kick:
        cmp byte [cs:thre_on], 0
        jne .done
        push ax
        mov ax, [cs:tx_head]
        cmp ax, [cs:tx_tail]
        je .empty
        mov byte [cs:thre_on], 1
        push dx
        mov dx, [cs:port]
        inc dx
        mov al, 3               ; received data and transmitter empty
        out dx, al
        pop dx
.empty:
        pop ax
.done:
        ret

; ---------------------------------------------------------------- the screen

; The screen as the BIOS data area describes it: AL = the mode, AH = the columns, CL =
; the rows (25 where the BIOS gives none a program could use); ES = 40h.
bios_screen_shape:
        mov ax, 40h
        mov es, ax
        mov al, [es:49h]
        mov ah, [es:4Ah]
        mov cl, [es:84h]
        inc cl
        cmp cl, 2
        jb .rows25
        cmp cl, max_rows
        jbe .done
.rows25:
        mov cl, 25
.done:
        ret

; Sends what changed on the screen since the last frame. Interrupts off; uses all
; registers but SS:SP and BP.
frame_update:
        mov ax, [cs:tx_tail]
        mov [cs:frame_start], ax
        call ring_room
        cmp ax, 64
        jb .done
        call bios_screen_shape
        cmp al, [cs:cur_mode]
        jne .mode_changed
        cmp ah, [cs:cur_columns]
        jne .mode_changed
        cmp cl, [cs:cur_rows]
        jne .mode_changed
        cmp byte [cs:mode_set], 0
        je .same_mode           ; set again, the same mode clears the screen too
.mode_changed:
        mov byte [cs:mode_set], 0
        mov [cs:cur_mode], al
        mov [cs:cur_columns], ah
        mov [cs:cur_rows], cl
        mov word [cs:last_cursor], 0FFFFh
        mov byte [cs:sent_look], 0FFh
        push ax
        mov al, MSG_MODE
        call put
        pop ax
        push ax
        call put
        mov al, ah
        call put
        mov al, cl
        call put
        pop ax
        call invalidate_shadow
.same_mode:
        test byte [cs:options], OPTION_STREAM_OUTPUT
        jnz .frame_end          ; the output goes as it is written instead
        call text_mode
        jc .graphics
        call set_screen
        call send_rows
        call send_cursor
        call send_appearance
        jmp .frame_end
.graphics:
        call graphics_update
.frame_end:
        call send_frame_end
        call kick
.done:
        ret

; CF = 0 for a text mode the link shows (modes 0-3 and 7, at most 80 columns).
text_mode:
        mov al, [cs:cur_mode]
        and al, 7Fh
        cmp al, 7
        je .columns
        cmp al, 3
        ja .no
.columns:
        mov al, [cs:cur_columns]
        cmp al, 1
        jb .no
        cmp al, max_columns
        ja .no
        clc
        ret
.no:
        stc
        ret

; Where the screen is and how long a row.
set_screen:
        mov ax, 40h
        mov es, ax
        mov ax, 0B800h
        mov bl, [cs:cur_mode]
        and bl, 7Fh
        cmp bl, 7
        jne .colour
        mov ax, 0B000h
.colour:
        mov [cs:screen_seg], ax
        mov ax, [es:4Eh]
        mov [cs:screen_off], ax
        xor ah, ah
        mov al, [cs:cur_columns]
        shl ax, 1
        mov [cs:row_bytes], ax
        ret

invalidate_shadow:
        push cs
        pop es
        mov di, shadow
        call screen_words
        mov ax, 0FFFFh
        cld
        rep stosw
        ret

; CX = words of the whole screen.
screen_words:
        xor ax, ax
        mov al, [cs:cur_columns]
        mul byte [cs:cur_rows]
        mov cx, ax
        ret

; The shadow scrolled up [scroll_n] rows, as the driver's copy is at MSG_SCROLL; the
; rows that come in at the bottom are blank.
shift_shadow:
        cld
        push cs
        pop ds
        push cs
        pop es
        mov al, [cs:row_bytes]
        mul byte [cs:scroll_n]
        mov si, shadow
        add si, ax              ; from row n
        mov di, shadow
        call screen_words
        mov al, [cs:cur_columns]
        mul byte [cs:scroll_n]
        sub cx, ax              ; the words that stay
        push ax
        rep movsw
        pop cx
        mov ax, 0720h
        rep stosw
        ret

; The rows that differ from the shadow, while the ring has room for a whole row.
send_rows:
        xor dx, dx              ; DL = the row
.row:
        cmp dl, [cs:cur_rows]
        jae .done
        call sync_row
        jc .done
        inc dl
        jmp .row
.done:
        ret

; Row DL goes to the driver when it differs from the shadow, which then holds it. CF = 1
; when it differs and the ring has no room for it. Keeps DX and BP.
sync_row:
        cld
        mov ax, [cs:row_bytes]
        mul dl
        mov ds, [cs:screen_seg]
        push cs
        pop es
        mov si, [cs:screen_off]
        add si, ax
        mov di, shadow
        add di, ax
        xor cx, cx
        mov cl, [cs:cur_columns]
        push si
        push di
        repe cmpsw
        pop di
        pop si
        je .same
        call ring_room
        cmp ax, 3 * max_columns + 16
        jb .no_room
        push dx
        push si
        push di
        call send_row
        pop di
        pop si
        xor cx, cx
        mov cl, [cs:cur_columns]
        rep movsw               ; the shadow holds what was sent
        pop dx
.same:
        clc
        ret
.no_room:
        stc
        ret

; Row DL from DS:SI as MSG_ROW: row length runs. A run is an attribute and a count, of
; that many characters following it (1-127), or, with bit 7 set, of that many blanks
; (1-127, none following: the lines of a report are mostly blanks).
send_row:
        mov al, MSG_ROW
        call put
        mov al, dl
        call put
        mov ax, [cs:tx_tail]
        mov [cs:length_at], ax
        call put                ; the length, filled in below
        ; trailing blanks of one attribute are left out
        xor cx, cx
        mov cl, [cs:cur_columns]
        mov bx, cx
        shl bx, 1
        mov ax, [si + bx - 2]
        mov byte [cs:trimmed], 0
        test al, 0DFh
        jnz .count_known
        mov [cs:fill_attr], ah
        mov byte [cs:trimmed], 1
.trim:
        jcxz .count_known
        mov bx, cx
        shl bx, 1
        cmp ax, [si + bx - 2]
        jne .count_known
        dec cx
        jmp .trim
.count_known:
        mov byte [cs:run_attr], 0FFh
        mov word [cs:run_count_at], 0FFFFh  ; no run of characters open
        test cx, cx
        jnz .cell
        jmp .runs_done
.cell:
        mov ax, [si]
        cmp al, ' '
        jne .character
        ; blanks of this attribute from here, at most a run's 127: three or more go
        ; as a run of blanks, two bytes however many
        xor di, di
.blank:
        cmp di, cx
        jae .blanks_counted
        cmp di, MOST_RUN_CELLS
        jae .blanks_counted
        mov bx, di
        shl bx, 1
        cmp ax, [si + bx]
        jne .blanks_counted
        inc di
        jmp .blank
.blanks_counted:
        cmp di, 3
        jb .character
        push ax
        mov al, ah
        call put
        mov ax, di
        or al, BLANK_RUN
        call put
        pop ax
        mov [cs:run_attr], ah
        mov word [cs:run_count_at], 0FFFFh
        sub cx, di
        shl di, 1
        add si, di
        test cx, cx
        jnz .cell
        jmp .runs_done
.character:
        cmp word [cs:run_count_at], 0FFFFh
        je .new_run
        cmp ah, [cs:run_attr]
        jne .new_run
        mov bx, [cs:run_count_at]
        cmp byte [cs:bx + tx_ring], MOST_RUN_CELLS
        jne .add
.new_run:
        push ax
        mov [cs:run_attr], ah
        mov al, ah
        call put
        mov ax, [cs:tx_tail]
        mov [cs:run_count_at], ax
        xor al, al
        call put
        pop ax
.add:
        call put
        mov bx, [cs:run_count_at]
        inc byte [cs:bx + tx_ring]
        add si, 2
        dec cx
        jz .runs_done
        jmp .cell
.runs_done:
        cmp byte [cs:trimmed], 0
        je .length
        mov al, [cs:fill_attr]
        cmp byte [cs:run_attr], 0FFh
        jne .has_runs
        cmp al, 7
        je .length
        jmp .fill_run
.has_runs:
        cmp al, [cs:run_attr]
        je .length
.fill_run:
        call put
        xor al, al
        call put
.length:
        mov ax, [cs:tx_tail]
        mov bx, [cs:length_at]
        sub ax, bx
        dec ax
        and ax, ring_size - 1
        mov [cs:bx + tx_ring], al
        ret

send_cursor:
        mov ax, 40h
        mov es, ax
        xor bx, bx
        mov bl, [es:62h]
        and bl, 7
        shl bx, 1
        mov dx, [es:bx + 50h]
        mov cl, [es:61h]
        and cl, 20h             ; the cursor switched off
        cmp dx, [cs:last_cursor]
        jne .send
        cmp cl, [cs:last_visible]
        je .done
.send:
        mov [cs:last_cursor], dx
        mov [cs:last_visible], cl
        mov al, MSG_CURSOR
        call put
        mov al, dh
        call put
        mov al, dl
        call put
        mov al, 1
        test cl, cl
        jz .visible
        xor al, al
.visible:
        call put
.done:
        ret

; How the screen looks, when that changed: attribute bit 7 as a bright background
; (INT 10h AX=1003h BL=0) or a blink, and the cursor a block (its first line in the
; upper half of those it spans: a program's insert mode) or a line.
send_appearance:
        mov ax, 40h
        mov es, ax
        mov al, [es:61h]        ; the cursor's first line
        and al, 1Fh
        shl al, 1
        mov ah, [es:60h]        ; and its last
        and ah, 1Fh
        inc ah
        mov cl, 0
        cmp al, ah
        ja .line
        mov cl, 2
.line:
        or cl, [cs:bright]
        cmp cl, [cs:sent_look]
        je .done
        call ring_room
        cmp ax, 4
        jb .done
        mov [cs:sent_look], cl
        mov al, MSG_APPEARANCE
        call put
        mov al, cl
        and al, 1
        call put
        mov al, cl
        shr al, 1
        call put
.done:
        ret

; AL = room left in the BIOS keyboard buffer, in keys. Uses BX, CX, ES.
keyboard_room:
        mov bx, 40h
        mov es, bx
        mov ax, [es:1Ch]
        sub ax, [es:1Ah]
        mov bx, [es:82h]
        sub bx, [es:80h]
        jnc .size
        mov bx, 32
.size:
        test ax, ax
        jns .used
        add ax, bx
.used:
        sub bx, ax
        sub bx, 2
        shr bx, 1
        mov al, bl
        ret

send_frame_end:
        call keyboard_room
        mov ah, al
        mov bx, [cs:tx_tail]
        cmp bx, [cs:frame_start]
        jne .send
        cmp ah, [cs:sent_free]
        jne .send
        mov al, [cs:keys_taken]
        cmp al, [cs:sent_taken]
        je .done
.send:
        mov [cs:sent_free], ah
        mov al, [cs:keys_taken]
        mov [cs:sent_taken], al
        push ax
        mov al, MSG_FRAME_END
        call put
        mov al, [cs:keys_taken]
        call put
        pop ax
        mov al, ah
        call put
.done:
        ret

; ---------------------------------------------------------------- keys

; Puts the key AX at the tail of the BIOS keyboard buffer, as the BIOS does, its shift
; keys DL beside it; dropped when it is full (the driver sends no more than the room it
; was told of).
add_key:
        push bx
        push cx
        push es
        mov bx, 40h
        mov es, bx
        mov bx, [es:1Ch]
        mov cx, bx
        add cx, 2
        cmp cx, [es:82h]
        jb .wrapped
        mov cx, [es:80h]
.wrapped:
        cmp cx, [es:1Ah]
        je .full
        mov [es:bx], ax
        mov [es:1Ch], cx
        call slot_of
        mov [cs:bx + key_shifts], dl
.full:
        pop es
        pop cx
        pop bx
        ret

; BX = the slot of key_shifts for the BIOS buffer's word at offset BX (a buffer a
; program made larger than 32 keys shares slots).
slot_of:
        shr bx, 1
        and bx, 31
        ret

; BX = the BIOS buffer's offset after BX, wrapped; ES = 40h.
next_slot:
        add bx, 2
        cmp bx, [es:82h]
        jb .in
        mov bx, [es:80h]
.in:
        ret

; The program takes or looks at the key at the head of the BIOS buffer: the shift keys
; typed with it are held at 0040:0017h, as they were on the PC's keyboard while it came.
; Keeps every register and the flags.
show_shifts:
        pushf
        push ax
        push bx
        push es
        mov ax, 40h
        mov es, ax
        mov bx, [es:1Ah]
        cmp bx, [es:1Ch]
        je .done
        call slot_of
        mov al, [cs:bx + key_shifts]
        call set_shifts
        mov ax, [es:6Ch]
        mov [cs:shifts_tick], ax
.done:
        pop es
        pop bx
        pop ax
        popf
        ret

; The shift keys AL held at 0040:0017h (left Shift, Ctrl, Alt) and 0018h (left Ctrl
; and Alt), in place of those held before for a key; ES = 40h. Keeps AX and BX.
set_shifts:
        push ax
        push bx
        mov bl, [cs:shifts_shown]
        mov bh, bl
        not bl
        and [es:17h], bl
        or [es:17h], al
        shr bh, 2
        not bh
        or bh, 0FCh
        and [es:18h], bh
        mov [cs:shifts_shown], al
        shr al, 2
        and al, 3
        or [es:18h], al
        pop bx
        pop ax
        ret

; From the timer: the shift keys held for a key are let go a few ticks after it was
; taken, once no key waits. Uses AX, ES.
release_shifts:
        cmp byte [cs:shifts_shown], 0
        je .done
        mov ax, 40h
        mov es, ax
        mov ax, [es:1Ah]
        cmp ax, [es:1Ch]
        jne .done
        mov ax, [es:6Ch]
        sub ax, [cs:shifts_tick]
        cmp ax, 3
        jb .done
        xor al, al
        call set_shifts
.done:
        ret

; A byte from the driver.
rx_byte:
        mov ah, [cs:rx_state]
        cmp ah, 1
        je .scan
        cmp ah, 2
        je .ascii
        cmp ah, 3
        je .options
        cmp ah, 4
        je .shifts
        cmp al, MSG_KEY
        je .key
        cmp al, MSG_BREAK
        je .break
        cmp al, MSG_END_OF_INPUT
        je .end_of_input
        cmp al, MSG_OPTIONS
        jne .done
        mov byte [cs:rx_state], 3
        ret
.key:
        mov byte [cs:rx_state], 1
        ret
.scan:
        mov [cs:rx_scan], al
        mov byte [cs:rx_state], 2
        ret
.ascii:
        mov [cs:rx_ascii], al
        mov byte [cs:rx_state], 4
        ret
.shifts:
        mov byte [cs:rx_state], 0
        inc byte [cs:keys_taken]
        cmp byte [cs:closed], 0
        jne .done               ; sent after the program's keys went back: the driver has it
        push dx
        mov dl, al
        and dl, SHIFT_KEYS
        mov ah, [cs:rx_scan]
        mov al, [cs:rx_ascii]
        call add_key
        pop dx
        mov byte [cs:requested], 0
        ret
.options:
        mov [cs:options], al
        mov byte [cs:options_seen], 1
        mov byte [cs:closed], 0  ; a relay begins: its keys are the next reader's
        mov byte [cs:rx_state], 0
        ret
.break:
        ; the key the BIOS makes of Ctrl-C, and the break, which DOS notices at its
        ; next call or console read
        push dx
        mov ax, 2E03h
        mov dl, SHIFT_CTRL
        call add_key
        pop dx
        mov byte [cs:break_pending], 1
        push es
        mov ax, 40h
        mov es, ax
        mov ax, [es:6Ch]
        mov [cs:break_tick], ax
        pop es
        ret
.end_of_input:
        mov byte [cs:end_of_input], 1
        mov byte [cs:requested], 0
.done:
        ret

; ---------------------------------------------------------------- interrupts

int0C:
        push ax
        push bx
        push cx
        push dx
        mov dx, [cs:port]
.next:
        add dx, 2
        in al, dx               ; what the UART wants
        sub dx, 2
        test al, 1
        jnz .done
        and al, 6
        cmp al, 4
        je .receive
        cmp al, 2
        je .transmit
        add dx, 5               ; line status (6) or modem status (0): read to clear
        in al, dx
        inc dx
        in al, dx
        sub dx, 6
        jmp .next
.receive:
        add dx, 5
        in al, dx
        sub dx, 5
        test al, 1
        jz .next
        in al, dx
        call rx_byte
        jmp .receive
.transmit:
        mov cx, 16              ; the FIFO's size
.fill:
        mov bx, [cs:tx_head]
        cmp bx, [cs:tx_tail]
        je .empty
        mov al, [cs:bx + tx_ring]
        out dx, al
        inc word [cs:line_count]
        inc bx
        and bx, ring_size - 1
        mov [cs:tx_head], bx
        loop .fill
        jmp .next
.empty:
        inc dx
        mov al, 1               ; received data only
        out dx, al
        dec dx
        mov byte [cs:thre_on], 0
        jmp .next
.done:
        mov al, 20h
        out 20h, al
        pop dx
        pop cx
        pop bx
        pop ax
        iret

int08:
        call_previous old08
        cli
        cmp byte [cs:busy], 0
        jne .out
        mov byte [cs:busy], 1
        save_all
        mov bp, sp
        call break_by_timer
        call release_shifts
        cmp byte [cs:active], 0
        je .idle
        call frame_update
.idle:
        restore_all
        mov byte [cs:busy], 0
.out:
        iret

; CF = 0 when a program runs: between begin and end, and not the caller of begin or
; the shell (whose DOS calls Ctrl-C must not end).
program_runs:
        cmp byte [cs:active], 0
        je .no
        push ax
        push bx
        push es
        les bx, [cs:sda]
        mov ax, es
        test ax, ax
        jz .yes
        mov ax, [es:bx + 10h]
        cmp ax, [cs:host_psp]
        je .no_pop
        cmp ax, [cs:shell_psp]
        je .no_pop
.yes:
        pop es
        pop bx
        pop ax
        clc
        ret
.no_pop:
        pop es
        pop bx
        pop ax
.no:
        stc
        ret

; CF = 0 when a Ctrl-C has waited its grace without DOS noticing it.
break_due:
        cmp byte [cs:break_pending], 0
        je .no
        call program_runs
        jc .no
        push ax
        push es
        mov ax, 40h
        mov es, ax
        mov ax, [es:6Ch]
        sub ax, [cs:break_tick]
        pop es
        cmp ax, break_grace
        pop ax
        jb .no
        clc
        ret
.no:
        stc
        ret

; From the timer: a Ctrl-C the program has not met at a DOS call breaks it where it
; runs its own code: the interrupted CS:IP (frame at BP + 20) becomes break_stub.
break_by_timer:
        call break_due
        jc .done
        cmp byte [cs:nest], 0
        jne .done
        mov ax, [bp + 22]       ; the interrupted CS
        cmp ax, 0F000h          ; the BIOS and DOSBox's own code
        jae .done
        mov bx, cs
        cmp ax, bx
        je .done
        xor ax, ax
        mov es, ax
        mov ax, [es:8 * 4]
        cmp ax, int08           ; someone hooked the timer after us: its handler
        jne .done               ; may be what was interrupted
        mov ax, [es:8 * 4 + 2]
        cmp ax, bx
        jne .done
        mov byte [cs:break_pending], 0
        mov ax, [bp + 20]
        mov [cs:break_ip], ax
        mov ax, [bp + 22]
        mov [cs:break_cs], ax
        mov word [bp + 20], break_stub
        mov [bp + 22], cs
.done:
        ret

break_stub:
        pushf
        push word [cs:break_cs]
        push word [cs:break_ip]
        call ctrl_c
        iret

; Ctrl-C reaches the program as DOS does it: ^C and a new line, the keys typed ahead
; dropped, then INT 23h. With DOS's own handler there, or one that returns with the
; carry flag set, the program ends; a handler that returns otherwise lets it go on.
; Called in the program's context (no DOS call under way); its registers are kept.
ctrl_c:
        mov byte [cs:break_pending], 0
        call program_runs
        jnc .program
        ret
.program:
        push ax
        push dx
        push si
        push es
        mov si, caret_c
.echo:
        mov al, [cs:si]
        test al, al
        jz .flush
        call echo_char
        inc si
        jmp .echo
.flush:
        mov ax, 40h
        mov es, ax
        cli
        mov ax, [es:1Ch]
        mov [es:1Ah], ax
        mov byte [cs:pending_scan], 0
        mov word [cs:line_length], 0
        mov word [cs:line_given], 0
        sti
        xor ax, ax
        mov es, ax
        mov ax, [es:23h * 4]
        cmp ax, [cs:default23]
        jne .own_handler
        mov ax, [es:23h * 4 + 2]
        cmp ax, [cs:default23 + 2]
        je .terminate
.own_handler:
        pop es
        pop si
        pop dx
        pop ax
        mov [cs:sp_before], sp
        int 23h
        cmp sp, [cs:sp_before]
        je .go_on
        pop word [cs:scratch]   ; RETF left the flags; keeps the handler's carry
        jc .terminate_now
.go_on:
        ret
.terminate:
        pop es
        pop si
        pop dx
        pop ax
.terminate_now:
        mov byte [cs:broken], 1
        mov byte [cs:nest], 0
        mov ax, 4C00h
        call_previous old21     ; does not come back

; Waits for a key, and takes it as INT 16h function [kb_function] (00h or 10h) does.
; BL = what the program waits for (1 a key, 2 a line); BH = 1 when the program called
; INT 16h itself, so that a Ctrl-C it ignores breaks it here. Returns AX = the key,
; CF = 1 at the end of the input (AX = Ctrl-Z), interrupts on.
wait_key:
        push cx
        mov cl, 1               ; the first time round the screen is sent at once
.again:
        mov ah, [cs:kb_function]
        inc ah
        call_previous old16
        cli                     ; DOSBox's INT 16h returns with interrupts on
        jnz .take
        cmp byte [cs:end_of_input], 0
        jne .end
        test bh, bh
        jz .wait
        call break_due
        jc .wait
        sti
        call ctrl_c
        jmp .again
.wait:
        call waiting
        mov cl, 0
        sti
        hlt
        jmp .again
.take:
        call show_shifts
        mov ah, [cs:kb_function]
        call_previous old16
        sti
        pop cx
        clc
        ret
.end:
        sti
        mov ax, 2C1Ah
        pop cx
        stc
        ret

; The program waits on an empty keyboard (interrupts off): the screen is final, so it
; goes now (when CL = 1) rather than at the next tick; and the driver is asked for a
; key when it answers requests.
waiting:
        cmp cl, 0
        je .request
        cmp byte [cs:active], 0
        je .request
        cmp byte [cs:busy], 0
        jne .request
        mov byte [cs:busy], 1
        save_all
        call frame_update
        restore_all
        mov byte [cs:busy], 0
.request:
        test byte [cs:options], OPTION_ASK_FOR_KEYS
        jz .done
        cmp byte [cs:requested], 0
        jne .done
        push ax
        push bx
        call ring_room
        cmp ax, 8
        pop bx
        jb .no_room
        mov byte [cs:requested], 1
        mov al, MSG_KEY_WANTED
        push bx
        call put
        pop bx
        mov al, bl
        call put
        mov al, [cs:keys_taken]
        call put
        call kick
.no_room:
        pop ax
.done:
        ret

int16:
        cmp ah, 0
        je .get
        cmp ah, 10h
        je .get
        cmp ah, 1
        je .peek
        cmp ah, 11h
        je .peek
        jmp far [cs:old16]
.get:
        sti
        push bx
        mov [cs:kb_function], ah
        mov bx, 100h + WANTS_KEY
        call wait_key
        pop bx
        jc .got
        call taken_as_key
.got:
        iret
.peek:
        call_previous old16
        call show_shifts        ; keeps the flags
        jnz .peeked
        push bx
        mov bl, WANTS_KEY
        call no_key_yet
        pop bx
.peeked:
        retf 2

; The program took the key in AL out of the keyboard buffer with a read that gives
; Ctrl-C as a key (INT 16h, INT 21h 06h and 07h): a Ctrl-C is then its own, as in DOS,
; whose break looks for it in the buffer, and the timer does not break the program.
taken_as_key:
        cmp al, 3
        jne .done
        mov byte [cs:break_pending], 0
.done:
        ret

; A program looks for a key and finds none: a request in the driver's answering mode;
; at the end of the input it finds Ctrl-Z, so that it never waits for ever. Returns
; ZF = 1 (none) or ZF = 0 and AX = Ctrl-Z.
no_key_yet:
        pushf
        cli
        push cx
        xor cl, cl
        call waiting
        pop cx
        popf
        cmp byte [cs:end_of_input], 0
        je .none
        mov ax, 2C1Ah
        test ax, ax
        ret
.none:
        cmp ax, ax
        ret

; ---------------------------------------------------------------- INT 21h

int21:
        sti
        cmp ah, 0Ah
        ja .above
        cmp ah, 6
        je .direct
        cmp ah, 0Ah
        je .line
        cmp ah, 1
        je .char
        cmp ah, 7
        je .char
        cmp ah, 8
        je .char
        cmp ah, 0
        je .jump
        cmp ah, 9
        je .write
        jmp .pass
.above:
        cmp ah, 0Bh
        je .status
        cmp ah, 0Ch
        je .flush_and_read
        cmp ah, 3Fh
        je .read
        cmp ah, 31h
        je .jump
        cmp ah, 4Bh
        je .jump
        cmp ah, 4Ch
        je .jump
        cmp ah, 40h
        je .write
.pass:
        call check_break
        call char_scroll_coming
        call stream_output
.to_dos:
        inc byte [cs:nest]
        call_previous old21
        pushf
        dec byte [cs:nest]
        call scroll_done
        popf
        retf 2
.jump:
        call check_break
        jmp far [cs:old21]
.write:
        ; a write to the terminal's screen goes in pieces, its scrolls counted
        cmp byte [cs:active], 0
        je .pass
        test byte [cs:options], OPTION_STREAM_OUTPUT
        jnz .pass
        call graphics_shown     ; DOS draws it into the picture, and it goes as written
        jnc .pass
        call program_runs
        jc .pass
        push bx
        cmp ah, 9
        jne .handle
        mov bx, 1
.handle:
        call console_output
        pop bx
        jc .pass
        call check_break
        cmp ah, 9
        je .string
        cmp cx, 1
        jbe .pass
        jmp write_lines_40h
.string:
        jmp write_lines_09h

.direct:
        cmp dl, 0FFh
        jne .pass
        call stdin_console
        jc .pass
        jmp direct_input
.char:
        call stdin_console
        jc .pass
        jmp char_input
.line:
        call stdin_console
        jc .pass
        jmp line_input_function
.status:
        call stdin_console
        jc .pass
        jmp input_status
.flush_and_read:
        call stdin_console
        jc .pass
        push ax
        push es
        mov ax, 40h
        mov es, ax
        cli
        mov ax, [es:1Ch]
        mov [es:1Ah], ax
        sti
        mov byte [cs:pending_scan], 0
        pop es
        pop ax
        mov ah, al
        cmp ah, 1
        je .char
        cmp ah, 6
        je .direct
        cmp ah, 7
        je .char
        cmp ah, 8
        je .char
        cmp ah, 0Ah
        je .line
        iret
.read:
        push ax
        push dx
        mov ax, 4400h
        call_previous old21
        jc .not_console
        and dx, 0A1h            ; a device, the console's input, not raw
        cmp dx, 81h
        jne .not_console
        pop dx
        pop ax
        jmp console_read
.not_console:
        pop dx
        pop ax
        jmp .pass

; DOS with BREAK=ON: a Ctrl-C at the head of the keyboard buffer breaks the program
; at its next DOS call.
check_break:
        cmp byte [cs:break_pending], 0
        je .done
        call program_runs
        jc .done
        push ax
        push bx
        push es
        mov ax, 40h
        mov es, ax
        mov bx, [es:1Ah]
        cmp bx, [es:1Ch]
        je .not_here
        cmp byte [es:bx], 3
        jne .not_here
        pop es
        pop bx
        pop ax
        jmp ctrl_c
.not_here:
        pop es
        pop bx
        pop ax
.done:
        ret

; DH, DL = the cursor's row and column on the active page. Uses BX, ES.
cursor_now:
        mov bx, 40h
        mov es, bx
        xor bx, bx
        mov bl, [es:62h]
        and bl, 7
        shl bx, 1
        mov dx, [es:bx + 50h]
        ret

; What the teletype (INT 10h AH=0Eh, and DOS's console through it) does with AL at
; row DH, column DL, which it moves on: BEL stays, BS goes back, CR to the line's start,
; LF down (with BL = 1, DOS's console, to the line's start too), TAB to the next stop
; of eight, a character on, wrapping at the last column. CF = 1 when that scrolls the
; screen: the row goes below the last (the cursor stays on the last).
teletype_step:
        cmp al, 7
        je .stays
        cmp al, 8
        jne .not_back
        test dl, dl
        jz .stays
        dec dl
        jmp .stays
.not_back:
        cmp al, 13
        jne .not_return
        xor dl, dl
        jmp .stays
.not_return:
        cmp al, 10
        jne .not_feed
        test bl, bl
        jz .down
        xor dl, dl
.down:
        inc dh
        jmp .row
.not_feed:
        cmp al, 9
        jne .character
        or dl, 7                ; the teletype writes blanks up to the stop
.character:
        inc dl
        cmp dl, [cs:cur_columns]
        jb .stays
        xor dl, dl
        inc dh
.row:
        cmp dh, [cs:cur_rows]
        jne .stays
        dec dh
        stc
        ret
.stays:
        clc
        ret

; CF = 0 when the screen is text the link shows, in the mode and shape of the last
; frame, which the shadow holds. Uses AX, ES.
same_screen:
        call text_mode
        jc .no
        mov ax, 40h
        mov es, ax
        mov al, [es:49h]
        cmp al, [cs:cur_mode]
        jne .no
        mov al, [es:4Ah]
        cmp al, [cs:cur_columns]
        jne .no
        mov al, [es:84h]
        inc al
        cmp al, [cs:cur_rows]
        jne .no
        clc
        ret
.no:
        stc
        ret

; The whole text screen is about to scroll up CL rows (1 .. rows - 1): the rows that
; leave it go to the driver first, as they are, then the scroll, so that each stays in
; the terminal's history however alike the lines are. A program that writes lines
; faster than the link carries them waits here for room, as it would for a slow
; terminal. From here to scroll_done (after the call that scrolls) the timer sends no
; frame: the shadow is the screen after the scroll already. Keeps all registers.
scroll_coming:
        unless_screen_goes_now .done
        save_all
        call same_screen
        jc .out
        mov [cs:scroll_n], cl
        call set_screen
        xor dx, dx              ; DL = the row
.row:
        cmp dl, [cs:scroll_n]
        jae .rows_sent
        call ring_room
        cmp ax, 3 * max_columns + 16
        jae .room
        sti
        hlt
        jmp .row
.room:
        cli
        call sync_row
        sti
        inc dl
        jmp .row
.rows_sent:
        call ring_room
        cmp ax, 4
        jae .scroll
        sti
        hlt
        jmp .rows_sent
.scroll:
        cli
        mov al, MSG_SCROLL
        call put
        mov al, [cs:scroll_n]
        call put
        call shift_shadow
        mov byte [cs:busy], 1
        mov byte [cs:held], 1
        call kick
        sti
.out:
        restore_all
.done:
        ret

; After the call that scrolled: the timer's frames again. Keeps all registers and flags.
scroll_done:
        pushf
        cmp byte [cs:held], 0
        je .out
        mov byte [cs:held], 0
        mov byte [cs:busy], 0
.out:
        popf
        ret

; Before DOS writes one character to the console (AH = 02h, 06h, or 40h of one byte to
; it): a line feed or a wrap on the last row scrolls the screen. Keeps all registers.
char_scroll_coming:
        unless_screen_goes_now .done
        push ax
        push bx
        push cx
        push dx
        push si
        push es
        mov al, dl
        cmp ah, 2
        je .character
        cmp ah, 6
        je .character
        cmp ah, 40h
        jne .out
        cmp cx, 1
        jne .out
        call console_output
        jc .out
        mov si, dx
        mov al, [si]
.character:
        call cursor_now
        mov bl, 1
        call teletype_step
        jnc .out
        mov cl, 1
        call scroll_coming
.out:
        pop es
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
.done:
        ret

; The next piece of DS:SI, BP bytes, for DOS's console: CX bytes up to the first that
; scrolls the screen, which is a piece of its own (CF = 1 for it), or up to an escape
; sequence, also a piece of its own (the cursor it leaves is read afresh after it).
; Keeps all other registers.
next_piece:
        push ax
        push bx
        push dx
        push si
        push es
        call cursor_now
        mov bl, 1
        xor cx, cx
        cmp byte [si], 27
        je .escape
.byte:
        cmp cx, bp
        jae .plain
        lodsb
        cmp al, 27
        je .plain
        call teletype_step
        jc .scrolls
        inc cx
        jmp .byte
.scrolls:
        test cx, cx
        jnz .plain              ; the bytes before it first: the rows it scrolls away are whole then
        inc cx                  ; then the byte alone
        stc
        jmp .out
.escape:
        inc cx
        inc si
        cmp cx, bp
        jae .plain
        lodsb
        inc cx
        cmp al, '['
        jne .plain
.parameters:
        cmp cx, bp
        jae .plain
        lodsb
        inc cx
        cmp al, 40h             ; the final byte
        jb .parameters
.plain:
        clc
.out:
        pop es
        pop si
        pop dx
        pop bx
        pop ax
        ret

; A write to the console of several bytes (AH = 40h, or 09h) goes to DOS in pieces
; that each scroll the screen at most at their end (next_piece), so that every line it
; scrolls away is counted and sent (scroll_coming). Entered from int21 with
; the caller's registers; returns to the caller as DOS would.
write_lines_40h:
        push bx
        push cx
        push dx
        push si
        push bp
        mov si, dx
        mov bp, cx
        call write_lines
        pop bp
        pop si
        pop dx
        pop cx
        pop bx
        retf 2

write_lines_09h:
        push ax
        push bx
        push cx
        push dx
        push si
        push bp
        mov si, dx
        xor bp, bp
.length:
        cmp byte [ds:si + bp], '$'
        je .counted
        inc bp
        jnz .length
.counted:
        mov bx, 1
        call write_lines
        pop bp
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        mov al, '$'
        clc
        retf 2

; BX = the handle, DS:SI the bytes, BP their count. AX = the bytes written, CF (and
; DOS's error in AX) when the first line could not be written.
write_lines:
        push di
        push es
        xor di, di              ; written so far
.piece:
        test bp, bp
        jz .written
        call next_piece
        jnc .write
        push cx
        mov cl, 1
        call scroll_coming
        pop cx
.write:
        mov dx, si
        mov ah, 40h
        inc byte [cs:nest]
        call_previous old21
        pushf
        dec byte [cs:nest]
        call scroll_done
        popf
        jc .failed
        add di, ax
        cmp ax, cx
        jne .written            ; a short write ends it, as it would in one call
        add si, cx
        sub bp, cx
        jmp .piece
.failed:
        test di, di
        stc
        jz .out                 ; nothing written: DOS's error
.written:
        mov ax, di
        clc
.out:
        pop es
        pop di
        ret

; CF clear when handle BX is a device that is the console's output. Keeps all registers.
console_output:
        push ax
        push cx
        push dx
        mov ax, 4400h
        call_previous old21
        jc .no
        and dx, 82h
        cmp dx, 82h
        je .out                 ; equal: CF clear
.no:
        stc
.out:
        pop dx
        pop cx
        pop ax
        ret

; BIOS output, which DOS's own does not go through: a line feed or a wrap on the last
; row (AH = 0Eh) and a scroll of the whole screen (AH = 06h, 0 < AL < rows) are counted
; scrolls (scroll_coming); a window scrolled or the screen cleared is no history, only
; rows that change. AX = 1003h sets what attribute bit 7 does, a mode set (AH = 00h)
; makes it a blink again; a mode set or a font loaded (AH = 11h: 50 rows, and back)
; is told at the next frame even when the mode and its size are as before, since the
; screen was cleared.
int10:
        cmp ah, 0Eh
        je .teletype
        cmp ah, 6
        je .scroll
        cmp ax, 1003h
        je .blink
        cmp ah, 11h
        je .font
        test ah, ah
        jnz .pass
        mov byte [cs:bright], 0
.font:
        mov byte [cs:mode_set], 1
.pass:
        jmp far [cs:old10]
.blink:
        cmp bl, 1
        ja .pass
        mov byte [cs:bright], 1
        test bl, bl
        jz .pass
        mov byte [cs:bright], 0
        jmp .pass
.teletype:
        cmp byte [cs:nest], 0
        jne .pass               ; DOS's console output, counted at its call
        push bx
        push dx
        push es
        call cursor_now
        xor bl, bl
        call teletype_step
        pop es
        pop dx
        pop bx
        jnc .pass
        push cx
        mov cl, 1
        call scroll_coming
        pop cx
        jmp .call
.scroll:
        test al, al
        jz .pass
        test cx, cx
        jnz .pass
        push ax
        mov ah, [cs:cur_rows]
        cmp al, ah
        jae .not_whole
        dec ah
        cmp dh, ah
        jb .not_whole
        mov ah, [cs:cur_columns]
        dec ah
        cmp dl, ah
        jb .not_whole
        pop ax
        push cx
        mov cl, al
        call scroll_coming
        pop cx
.call:
        call_previous old10
        call scroll_done
        iret
.not_whole:
        pop ax
        jmp .pass

; With options bit 1 (the driver's output is no terminal): what a program writes to the
; console goes to the driver as it is written, byte for byte, standard output and
; standard error each as such, before DOS shows it; a program that writes faster than
; the link carries waits for room.
stream_output:
        test byte [cs:options], OPTION_STREAM_OUTPUT
        jnz .streams
        call graphics_shown     ; the text DOS draws into a picture goes too
        jc .done
.streams:
        cmp byte [cs:active], 0
        je .done
        pusha
        push es
        mov si, dx
        cmp ah, 2
        je .character
        cmp ah, 6
        je .character
        cmp ah, 9
        je .string
        cmp ah, 40h
        jne .out
        call console_output
        jc .out
        cmp bx, 2
        je .handle
        mov bl, 1
.handle:
        call send_bytes
        jmp .out
.character:
        mov bl, 1
        push dx
        mov si, sp
        mov cx, 1
        push ds
        push ss
        pop ds
        call send_bytes
        pop ds
        pop dx
        jmp .out
.string:
        mov bl, 1
        xor cx, cx
.length:
        cmp byte [si], '$'
        je .counted
        inc si
        inc cx
        jnz .length
.counted:
        mov si, dx
        call send_bytes
.out:
        pop es
        popa
.done:
        ret

; CX bytes at DS:SI as MSG_OUTPUT messages for handle BL.
send_bytes:
        jcxz .done
.chunk:
        call ring_room
        cmp ax, 256 + 8
        jae .room
        sti
        hlt
        jmp .chunk
.room:
        cli
        mov dx, cx
        cmp dx, 255
        jbe .size
        mov dx, 255
.size:
        sub cx, dx
        push bx
        mov al, MSG_OUTPUT
        call put
        pop bx
        mov al, bl
        push bx
        call put
        mov al, dl
        call put
.byte:
        lodsb
        call put
        dec dx
        jnz .byte
        pop bx
        call kick
        sti
        test cx, cx
        jnz .chunk
.done:
        ret

; CF = 0 when standard input is the console, whose reads are carried out here.
stdin_console:
        push ax
        push bx
        push dx
        mov ax, 4400h
        xor bx, bx
        call_previous old21
        jc .no
        and dx, 81h
        cmp dx, 81h
        jne .no
        pop dx
        pop bx
        pop ax
        clc
        ret
.no:
        pop dx
        pop bx
        pop ax
        stc
        ret

; AL = the next character for DOS's character functions: an extended key as 0 and
; then its scan code, Ctrl-Z at the end of the input; CF = 1 for Ctrl-C. Keeps all
; other registers but AH.
next_char:
        mov al, [cs:pending_scan]
        test al, al
        jz .key
        mov byte [cs:pending_scan], 0
        clc
        ret
.key:
        push bx
        mov byte [cs:kb_function], 10h
        mov bx, WANTS_KEY
        call wait_key
        pop bx
        jc .plain               ; Ctrl-Z
        call grey_as_extended
        test al, al
        jnz .check
        mov [cs:pending_scan], ah
.plain:
        clc
        ret
.check:
        cmp al, 3
        jne .plain
        stc
        ret

; A key read with INT 16h 10h as DOS's console gives it: a grey key's E0h as 00h (the
; character E0h, scan code 0, stays).
grey_as_extended:
        cmp al, 0E0h
        jne .done
        test ah, ah
        jz .done
        xor al, al
.done:
        ret

; 01h (echoed), 07h and 08h.
char_input:
        mov [cs:char_function], ah
.again:
        call next_char
        jnc .got
        cmp byte [cs:char_function], 7
        je .key                 ; 07h takes Ctrl-C as a key
        call ctrl_c
        jmp .again
.key:
        call taken_as_key
.got:
        cmp byte [cs:char_function], 1
        jne .done
        call echo_char
.done:
        mov ah, [cs:char_function]
        iret

; Echo AL through DOS's console output.
echo_char:
        push ax
        push dx
        mov dl, al
        mov ah, 2
        call char_scroll_coming
        inc byte [cs:nest]
        call_previous old21
        dec byte [cs:nest]
        call scroll_done
        pop dx
        pop ax
        ret

; 06h with DL = 0FFh: a character if there is one (ZF = 0), none (ZF = 1).
direct_input:
        mov al, [cs:pending_scan]
        test al, al
        jz .look
        mov byte [cs:pending_scan], 0
        jmp .some
.look:
        push ax
        mov ah, 11h
        call_previous old16
        jz .none
        call show_shifts
        mov ah, 10h
        call_previous old16
        call grey_as_extended
        test al, al
        jnz .plain
        mov [cs:pending_scan], ah
.plain:
        call taken_as_key
        mov [cs:scratch], al
        pop ax
        mov al, [cs:scratch]
        jmp .some
.none:
        push bx
        mov bl, WANTS_KEY
        call no_key_yet
        pop bx
        pop ax
        jnz .end_of_input
        xor al, al              ; ZF = 1
        retf 2
.end_of_input:
        mov al, 1Ah
.some:
        test sp, sp             ; ZF = 0
        retf 2

input_status:
        cmp byte [cs:pending_scan], 0
        jne .ready
        push ax
        mov ah, 11h
        call_previous old16
        jnz .key
        push bx
        mov bl, WANTS_KEY
        call no_key_yet
        pop bx
        pop ax
        jnz .ready
        mov al, 0
        iret
.key:
        cmp al, 3
        pop ax
        jne .ready
        push ax
        mov ah, 10h
        call_previous old16     ; Ctrl-C: taken, and the break
        pop ax
        call ctrl_c
        mov al, 0
        iret
.ready:
        mov al, 0FFh
        iret

; Reads a line into DS:DX as AH = 0Ah does. At the end of the input an empty line
; becomes Ctrl-Z, so that a program reading lines until Ctrl-Z ends.
line_input_function:
        push ax
        push bx
        push cx
        push di
        push es
.again:
        push ds
        pop es
        mov di, dx
        mov cl, [di]
        mov ch, 0
        call read_line
        jc .ctrl_c
        pop es
        pop di
        pop cx
        pop bx
        pop ax
        iret
.ctrl_c:
        call ctrl_c
        jmp .again

; Reads a line into ES:DI (the buffer of AH = 0Ah: its size in CL, then the count,
; then the characters and CR), echoing it. CF = 1 for Ctrl-C; BX = the count. At the
; end of the input an empty line is Ctrl-Z (CH = 0), or nothing (CH = 1: no CR, the
; count 0 and Ctrl-Z in its place).
read_line:
        xor bx, bx
.key:
        push bx
        mov byte [cs:kb_function], 10h
        mov bx, WANTS_LINE
        call wait_key
        pop bx
        jc .end_of_input
        cmp al, 3
        je .ctrl_c
        call grey_as_extended
        cmp al, 0
        je .key                 ; extended keys edit DOS's template: not kept
        cmp al, 8
        je .backspace
        cmp al, 13
        je .enter
        inc bx
        cmp bl, cl
        jae .full
        mov [es:di + bx + 1], al
        call echo_char
        jmp .key
.full:
        dec bx
        mov al, 7
        call echo_char
        jmp .key
.backspace:
        test bx, bx
        jz .key
        dec bx
        mov al, 8
        call echo_char
        mov al, ' '
        call echo_char
        mov al, 8
        call echo_char
        jmp .key
.end_of_input:
        test bx, bx
        jnz .enter
        test ch, ch
        jz .ctrl_z
        mov byte [es:di + 1], 0
        mov byte [es:di + 2], 1Ah
        clc
        ret
.ctrl_z:
        cmp cl, 2
        jb .enter
        inc bx
        mov byte [es:di + 2], 1Ah
        mov al, '^'
        call echo_char
        mov al, 'Z'
        call echo_char
.enter:
        mov [es:di + 1], bl
        mov byte [es:di + bx + 2], 13
        mov al, 13
        call echo_char
        clc
        ret
.ctrl_c:
        stc
        ret

; AH = 3Fh on the console: a line as DOS reads it (echoed, with CR LF), handed out
; in parts of at most CX bytes; zero bytes at the end of the input.
console_read:
        push bx
        push cx
        push si
        push di
        push es
.again:
        mov si, [cs:line_given]
        cmp si, [cs:line_length]
        jb .give
        ; a new line
        push cs
        pop es
        mov di, line_buffer
        mov byte [es:di], 128
        push cx
        mov cx, 180h            ; 128 bytes; nothing at the end of the input
        cmp byte [cs:end_of_input], 0
        je .read
        mov ah, 11h
        call_previous old16
        jnz .read
        pop cx
        xor ax, ax              ; nothing left
        jmp .done
.read:
        call read_line
        pop cx
        jc .ctrl_c
        ; what the line became: its characters, then CR LF, unless it ended at the
        ; end of the input (Ctrl-Z, or no CR typed)
        xor bx, bx
        mov bl, [cs:line_buffer + 1]
        test bl, bl
        jnz .whole
        cmp byte [cs:line_buffer + 2], 1Ah
        jne .whole
        xor ax, ax
        jmp .done
.whole:
        mov byte [cs:bx + line_buffer + 3], 10
        add bx, 2
        mov [cs:line_length], bx
        mov word [cs:line_given], 0
        push ax
        mov al, 10
        call echo_char
        pop ax
        jmp .again
.give:
        mov ax, [cs:line_length]
        sub ax, si
        cmp ax, cx
        jbe .count
        mov ax, cx
.count:
        push ax
        mov cx, ax
        add si, line_buffer + 2
        push ds
        pop es
        mov di, dx
        push ds
        push cs
        pop ds
        cld
        rep movsb
        pop ds
        pop ax
        add [cs:line_given], ax
.done:
        pop es
        pop di
        pop si
        pop cx
        pop bx
        clc
        retf 2
.ctrl_c:
        call ctrl_c
        jmp .again

; ---------------------------------------------------------------- INT 2Fh

int2F:
        cmp ah, LINK_MULTIPLEX
        je .ours
        jmp far [cs:old2F]
.ours:
        cmp al, LINK_ASK_RESIDENT
        jne .begin
        mov al, 0FFh
        mov bx, LINK_SIGNATURE
        iret
.begin:
        cmp al, LINK_BEGIN
        jne .end
        save_all
        call program_begins
        restore_all
        iret
.end:
        cmp al, LINK_END
        jne .other
        save_all
        call program_ends
        restore_all
        test cl, LINK_END_HANDS_OVER
        jz .other
        mov ax, [cs:handed_count]   ; what program_ends_into returns
        mov cx, [cs:handed_length]
.other:
        iret

; BX = the PSP of the program that starts programs; CL bit 0: clear the screen;
; CL bit 1: CH holds the driver's options for this program, which it does not send.
program_begins:
        sti
        mov [cs:host_psp], bx
        mov [cs:begin_options], cl
        test cl, LINK_BEGIN_OPTIONS_IN_CH
        jz .options_sent
        mov [cs:options], ch
        jmp .options_known
.options_sent:
        ; The driver's options for this program (sent as it begins to relay it) come
        ; first: a program's first output must not go out under the last program's. At
        ; most two seconds (a loaded machine), should no driver be listening.
        push ax
        push cx
        push dx
        push si
        mov ah, 0
        int 1Ah                 ; the ticks in CX:DX
        mov si, dx
.wait_options:
        cmp byte [cs:options_seen], 0
        jne .options_here
        mov ah, 0
        int 1Ah
        sub dx, si
        cmp dx, 36
        jae .options_here
        hlt
        jmp .wait_options
.options_here:
        mov byte [cs:options_seen], 0
        pop si
        pop dx
        pop cx
        pop ax
.options_known:
        mov byte [cs:nest], 0
        mov byte [cs:break_pending], 0
        mov byte [cs:broken], 0
        mov byte [cs:end_of_input], 0
        mov byte [cs:requested], 0
        mov byte [cs:pending_scan], 0
        mov word [cs:line_length], 0
        mov word [cs:line_given], 0
        test byte [cs:begin_options], LINK_BEGIN_CLEARS
        jz .cleared
        mov ax, 40h
        mov es, ax
        cmp byte [es:49h], 3
        jne .set_mode
        cmp byte [es:62h], 0
        jne .set_mode
        mov al, [es:84h]
        cmp al, 24
        je .clear
        cmp al, 0
        je .clear
.set_mode:
        mov ax, 3
        int 10h
        jmp .cleared
.clear:
        mov ax, 0600h           ; the BIOS clears faster than writes to video memory
        mov bh, 07h
        xor cx, cx
        mov dx, 184Fh
        int 10h
        mov ah, 2
        xor bx, bx
        xor dx, dx
        int 10h
.cleared:
        cli
        call bios_screen_shape
        mov bl, cl
        mov [cs:cur_mode], al
        mov [cs:cur_columns], ah
        mov [cs:cur_rows], bl
        mov word [cs:last_cursor], 0FFFFh
        mov byte [cs:last_visible], 0FFh
        mov byte [cs:gfx_mode], 0FFh    ; the driver's picture starts afresh
        mov byte [cs:sent_look], 0FFh
        mov byte [cs:mode_set], 0
        push ax
        push bx
        call ring_room
        cmp ax, 8
        pop bx
        pop ax
        jb .sent
        push ax
        mov al, MSG_BEGIN
        push bx
        call put
        pop bx
        pop ax
        push bx
        call put
        mov al, ah
        call put
        pop bx
        mov al, bl
        call put
.sent:
        ; the driver's copy is blank; the shadow is what is on the screen if it was
        ; cleared, and differs everywhere if not
        call text_mode
        jc .shadow_done
        test byte [cs:begin_options], LINK_BEGIN_CLEARS
        jz .not_cleared
        push cs
        pop es
        mov di, shadow
        call screen_words
        mov ax, 0720h
        cld
        rep stosw
        jmp .shadow_done
.not_cleared:
        call invalidate_shadow
.shadow_done:
        mov byte [cs:active], 1
        call kick
        sti
        ret

; BX = the exit word. The last screen and the end go out; with CL bit 0, this waits
; until the emulator has passed them on, for at most about a second; with CL bit 1
; they are handed over (see program_ends_into).
program_ends:
        test cl, LINK_END_HANDS_OVER
        jnz program_ends_into
        mov [cs:begin_options], cl
        cli
        call last_frame_and_end
        call kick
.drain:
        sti
        test byte [cs:begin_options], LINK_END_WAITS
        jz .sent
        mov ax, 40h
        mov es, ax
        mov cx, [es:6Ch]
.wait:
        mov ax, [cs:tx_head]
        cmp ax, [cs:tx_tail]
        jne .not_yet
        mov dx, [cs:port]
        add dx, 5
        in al, dx
        test al, 40h            ; transmitter empty
        jnz .settle
.not_yet:
        mov ax, [es:6Ch]
        sub ax, cx
        cmp ax, 18
        ja .sent
        hlt
        jmp .wait
.settle:
        ; the emulator keeps what the UART sent for its txdelay before the socket gets
        ; it, and drops it if it ends meanwhile: about 5 ms more, by the timer's counter
        call timer_count
        mov bx, ax
        xor si, si
.settling:
        call timer_count
        mov dx, bx
        sub dx, ax
        mov bx, ax
        add si, dx
        jc .sent
        cmp si, 12000
        jb .settling
.sent:
        ret

; BX = the exit word, ES:DI a buffer of DX bytes, at least twice the ring. What the
; UART has not taken yet, then the last frame and the end, go into the buffer instead
; of over the line: CX = their length, AX = the line's count of bytes taken, which the
; buffer's bytes follow. The frame is made in the emptied ring, so that all of it fits.
program_ends_into:
        cli
        cld
        xor cx, cx
        call ring_out
        call last_frame_and_end
        call ring_out
.handed:
        mov ax, [cs:line_count]
        mov [cs:handed_count], ax
        mov [cs:handed_length], cx
        sti
        ret

; BX = the exit word; interrupts off. The program's last frame (unless the timer is
; making one) and its end go into the ring, the end when there is room for it; the
; program is no longer active. Keeps BX, CX, DX, DI and ES.
last_frame_and_end:
        cmp byte [cs:active], 0
        je .done
        push bx
        cmp byte [cs:busy], 0
        jne .no_frame
        mov byte [cs:busy], 1
        push es
        push di
        push dx
        push cx
        call frame_update
        pop cx
        pop dx
        pop di
        pop es
        mov byte [cs:busy], 0
.no_frame:
        pop bx
        mov byte [cs:active], 0
        mov byte [cs:break_pending], 0
        call send_keys_left
        call ring_room
        cmp ax, 8
        jb .done
        mov al, MSG_END
        push bx
        call put
        pop bx
        mov al, bl
        push bx
        call put
        pop bx
        mov al, bh
        push bx
        call put
        mov al, [cs:broken]
        call put
        pop bx
.done:
        ret

; The keys the program left in the BIOS buffer (at most MOST_KEYS_LEFT) go to the
; driver and out of the buffer, for whichever reader comes next; keys that come after
; are dropped until the driver's next options, since the driver gives them to that
; reader too. With no room for them in the ring, they stay, for the next program.
; Interrupts off. Keeps BX, CX, DX, DI and ES.
send_keys_left:
        push bx
        push cx
        push dx
        push si
        push es
        mov ax, 40h
        mov es, ax
        mov bx, [es:1Ah]
        xor cx, cx
.count:
        cmp bx, [es:1Ch]
        je .counted
        cmp cx, MOST_KEYS_LEFT
        je .counted
        inc cx
        call next_slot
        jmp .count
.counted:
        mov dx, cx
        add dx, cx
        add dx, cx              ; DX = 3 bytes a key
        call ring_room
        sub ax, dx
        jc .done
        cmp ax, 3 + 8           ; the head, and the end after it
        jb .done
        mov al, MSG_KEYS_LEFT
        call put
        mov al, [cs:keys_taken]
        call put
        mov al, dl
        call put
        mov si, [es:1Ah]
.key:
        jcxz .taken
        mov ax, [es:si]
        xchg al, ah
        call put                ; the scan code
        mov al, ah
        call put                ; the ASCII
        mov bx, si
        call slot_of
        mov al, [cs:bx + key_shifts]
        call put
        mov bx, si
        call next_slot
        mov si, bx
        dec cx
        jmp .key
.taken:
        mov [es:1Ah], si
        mov byte [cs:closed], 1
.done:
        pop es
        pop si
        pop dx
        pop cx
        pop bx
        ret

; Moves the ring's bytes to ES:DI (advanced), emptying the ring, and adds their count
; to CX, which stays below DX. Interrupts off.
ring_out:
        push si
        mov si, [cs:tx_head]
.next:
        cmp si, [cs:tx_tail]
        je .done
        cmp cx, dx
        jae .done
        mov al, [cs:si + tx_ring]
        stosb
        inc si
        and si, ring_size - 1
        inc cx
        jmp .next
.done:
        mov [cs:tx_head], si
        pop si
        ret

; AX = the count of the timer's channel 0.
timer_count:
        cli
        mov al, 0
        out 43h, al
        in al, 40h
        mov ah, al
        in al, 40h
        sti
        xchg al, ah
        ret

%include "console_graphics.inc"

line_buffer     equ resident_end            ; 128 + 2 + 2 bytes
shadow          equ line_buffer + 132
tx_ring         equ shadow + max_rows * max_columns * 2
gfx_sums        equ tx_ring + ring_size     ; a word a line
gfx_raw         equ gfx_sums + gfx_most_lines * 2   ; four planes' lines, 80 bytes apart
gfx_pixels      equ gfx_raw + 4 * 80
gfx_palette     equ gfx_pixels + 640
resident_top    equ gfx_palette + 256 * 3

; ---------------------------------------------------------------- installing

install:
        cld
        mov si, 81h
.skip:
        lodsb
        cmp al, ' '
        je .skip
        cmp al, 13
        je do_install
        cmp al, '/'
        jne usage
        lodsb
        and al, 0DFh
        cmp al, 'B'
        je option_begin
        cmp al, 'E'
        je option_end
        cmp al, 'N'
        je option_end
usage:
        mov dx, usage_text
        jmp fail

option_begin:
        call resident
        jc not_resident
        mov bx, [cs:16h]        ; the batch file's shell
        mov cl, LINK_BEGIN_CLEARS
        mov ax, LINK_MULTIPLEX * 256 + LINK_BEGIN
        int 2Fh
        mov ax, 4C00h
        int 21h
option_end:
        mov bp, ax
        call resident
        jc not_resident
        xor bx, bx
        xor cx, cx
        mov ax, bp
        cmp al, 'E'
        jne .ask
        inc cx                  ; LINK_END_WAITS
.ask:
        mov ax, LINK_MULTIPLEX * 256 + LINK_END
        int 2Fh
        mov ax, 4C00h
        int 21h
not_resident:
        mov dx, not_resident_text
        jmp fail

; CF = 0 when the link is resident.
resident:
        mov ax, LINK_MULTIPLEX * 256 + LINK_ASK_RESIDENT
        xor bx, bx
        int 2Fh
        unless_link_answered .no
        clc
        ret
.no:
        stc
        ret

do_install:
        call resident
        jc .new
        mov dx, already_text
        jmp fail
.new:
        push ds
        mov ax, 40h
        mov ds, ax
        mov dx, [0]             ; COM1
        pop ds
        test dx, dx
        jnz .port
        mov dx, no_port_text
        jmp fail
.port:
        mov [port], dx
        ; 115200 baud, no parity, 1 stop bit; FIFOs on and empty. The word length is
        ; set to 5 bits: the emulator times a byte by the word length but passes all
        ; 8 bits on either way, so a byte takes 7 bit times instead of 10.
        add dx, 3
        mov al, 80h
        out dx, al
        sub dx, 3
        mov al, 1
        out dx, al
        inc dx
        xor al, al
        out dx, al
        add dx, 2
        mov al, 0
        out dx, al
        dec dx
        mov al, 7
        out dx, al
        add dx, 2
        mov al, 0Bh             ; DTR, RTS, OUT2 (which lets the IRQ through)
        out dx, al
        sub dx, 3
        mov al, 1
        out dx, al
        add dx, 4
        in al, dx
        inc dx
        in al, dx
        mov dx, [port]
        in al, dx
        add dx, 2
        in al, dx

        ; where DOS keeps the current PSP, when it is where DOS 3 keeps it
        push es
        mov ah, 34h
        int 21h
        dec bx
        mov ax, [es:bx + 10h]
        mov cx, cs
        cmp ax, cx
        jne .no_sda
        mov [sda], bx
        mov [sda + 2], es
.no_sda:
        pop es
        mov ax, [16h]
        mov [shell_psp], ax
        mov [host_psp], ax

        mov ax, 3523h
        int 21h
        mov [default23], bx
        mov [default23 + 2], es
        mov al, 8
        mov di, old08
        mov dx, int08
        call hook
        mov al, 0Ch
        mov di, old0C
        mov dx, int0C
        call hook
        mov al, 16h
        mov di, old16
        mov dx, int16
        call hook
        mov al, 10h
        mov di, old10
        mov dx, int10
        call hook
        mov al, 21h
        mov di, old21
        mov dx, int21
        call hook
        mov al, 2Fh
        mov di, old2F
        mov dx, int2F
        call hook
        in al, 21h
        and al, 0EFh            ; IRQ 4 on
        out 21h, al

        cli
        mov al, MSG_HELLO
        call put
        mov al, LINK_VERSION
        call put
        call kick
        sti

        mov es, [2Ch]
        mov ah, 49h
        int 21h
        mov dx, resident_top + 15
        shr dx, 4
        mov ax, 3100h
        int 21h

; Vector AL to CS:DX, the old one kept at DI.
hook:
        push ax
        mov ah, 35h
        int 21h
        mov [di], bx
        mov [di + 2], es
        pop ax
        mov ah, 25h
        int 21h
        ret

fail:
        mov ah, 9
        int 21h
        mov ax, 4C01h
        int 21h

usage_text          db 'CONSOLE [/B | /E | /N]', 13, 10, '$'
not_resident_text   db 'CONSOLE: not resident', 13, 10, '$'
already_text        db 'CONSOLE: resident already', 13, 10, '$'
no_port_text        db 'CONSOLE: no COM1', 13, 10, '$'

resident_end:
