; BARDIX.EXE: IZVOR.AUX, a grid of 40 x 20 nodes 10 units apart: its size and extent,
; then one line of node codes for each node column, 2 on the grid's frame, 1 inside.
%include "demo.inc"

NODES_X equ 40
NODES_Y equ 20

main:
        mov dx, grid_file
        call create_file
        jc .done
        mov [target_handle], bx
        mov dx, head_text
        mov cx, head_end - head_text
        mov ah, 40h
        int 21h
        mov bp, 1               ; the node column
.column:
        mov di, line_buffer
        mov al, '2'
        stosb                   ; j = 1 lies on the frame
        cmp bp, 1
        je .codes
        cmp bp, NODES_X
        je .codes
        mov al, '1'
.codes:
        mov cx, NODES_Y - 2
        rep stosb
        mov al, '2'
        stosb                   ; and so does j = NODES_Y
        mov bx, [target_handle]
        call end_line
        inc bp
        cmp bp, NODES_X
        jbe .column
        mov bx, [target_handle]
        call close_file
.done:
        mov si, done_text
        jmp say_text

program_name    db 'BARDIX: ', 0
head_text       db '40 20 1 0.0 390.0 0.0', 13, 10, '1', 13, 10
head_end:
done_text       db 'IZVOR.AUX: grid of 40 x 20 nodes', 0
image_end:
