; KELB.EXE: counts the station notes, DOC\*.BAY.
%include "demo.inc"

main:
        mov dx, find_area
        mov ah, 1Ah
        int 21h
        xor bp, bp
        mov dx, notes_pattern
        mov cx, 10h             ; folders too, as the host program counts them
        mov ah, 4Eh
.found:
        int 21h
        jc .counted
        inc bp
        mov ah, 4Fh
        jmp .found
.counted:
        call begin_say
        mov ax, bp
        xor dx, dx
        call put_number
        mov si, notes_text
        call put_text
        jmp say

program_name    db 'KELB: ', 0
notes_pattern   db 'DOC\*.BAY', 0
notes_text      db ' station notes in DOC', 0
image_end:
