; TIVOR.EXE: with the argument 10 (at start-up) it brings back the domain files that
; CAVEND.EXE kept as *.SAV, as *.AUX, so that route 3 finds the last run's domain.
%include "demo.inc"

main:
        call tail_word
        cmp cx, 2
        jne .new_domain
        cmp word [bx], '10'
        je .restore
.new_domain:
        mov si, new_text
        jmp say_text
.restore:
        call begin_say
        mov si, restored_text
        call put_text
        mov bp, di              ; where the names restored begin
        mov bx, kept_files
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
        cmp bx, kept_files_end
        jb .next
        cmp di, bp
        jne .said
        mov si, none_text
        jmp say_text
.said:
        jmp say

kept_files      dw domain_kept, domain_file, grid_kept, grid_file, layer_kept, layer_file
kept_files_end:

program_name    db 'TIVOR: ', 0
new_text        db 'new domain begun', 0
restored_text   db 'domain of the last run restored:', 0
none_text       db 'no domain kept from an earlier run', 0
domain_kept     db 'DOMAIN.SAV', 0
domain_file     db 'DOMAIN.AUX', 0
grid_kept       db 'IZVOR.SAV', 0
layer_kept      db 'SLOJ.SAV', 0
layer_file      db 'SLOJ.AUX', 0
image_end:
