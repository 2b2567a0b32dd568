# Turns one data file into a C++ byte array, so the program carries its own data:
#   cmake -DINPUT=file -DOUTPUT=file.inc -DNAME=kSymbol -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],))" "\\1\n  " bytes "${bytes}")
get_filename_component(source_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Generated from data/${source_name} at build time; edit that file instead.\n"
  "inline constexpr unsigned char ${NAME}[] = {\n  ${bytes}};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
