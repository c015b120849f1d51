; DOSKAL.EXE: CRTEZ.AUX, a drawing of the results, from the first line of REZUL.AUX.
%include "demo.inc"

main:
        mov dx, results_file
        call read_file
        jc .nothing
        jcxz .nothing
        call first_line
        push si
        push cx
        mov di, line_buffer
        mov si, drawing_text
        call put_text
        pop cx
        pop si
        call put_span
        mov dx, drawing_file
        call write_line_file
        mov si, done_text
        jmp say_text
.nothing:
        mov si, nothing_text
        jmp say_text

program_name    db 'DOSKAL: ', 0
results_file    db 'REZUL.AUX', 0
drawing_file    db 'CRTEZ.AUX', 0
drawing_text    db 'drawing of: ', 0
done_text       db 'CRTEZ.AUX: drawing of the results', 0
nothing_text    db 'no REZUL.AUX to draw', 0
image_end:
