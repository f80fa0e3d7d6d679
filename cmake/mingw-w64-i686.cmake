# Cross build for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686):
#   cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(WBR_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${WBR_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${WBR_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${WBR_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${WBR_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${WBR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE arithmetic, as in the 32-bit Linux build: x87 extended precision would
# round some date and width sums differently.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
# The C and C++ runtimes and the compiler's support library are linked in, so
# that the binaries import nothing but the system's own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
