# Cross-build for Windows x86-64 with Debian's mingw-w64 (the posix thread model, for
# std::thread and std::mutex). Everything links statically: the result needs no DLL beside it.
#
# VEXA_WINDOWS_PREFIX names the folder with the cross-built dependencies
# (scripts/build-windows-deps); it is searched before the compiler's own folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VEXA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEXA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEXA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VEXA_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VEXA_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VEXA_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

set(VEXA_WINDOWS_PREFIX "" CACHE PATH "Prefix of the cross-built dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEXA_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${VEXA_MINGW_TRIPLE})
if(VEXA_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${VEXA_WINDOWS_PREFIX})
  # pkg-config must see only the Windows libraries' files, never the build machine's.
  set(ENV{PKG_CONFIG_LIBDIR} ${VEXA_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: an import library found first would tie the program to a DLL.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# No libgcc, libstdc++ or winpthread DLL: all of them go into the executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test discovery and test runs start the Windows programs through wine.
find_program(VEXA_WINE wine)
if(VEXA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VEXA_WINE})
endif()
