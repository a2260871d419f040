# Cross-builds for 64-bit Windows with Debian's MinGW-w64 and runs what it built under Wine.
# scripts/windows builds the libraries with it and then picmove; PICMOVE_WINDOWS_PREFIX names the
# folder those libraries were installed into.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: std::thread, std::jthread and std::mutex need it (the win32 one has
# none of them in gcc 12).
set(PICMOVE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PICMOVE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PICMOVE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PICMOVE_MINGW_TRIPLE}-windres)

set(PICMOVE_WINDOWS_PREFIX "" CACHE PATH "Folder of the cross-built libraries")
# try_compile projects read this file again and see only what is named here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PICMOVE_WINDOWS_PREFIX)

# Headers and libraries come from the MinGW sysroot and the prefix alone, never from the build
# machine's /usr/include or /usr/lib; programs (pkg-config, perl) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${PICMOVE_MINGW_TRIPLE} ${PICMOVE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR}
    "${PICMOVE_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${PICMOVE_MINGW_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# One program file, no DLL beside it: the MinGW runtime, libstdc++, winpthreads and every
# library are linked in. The libraries' pkg-config files then name what they need in turn.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(PKG_CONFIG_ARGN --static)
set(OPENSSL_USE_STATIC_LIBS ON)
# Debian's zlib for MinGW comes with a DLL import library too, which would be found first.
set(ZLIB_USE_STATIC_LIBS ON)

# CTest and gtest_discover_tests run the programs under Wine, in a Wine prefix of the build folder
# so that nothing of the user's own Windows programs is touched or seen. Wine's installers of Mono
# and Gecko are not wanted: no test uses .NET or the Internet Explorer engine.
set(PICMOVE_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "Wine prefix the tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${PICMOVE_WINEPREFIX} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= /usr/lib/wine/wine64)
