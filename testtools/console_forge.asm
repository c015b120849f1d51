; A hostile DOS program for the console link's tests: with interrupts off it writes the
; link's messages straight to COM1's UART (port 3F8h), as the resident link would, but
; of every kind and with every field out of range: output messages holding terminal
; sequences (OSC 52 the clipboard, OSC 0 the title, CSI 2J, a DCS, CSI 6n the cursor
; report), rows holding them as characters, rows below the screen or wider than it,
; runs cut short, scrolls of 255 rows, cursors off the screen, begins and modes of no
; screen, handles and kinds that are none, an end of its own; then a flood of scrolls
; and frame ends. Then, interrupts on, it says so through DOS and ends with exit code 3.
        org 100h
        ; first the link's own begin goes out, a few timer ticks
        mov ax, 40h
        mov es, ax
        mov bx, [es:6Ch]
.settle:
        hlt
        mov ax, [es:6Ch]
        sub ax, bx
        cmp ax, 3
        jb .settle
        cli
        mov si, forged
        mov cx, forged_size
        call uart_out
        mov bx, flood_frames
.frame:
        mov cx, flood_scrolls
.scroll:
        push cx
        mov si, scroll
        mov cx, 2
        call uart_out
        pop cx
        loop .scroll
        mov si, frame_end
        mov cx, 3
        call uart_out
        dec bx
        jnz .frame
        mov si, forged_end
        mov cx, forged_end_size
        call uart_out
        sti
        mov dx, done
        mov ah, 9
        int 21h
        mov ax, 4C03h
        int 21h

; CX bytes at DS:SI to the UART, each when its transmitter holds none.
uart_out:
        cld
.byte:
        mov dx, 3FDh
.wait:
        in al, dx
        test al, 20h
        jz .wait
        mov dx, 3F8h
        lodsb
        out dx, al
        loop .byte
        ret

%define ESC 1Bh
%define BEL 07h

; An output message of the bytes between the two labels.
%macro output 2
        db 'O', %1, %%end - %%start
%%start:
        db %2
%%end:
%endmacro

%ifndef FLOOD_FRAMES
%define FLOOD_FRAMES 200                ; of 40 scrolls each: 16 KB
%endif
flood_frames    equ FLOOD_FRAMES
flood_scrolls   equ 40

forged:
        ; sequences in output messages, to standard output and to standard error
        output 1, {ESC, ']52;c;Rk9SR0VE', BEL}          ; the clipboard
        output 1, {ESC, ']0;FORGED TITLE', BEL}         ; the window's title
        output 1, {ESC, '[2J'}                          ; the screen cleared
        output 1, {ESC, 'P1$qm', ESC, '\'}              ; a DCS
        output 1, {ESC, '[6n'}                          ; the terminal asked to answer
        output 2, {ESC, ']52;c;Rk9SR0VE', BEL, ESC, '[6n'}
        output 5, {'no such handle'}
        ; the same as a row's characters, which fit the screen
        db 'R', 0, .row_end - .row_start
.row_start:
        db 07h, .cells_end - .cells
.cells:
        db ESC, ']52;c;Rk9SR0VE', BEL, ESC, ']0;T', BEL, ESC, '[2J', ESC, 'P1$qm', ESC, '\', ESC, '[6n', 9Bh, '6n'
.cells_end:
.row_end:
        db 'E', 0, 15
        ; rows that fit no screen: below it, wider than it, runs cut short
        db 'R', 200, 4, 07h, 2, 'ab'
        db 'R', 1, 255, 07h, 253
        times 253 db 'W'
        db 'R', 2, 4, 07h, 5, 'ab'
        db 'R', 3, 5, 07h, 0, 1Eh, 1, 'x'               ; an empty run before others
        ; scrolls, cursors, begins, modes, frame ends, key requests, hellos, ends
        db 'S', 255, 'S', 0
        db 'C', 255, 255, 7, 'C', 0, 0, 9
        db 'P', 3, 0, 255, 'M', 0FFh, 0, 0, 'M', 3, 80, 200
        db 'E', 0, 255
        db 'K', 9, 0, 'H', 7
        db 'X', 0, 0, 5
        db 'X', 7, 0, 0                                 ; an end that fits: the program's own
        db ESC, '[6n', 0FFh, 0                          ; bytes that start no message
        db 'E', 0, 15
forged_size equ $ - forged

scroll          db 'S', 255
frame_end       db 'E', 0, 15

forged_end:
        db 'X', 9, 0, 0
        output 1, {ESC, ']0;LATE', BEL}
forged_end_size equ $ - forged_end

done            db 'forger done', 13, 10, '$'
