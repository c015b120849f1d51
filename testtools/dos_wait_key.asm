; Asks "Continue (Y/N)? " and waits for Y (or y), ignoring every other key, as many DOS
; programs do; then writes "yes" and ends. The tail's first character chooses the read:
; B the BIOS's (INT 16h AH=00h), anything else DOS's without echo (INT 21h AH=07h). At
; the end of piped input such a program would spin on the Ctrl-Z it gets for ever.
        cpu 8086
        org 100h

        mov dx, question
        mov ah, 09h
        int 21h
        mov al, [82h]
        and al, 0DFh
        mov [kind], al
.read:
        cmp byte [kind], 'B'
        je .bios
        mov ah, 07h
        int 21h
        jmp .got
.bios:
        mov ah, 00h
        int 16h
.got:
        and al, 0DFh
        cmp al, 'Y'
        jne .read
        mov dx, yes
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h

kind    db 0
question db 'Continue (Y/N)? $'
yes     db 'yes', 13, 10, '$'
