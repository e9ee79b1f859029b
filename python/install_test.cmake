# Installs the build BUILD_DIR into PREFIX (emptied first) and runs each of COMMANDS (comma-separated) with --help,
# found through PATH in PREFIX/BINDIR, from a folder outside the build: every command must say what it does and
# exit with status 0. Fails with a message naming the command otherwise.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}${err}")
endif()
set(work ${PREFIX}/elsewhere)
file(MAKE_DIRECTORY ${work})
string(REPLACE "," ";" commands "${COMMANDS}")
foreach(command IN LISTS commands)
  if(NOT EXISTS ${PREFIX}/${BINDIR}/${command})
    message(FATAL_ERROR "${command} was not installed into ${PREFIX}/${BINDIR}")
  endif()
  execute_process(
    COMMAND sh -c "PATH=\"$1:$PATH\"; command -v \"$2\" && exec \"$2\" --help" sh ${PREFIX}/${BINDIR} ${command}
    WORKING_DIRECTORY ${work} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}" "${PREFIX}/${BINDIR}/${command}\n" found)
  if(NOT status EQUAL 0 OR NOT found EQUAL 0 OR NOT out MATCHES "\n.*[Uu]sage")
    message(FATAL_ERROR "${command} --help from ${PREFIX}/${BINDIR}: status ${status}\n${out}${err}")
  endif()
  message(STATUS "${command} --help: status 0, from ${PREFIX}/${BINDIR}")
endforeach()
