; CAVEND.EXE: keeps DOMAIN.AUX, IZVOR.AUX and SLOJ.AUX as *.SAV, which the final wipe
; of *.AUX spares, for a later route 3, and leaves POLUPO.AUX for HOLTUR.EXE.
%include "demo.inc"

main:
        call begin_say
        mov si, kept_text
        call put_text
        mov bp, di              ; where the names kept begin
        mov bx, domain_files
.next:
        mov si, [bx]
        mov dx, [bx + 2]
        push bx
        call copy_file
        pop bx
        jc .skip
        mov al, ' '
        stosb
        mov si, [bx + 2]
        call put_text
.skip:
        add bx, 4
        cmp bx, domain_files_end
        jb .next
        push di
        mov dx, polupo_file
        call create_file
        jc .said
        call close_file
.said:
        pop di
        cmp di, bp
        jne .kept
        mov si, none_text
        jmp say_text
.kept:
        jmp say

domain_files    dw domain_file, domain_kept, grid_file, grid_kept, layer_file, layer_kept
domain_files_end:

program_name    db 'CAVEND: ', 0
kept_text       db 'domain kept for route 3:', 0
none_text       db 'no domain to keep', 0
polupo_file     db 'POLUPO.AUX', 0
domain_file     db 'DOMAIN.AUX', 0
domain_kept     db 'DOMAIN.SAV', 0
grid_kept       db 'IZVOR.SAV', 0
layer_file      db 'SLOJ.AUX', 0
layer_kept      db 'SLOJ.SAV', 0
image_end:
