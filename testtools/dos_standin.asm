; dos_standin: a real DOS program that stands in for every sibling program in the
; tests that run the package through the DOS emulator, as testtools/standin does for
; host programs. It is copied under the sibling programs' names (MELDOR.EXE, ...) and
; takes its own name from the path DOS keeps behind its environment.
;
; Every call first appends one line to standin.log in the current directory (drive C:,
; the working directory): its name, then its command tail byte for byte, then CR LF
; ("MELDOR.EXE 01 "). It then carries out the lines of standin.scn that name it, in
; the host stand-in's format, for the lines whose call field is "*" (it keeps no count
; of its calls, so a line for the n-th call is passed over):
;
;     <PROGRAM> * touch FILE        create FILE empty when it is absent
;     <PROGRAM> * remove FILE       delete FILE; nothing happens when it is absent
;     <PROGRAM> * write FILE TEXT   FILE holds exactly TEXT and CR LF
;     <PROGRAM> * append FILE TEXT  add TEXT and CR LF at the end of FILE
;     <PROGRAM> * copy SRC DST      copy SRC to DST, replacing DST
;     <PROGRAM> * print TEXT        write TEXT and CR LF to standard output
;     <PROGRAM> * found FILE TEXT   the same, only when DOS finds FILE (find first), as
;                                   IF EXIST looks for it
;     <PROGRAM> * hang              never end (for the tests of Ctrl-C)
;
; Then it ends with exit code 0. Assembled with `nasm -f bin` as a .COM image, or with
; -DMZ as an .EXE with the "MZ" header whose code segment is its PSP, so that the
; same code serves both.

        cpu 8086
%ifdef MZ
        section header start=0 vstart=0
        db 'MZ'
        dw (file_end - start + 32) % 512      ; bytes in the last page
        dw (file_end - start + 32 + 511) / 512  ; pages
        dw 0                    ; relocations
        dw 2                    ; header paragraphs
        dw 1000h                ; at least 64 KiB behind the image
        dw 0FFFFh
        dw 0FFF0h               ; SS: the PSP
        dw 0FFFEh               ; SP
        dw 0                    ; checksum
        dw 100h                 ; IP
        dw 0FFF0h               ; CS: the PSP, so the code runs at offset 100h as a .COM
        dw 1Ch                  ; relocation table (none)
        dw 0
        dw 0
        section code follows=header vstart=100h
%else
        org 100h
%endif

start:
        push cs
        pop ds
        push cs
        pop es

        ; The program's own path stands behind the environment's last string, its
        ; double NUL and a count: "C:\MELDOR.EXE".
        push ds
        mov ds, [cs:2Ch]
        xor si, si
find_end:
        cmp word [si], 0
        je found_end
        inc si
        jmp find_end
found_end:
        add si, 4
        mov di, own_path
        mov word [cs:name_start], own_path
copy_path:
        lodsb
        stosb
        cmp al, '\'
        jne copy_next
        mov [cs:name_start], di
copy_next:
        test al, al
        jnz copy_path
        pop ds
        dec di
        mov [name_end], di

        ; The log line: name, tail, CR LF.
        mov dx, log_name
        call open_for_append
        jc read_scenario
        mov bx, ax
        mov dx, [name_start]
        mov cx, [name_end]
        sub cx, dx
        mov ah, 40h
        int 21h
        mov dx, 81h
        mov cl, [80h]
        xor ch, ch
        mov ah, 40h
        int 21h
        mov dx, crlf
        mov cx, 2
        mov ah, 40h
        int 21h
        mov ah, 3Eh
        int 21h

read_scenario:
        mov dx, scenario_name
        mov ax, 3D00h
        int 21h
        jc finish
        mov bx, ax
        mov dx, buffer
        mov cx, buffer_size
        mov ah, 3Fh
        int 21h
        jc finish
        add ax, buffer
        mov [buffer_end], ax
        mov ah, 3Eh
        int 21h

        mov si, buffer
next_line:
        cmp si, [buffer_end]
        jae finish
        mov di, si
find_line_end:
        cmp di, [buffer_end]
        jae line_found
        cmp byte [di], 10
        je line_found
        inc di
        jmp find_line_end
line_found:
        mov [line_end], di
        cmp di, si
        je no_cr
        cmp byte [di - 1], 13
        jne no_cr
        dec di
no_cr:
        mov [text_end], di
        call do_line
        mov si, [line_end]
        inc si
        jmp next_line

finish:
        mov ax, 4C00h
        int 21h

; One scenario line, from SI to [text_end].
do_line:
        call next_field
        jcxz line_done
        mov di, [name_start]
        call equals_word
        jne line_done
        call next_field
        cmp cx, 1
        jne line_done
        cmp byte [bx], '*'
        jne line_done
        call next_field
        mov di, verb_touch
        call equals_word
        je do_touch
        mov di, verb_remove
        call equals_word
        je do_remove
        mov di, verb_write
        call equals_word
        je do_write
        mov di, verb_append
        call equals_word
        je do_append
        mov di, verb_copy
        call equals_word
        je do_copy
        mov di, verb_print
        call equals_word
        je do_print
        mov di, verb_found
        call equals_word
        je do_found
        mov di, verb_hang
        call equals_word
        je do_hang
line_done:
        ret

do_touch:
        call file_field
        mov ax, 3D00h
        int 21h
        jnc close_it
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc line_done
close_it:
        mov bx, ax
        mov ah, 3Eh
        int 21h
        ret

do_remove:
        call file_field
        mov ah, 41h
        int 21h
        ret

do_write:
        call file_field
        mov ah, 41h
        int 21h
        jmp append_to
do_append:
        call file_field
append_to:
        call open_for_append
        jc line_done
        mov bx, ax
        call write_text
        mov ah, 3Eh
        int 21h
        ret

do_copy:
        call file_field
        mov ax, 3D00h
        int 21h
        jc copy_done
        mov [source], ax
        call file_field
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc copy_close
        mov [target], ax
copy_more:
        mov bx, [source]
        mov dx, copy_buffer
        mov cx, 4096
        mov ah, 3Fh
        int 21h
        jc copy_end
        test ax, ax
        jz copy_end
        mov cx, ax
        mov bx, [target]
        mov ah, 40h
        int 21h
        jmp copy_more
copy_end:
        mov bx, [target]
        mov ah, 3Eh
        int 21h
copy_close:
        mov bx, [source]
        mov ah, 3Eh
        int 21h
copy_done:
        ret

do_found:
        call file_field
        xor cx, cx
        mov ah, 4Eh
        int 21h
        jc found_none
do_print:
        mov bx, 1
        jmp write_text
found_none:
        ret

do_hang:
        jmp do_hang

; The next blank- or tab-separated field from SI: BX its start, CX its length; SI
; stops behind it.
next_field:
        cmp si, [text_end]
        jae field_start
        cmp byte [si], ' '
        je skip_one
        cmp byte [si], 9
        jne field_start
skip_one:
        inc si
        jmp next_field
field_start:
        mov bx, si
field_more:
        cmp si, [text_end]
        jae field_done
        cmp byte [si], ' '
        je field_done
        cmp byte [si], 9
        je field_done
        inc si
        jmp field_more
field_done:
        mov cx, si
        sub cx, bx
        ret

; The next field as an ASCIIZ file name at DX.
file_field:
        call next_field
        push si
        mov si, bx
        mov di, file_name
        rep movsb
        mov byte [di], 0
        pop si
        mov dx, file_name
        ret

; Writes the rest of the line after one separator, then CR LF, to handle BX.
write_text:
        mov dx, si
        cmp dx, [text_end]
        jae text_start
        inc dx
text_start:
        mov cx, [text_end]
        sub cx, dx
        mov ah, 40h
        int 21h
        mov dx, crlf
        mov cx, 2
        mov ah, 40h
        int 21h
        ret

; ZF set when the CX bytes at BX equal the ASCIIZ word at DI, in any case.
equals_word:
        push si
        push cx
        push di
        mov si, bx
compare_next:
        jcxz compare_end
        mov al, [si]
        call upper
        mov ah, al
        mov al, [di]
        call upper
        cmp al, ah
        jne compare_done
        inc si
        inc di
        dec cx
        jmp compare_next
compare_end:
        cmp byte [di], 0
compare_done:
        pop di
        pop cx
        pop si
        ret

upper:
        cmp al, 'a'
        jb upper_done
        cmp al, 'z'
        ja upper_done
        sub al, 20h
upper_done:
        ret

; Opens the file named at DX for writing at its end, creating it when absent: AX the
; handle, CF set on failure.
open_for_append:
        mov ax, 3D01h
        int 21h
        jnc at_end
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc append_done
at_end:
        push ax
        mov bx, ax
        xor cx, cx
        xor dx, dx
        mov ax, 4202h
        int 21h
        pop ax
        clc
append_done:
        ret

log_name        db 'STANDIN.LOG', 0
scenario_name   db 'STANDIN.SCN', 0
crlf            db 13, 10
verb_touch      db 'touch', 0
verb_remove     db 'remove', 0
verb_write      db 'write', 0
verb_append     db 'append', 0
verb_copy       db 'copy', 0
verb_print      db 'print', 0
verb_found      db 'found', 0
verb_hang       db 'hang', 0
file_end:

; Behind the image.
name_start      equ file_end
name_end        equ name_start + 2
buffer_end      equ name_end + 2
line_end        equ buffer_end + 2
text_end        equ line_end + 2
source          equ text_end + 2
target          equ source + 2
own_path        equ target + 2
file_name       equ own_path + 128
buffer          equ file_name + 128
buffer_size     equ 8192
copy_buffer     equ buffer + buffer_size
