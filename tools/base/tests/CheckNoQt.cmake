# Fails when the program BINARY loads a Qt library: lists what the dynamic loader would load
# (ldd, so libraries pulled in by other libraries count too) and looks for libQt.
if(NOT BINARY)
  message(FATAL_ERROR "BINARY not set")
endif()
execute_process(COMMAND ldd "${BINARY}" OUTPUT_VARIABLE libs RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd failed on ${BINARY}")
endif()
string(REGEX MATCHALL "libQt[^ \t\n]*" qt "${libs}")
if(qt)
  message(FATAL_ERROR "${BINARY} loads Qt: ${qt}")
endif()
message(STATUS "No Qt library in ${BINARY}")
