; VERNO3.EXE: shows CRTEZB.AUX.
%include "demo.inc"
program_name    db 'VERNO3: ', 0
drawing_file    db 'CRTEZB.AUX', 0
%include "show.inc"
image_end:
