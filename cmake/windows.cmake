# What the Windows build (cmake/mingw-w64.cmake, made by scripts/windows) needs beyond the Linux
# one: the core, picmove-cli, picmove-service and their tests.

# The benchmarks measure the Linux programs (their memory from /proc, ripgrep beside them).
set(PICMOVE_BENCH OFF)

# The programs lie at the top of the folder a seller unpacks.
set(CMAKE_INSTALL_BINDIR .)
