; PEMRUD.EXE: CRTEZB.AUX, a drawing of the grid frame of IZVOR.AUX.
%include "demo.inc"

main:
        call read_grid_size
        jc .no_grid
        mov di, line_buffer
        mov si, frame_text
        call put_text
        call put_grid_size
        mov si, nodes_text
        call put_text
        mov dx, drawing_file
        call write_line_file
        mov si, done_text
        jmp say_text
.no_grid:
        mov si, no_grid_text
        jmp say_text

program_name    db 'PEMRUD: ', 0
drawing_file    db 'CRTEZB.AUX', 0
frame_text      db 'frame of ', 0
nodes_text      db ' nodes', 0
done_text       db 'CRTEZB.AUX: drawing of the grid frame', 0
image_end:
