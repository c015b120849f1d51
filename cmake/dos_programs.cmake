# The DOS-side programs: small real-mode programs in nasm's syntax, assembled to flat
# binaries (nasm -f bin). The driver itself needs none of them (the two the bridge
# carries are committed as headers, dosbox/*_image.h, made by scripts/dos-images.sh),
# so nasm is looked for once, here, and a build without it says what it leaves out:
# the DOS stand-ins of the tests, the DOS demo, the check of the committed images. The
# tests that need a DOS program are built all the same and skip, naming nasm.
find_program(KORVANEL_NASM nasm)
if(NOT KORVANEL_NASM)
  message(STATUS "nasm not found: the DOS programs are not assembled; the tests that run them "
                 "(or compare dosbox/*_image.h with their sources) skip, and the DOS demo is left out")
endif()

# korvanel_dos_program(<variable> <output> <source> [MZ] [DEFINES <name>...]
#                      [INCLUDES <folder>...] [DEPENDS <file>...] COMMENT <text>):
# assembles <source> (a .asm file; relative to the calling folder's source folder) into
# <output> (relative to its build folder), and sets <variable> in the caller's scope to
# the output's full path, or to nothing when there is no nasm. MZ assembles the program
# as an MZ executable (the source's own %ifdef MZ header) instead of a .COM memory image;
# DEFINES are further nasm -D names; INCLUDES are the folders %include looks in (the
# source's own folder always). The files a program includes are found by nasm itself
# (a dependency file), so that changing one assembles again what includes it; DEPENDS
# names those the build makes, which must be there before the first assembly.
function(korvanel_dos_program variable output source)
  cmake_parse_arguments(PARSE_ARGV 3 arg "MZ" "COMMENT" "DEFINES;INCLUDES;DEPENDS")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_COMMENT)
    message(FATAL_ERROR "korvanel_dos_program(${variable} ${output} ${source} [MZ] [DEFINES ...] "
                        "[INCLUDES ...] [DEPENDS ...] COMMENT <text>): ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT KORVANEL_NASM)
    set(${variable} "" PARENT_SCOPE)
    return()
  endif()
  get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(output ${output} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  get_filename_component(source_folder ${source} DIRECTORY)
  get_filename_component(output_folder ${output} DIRECTORY)
  set(options)
  if(arg_MZ)
    list(APPEND options -DMZ)
  endif()
  foreach(define IN LISTS arg_DEFINES)
    list(APPEND options -D${define})
  endforeach()
  # nasm joins an include folder and a file name as they are: the folder needs its "/".
  foreach(folder IN ITEMS ${source_folder} ${arg_INCLUDES})
    get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND options -I ${folder}/)
  endforeach()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_folder}
    # The dependencies by a run of their own: nasm 2.16's -MD, in the same run as the
    # assembly, leaves the included files out.
    COMMAND ${KORVANEL_NASM} -f bin ${options} -M -MF ${output}.d -MT ${output} ${source}
    COMMAND ${KORVANEL_NASM} -f bin ${options} -o ${output} ${source}
    DEPENDS ${source} ${arg_DEPENDS}
    DEPFILE ${output}.d
    COMMENT "Assembling ${arg_COMMENT}"
    VERBATIM)
  set(${variable} ${output} PARENT_SCOPE)
endfunction()
