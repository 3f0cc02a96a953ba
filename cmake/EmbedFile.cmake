# Writes the bytes of IN as a C++ array into OUT (run by swivlet_embed at build time).
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}
  "// Generated from ${NAME}: do not edit.\n#include \"${HEADER}\"\n\n"
  "namespace ${NAMESPACE} {\nnamespace {\nconstexpr std::uint8_t data[${size}] = {\n${bytes}};\n}  // namespace\n"
  "std::span<const std::uint8_t> ${NAME}() { return data; }\n}  // namespace ${NAMESPACE}\n")
