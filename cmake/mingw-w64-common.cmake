# Cross-compiles the Windows executable with MinGW-w64 (posix threads flavour,
# which has std::mutex and std::thread in GCC 12) for the target triple set by
# the including toolchain file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QINTARA_MINGW_PROCESSOR})
set(CMAKE_C_COMPILER ${QINTARA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QINTARA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QINTARA_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QINTARA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)
