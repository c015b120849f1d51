; A DOS program for the console link's tests: says so, then loops for ever without a
; DOS call, so that only the link's Ctrl-C from the timer can end it.
        org 100h
        mov dx, text
        mov ah, 9
        int 21h
.spin:
        jmp .spin
text    db 'spinning; Ctrl-C ends me', 13, 10, '$'
