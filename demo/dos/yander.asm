; YANDER.EXE: TOPOGH.AUX, level ground at height 100 over the grid of IZVOR.AUX.
%include "demo.inc"

main:
        call read_grid_size
        jc .no_grid
        mov di, line_buffer
        mov si, [nodes_x]
        mov cx, [nodes_x + 2]
        call put_span
        mov al, ' '
        stosb
        mov si, [nodes_y]
        mov cx, [nodes_y + 2]
        call put_span
        mov si, height_text
        call put_text
        mov dx, ground_file
        call write_line_file
        call begin_say
        mov si, done_text
        call put_text
        call put_grid_size
        mov si, nodes_text
        call put_text
        jmp say
.no_grid:
        mov si, no_grid_text
        jmp say_text

program_name    db 'YANDER: ', 0
ground_file     db 'TOPOGH.AUX', 0
height_text     db ' 100.0', 0
done_text       db 'TOPOGH.AUX: level ground over ', 0
nodes_text      db ' nodes', 0
image_end:
