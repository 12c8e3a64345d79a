# Cross compiling for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which the
# C++ standard library's threads need). Used by scripts/windows for the Windows Qt and for this
# project; the libraries built for Windows are found under SPEDIZ_WINDOWS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 $ENV{SPEDIZ_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Qt's configuration packages of the host tools live in the Linux tree (QT_HOST_PATH).
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
