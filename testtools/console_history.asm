; A DOS program for the console link's tests: lines a terminal's history must keep
; however alike they are. 40 lines "same line", each its own INT 21h AH=09h; a report
; of 60 lines in one AH=40h write, whose rows 11-20 are all "repeated row" and rows 30
; and 31 blank, the others "report NN"; 20 lines "bios same" through the BIOS teletype
; (INT 10h AH=0Eh); then "history done".
        org 100h
        cld
        mov cx, 40
.same:
        push cx
        mov dx, same_line
        mov ah, 9
        int 21h
        pop cx
        loop .same
        ; the report, in one write
        mov di, buffer
        mov byte [number], 1
.report:
        mov al, [number]
        cmp al, 11
        jb .numbered
        cmp al, 20
        jbe .repeated
        cmp al, 30
        je .blank
        cmp al, 31
        je .blank
.numbered:
        mov si, report_text
        call copy
        mov al, [number]
        aam                     ; AH = tens, AL = ones
        add ax, '00'
        xchg al, ah
        stosw
        jmp .line_end
.repeated:
        mov si, repeated_text
        call copy
        jmp .line_end
.blank:
.line_end:
        mov ax, 0A0Dh
        stosw
        inc byte [number]
        cmp byte [number], 60
        jbe .report
        mov cx, di
        sub cx, buffer
        mov dx, buffer
        mov bx, 1
        mov ah, 40h
        int 21h
        ; through the BIOS, a character at a time
        mov cx, 20
.bios_line:
        mov si, bios_line
.bios_char:
        lodsb
        test al, al
        jz .bios_next
        mov ah, 0Eh
        xor bx, bx
        int 10h
        jmp .bios_char
.bios_next:
        loop .bios_line
        mov dx, done
        mov ah, 9
        int 21h
        mov ax, 4C00h
        int 21h

; The text at SI, up to its 0, to DI.
copy:
        lodsb
        test al, al
        jz .done
        stosb
        jmp copy
.done:
        ret

same_line     db 'same line', 13, 10, '$'
report_text   db 'report ', 0
repeated_text db 'repeated row', 0
bios_line     db 'bios same', 13, 10, 0
done          db 'history done', 13, 10, '$'
number        db 0
buffer:
