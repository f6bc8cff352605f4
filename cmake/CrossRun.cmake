# A cross build leaves <build>/run: it starts one program of that build
# through the emulator, with the program's arguments and the current
# directory, so that cross-built programs can be run and compared by hand.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " QR_EMULATOR_COMMAND)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/run @ONLY
       CONTENT "#!/bin/sh\n# Runs a program of this cross build: run PROGRAM [ARGUMENTS...]\nexec @QR_EMULATOR_COMMAND@ \"$@\"\n")
  file(CHMOD ${PROJECT_BINARY_DIR}/run PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
else()
  set(QR_EMULATOR_COMMAND "")
endif()
