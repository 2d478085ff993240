# Cross-builds the Windows layer with MinGW-w64 on Linux; its programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVANI_MINGW_TRIPLE x86_64-w64-mingw32)
# The -posix compilers carry std::thread and friends; the -win32 ones do not.
set(CMAKE_C_COMPILER ${KORVANI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVANI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVANI_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVANI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe each: no MinGW runtime DLLs to find under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(KORVANI_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVANI_WINE})
