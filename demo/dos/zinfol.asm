; ZINFOL.EXE, the last program of the computation cycle, which repeats while it leaves
; LOSE.AUX. The first pass only sets up starting weights in TEZINE.AUX and asks for one
; more pass; the next writes the results, REZUL.AUX and PRODAT.AUX.
%include "demo.inc"

main:
        mov dx, weights_file
        call exists
        jnc .second_pass
        mov dx, weights_file
        mov si, weights_text
        call write_text_file
        mov dx, lose_file
        call create_file
        jc .first_said
        call close_file
.first_said:
        mov si, first_text
        jmp say_text
.second_pass:
        mov dx, results_file
        mov si, results_text
        call write_text_file
        mov dx, product_file
        mov si, product_text
        call write_text_file
        mov si, second_text
        jmp say_text

program_name    db 'ZINFOL: ', 0
weights_file    db 'TEZINE.AUX', 0
weights_text    db '1.0', 13, 10, 0
lose_file       db 'LOSE.AUX', 0
results_file    db 'REZUL.AUX', 0
results_text    db 'converged after 2 passes', 13, 10, 0
product_file    db 'PRODAT.AUX', 0
product_text    db '1', 13, 10, 0
first_text      db 'pass 1: starting weights in TEZINE.AUX, not converged - LOSE.AUX left, one more pass', 0
second_text     db 'pass 2: converged; REZUL.AUX and PRODAT.AUX written', 0
image_end:
