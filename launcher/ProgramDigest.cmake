# Writes the SHA-256 of the program a launcher is built with into a source file:
#   cmake -DPROGRAM=<file> -DOUTPUT=<source> -P ProgramDigest.cmake
# The source is rewritten only when the digest changed.
file(SHA256 "${PROGRAM}" digest)
set(text "// Generated at build time: SHA-256 of the program built with this launcher.\nnamespace tw::launcher {\nextern const char kProgramDigest[] = \"${digest}\";\n}  // namespace tw::launcher\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
