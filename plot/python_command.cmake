# Writes TARGET from the Python script SCRIPT with PYTHON in its first line, executable (cmake -P, at build time).
file(READ ${SCRIPT} text)
string(REGEX REPLACE "^#![^\n]*" "#!${PYTHON}" text "${text}")
file(WRITE ${TARGET} "${text}")
file(CHMOD ${TARGET} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
