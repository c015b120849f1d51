; VERNO2.EXE: shows CRTEZ.AUX.
%include "demo.inc"
program_name    db 'VERNO2: ', 0
drawing_file    db 'CRTEZ.AUX', 0
%include "show.inc"
image_end:
