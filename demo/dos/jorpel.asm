; JORPEL.EXE (route 1): SLOJ.AUX, one layer over the grid of IZVOR.AUX, and CRTEZ.AUX,
; a station sketch; without a grid it leaves LOSE.AUX, the package's failure marker.
%include "demo.inc"

main:
        call read_grid_size
        jc .no_grid
        mov dx, layer_file
        call create_file
        jc .sketch
        mov [target_handle], bx
        mov dx, layer_count
        mov cx, 3
        mov ah, 40h
        int 21h
        mov di, line_buffer
        mov si, layer_text
        call put_text
        call put_grid_size
        mov si, thickness_text
        call put_text
        mov bx, [target_handle]
        call end_line
        mov bx, [target_handle]
        call close_file
.sketch:
        mov di, line_buffer
        mov si, sketch_text
        call put_text
        call put_grid_size
        mov si, nodes_text
        call put_text
        mov dx, sketch_file
        call write_line_file
        mov si, done_text
        jmp say_text
.no_grid:
        mov dx, lose_file
        call create_file
        jc .said
        call close_file
.said:
        mov si, failed_text
        jmp say_text

program_name    db 'JORPEL: ', 0
layer_file      db 'SLOJ.AUX', 0
layer_count     db '1', 13, 10
layer_text      db 'layer 1: ', 0
thickness_text  db ' nodes, thickness 10.0', 0
sketch_file     db 'CRTEZ.AUX', 0
sketch_text     db 'station sketch: ', 0
nodes_text      db ' nodes', 0
done_text       db 'SLOJ.AUX: one layer; CRTEZ.AUX: station sketch', 0
lose_file       db 'LOSE.AUX', 0
failed_text     db 'no grid in IZVOR.AUX - LOSE.AUX left', 0
image_end:
