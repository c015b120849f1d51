; WELMONT.EXE: counts the boundary nodes (code 2) and the inner nodes (code 1) in the
; node code lines of IZVOR.AUX, the lines behind its first two.
%include "demo.inc"

main:
        call read_grid_size
        jc .no_grid
        mov si, file_buffer
        mov dx, si
        add dx, [file_length]
        mov cx, 2               ; lines to pass over
.pass:
        cmp si, dx
        jae .counted
        lodsb
        cmp al, 10
        jne .pass
        loop .pass
        xor bx, bx              ; boundary nodes
        xor bp, bp              ; inner nodes
.count:
        cmp si, dx
        jae .counted
        lodsb
        cmp al, '2'
        jne .inner
        inc bx
.inner:
        cmp al, '1'
        jne .count
        inc bp
        jmp .count
.counted:
        push bp
        push bx
        call begin_say
        pop ax
        xor dx, dx
        call put_number
        mov si, boundary_text
        call put_text
        pop ax
        xor dx, dx
        call put_number
        mov si, inner_text
        call put_text
        jmp say
.no_grid:
        mov si, no_grid_text
        jmp say_text

program_name    db 'WELMONT: ', 0
boundary_text   db ' boundary nodes, ', 0
inner_text      db ' inner nodes', 0
image_end:
