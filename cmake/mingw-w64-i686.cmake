# 32-bit Windows (x86), for the 32-bit Windows 7 PCs still found in computer rooms.
set(QINTARA_MINGW_TRIPLE i686-w64-mingw32)
set(QINTARA_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
