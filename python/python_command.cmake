# Writes TARGET from the Python script SCRIPT with PYTHON in its first line, executable (cmake -P, at build time).
# With PACKAGE_DIR (a path relative to the folder TARGET is installed in), the script is the one to install: a
# line after its docstring puts that folder, which holds the package tcfreq_tools, first on Python's search path.
file(READ ${SCRIPT} text)
string(REGEX REPLACE "^#![^\n]*\n" "" body "${text}")
if(DEFINED PACKAGE_DIR)
  set(prelude "import os as _os, sys as _sys  # the package tcfreq_tools, installed in ${PACKAGE_DIR} from here\n")
  string(APPEND prelude
    "_sys.path.insert(0, _os.path.join(_os.path.dirname(_os.path.realpath(__file__)), \"${PACKAGE_DIR}\"))\n")
  set(quotes "\"\"\"")
  set(split 0)
  string(FIND "${body}" "${quotes}" open)
  if(open EQUAL 0)
    # After the line that closes the docstring, so that it stays the module's docstring.
    string(SUBSTRING "${body}" 3 -1 rest)
    string(FIND "${rest}" "${quotes}" close)
    if(close GREATER_EQUAL 0)
      math(EXPR after "${close} + 6")
      string(SUBSTRING "${body}" ${after} -1 tail)
      string(FIND "${tail}" "\n" newline)
      if(newline GREATER_EQUAL 0)
        math(EXPR split "${after} + ${newline} + 1")
      endif()
    endif()
  endif()
  string(SUBSTRING "${body}" 0 ${split} head)
  string(SUBSTRING "${body}" ${split} -1 tail)
  set(body "${head}${prelude}${tail}")
endif()
file(WRITE ${TARGET} "#!${PYTHON}\n${body}")
file(CHMOD ${TARGET} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
