# Every target links picmove_build_flags: warnings, definitions and sanitizer flags live here.
add_library(picmove_build_flags INTERFACE)
target_compile_options(picmove_build_flags INTERFACE -Wall -Wextra -Wpedantic -Wold-style-cast
    -Wcast-qual -Wnon-virtual-dtor -Woverloaded-virtual -Wshadow)
# A pointer cast to a type of stricter alignment is a fault on some processors, whatever this one
# lets pass: gcc says so only with =strict.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(picmove_build_flags INTERFACE -Wcast-align=strict)
else()
    target_compile_options(picmove_build_flags INTERFACE -Wcast-align)
endif()
# Every text shown to a seller is Chinese: a QString made from bytes must say which encoding, and
# bytes never turn into a C string or a narrower number behind the code's back.
target_compile_definitions(picmove_build_flags INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_USE_QSTRINGBUILDER)
# The core libraries and programs count bytes of packages, pictures and answers: they say each
# narrowing of a size, an offset or a count (CMakeLists.txt names them).
# Clang's -Wconversion would also take in the sign changes of every byte read as unsigned char,
# which gcc's leaves out; both compilers warn alike without them.
set(PICMOVE_CONVERSION_WARNINGS -Wconversion -Wno-sign-conversion)
# The version the window shows and --version answers is the project's, set above and nowhere else.
target_compile_definitions(picmove_build_flags INTERFACE PICMOVE_VERSION="${PROJECT_VERSION}")
option(PICMOVE_WERROR "Treat warnings in our own targets as errors" OFF)
if(PICMOVE_WERROR)
    target_compile_options(picmove_build_flags INTERFACE -Werror)
endif()
if(PICMOVE_SANITIZE)
    target_compile_options(picmove_build_flags INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(picmove_build_flags INTERFACE -fsanitize=address,undefined)
endif()
if(PICMOVE_FUZZ)
    # Coverage for libFuzzer in every library; only the fuzz targets link libFuzzer's main.
    target_compile_options(picmove_build_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined
        -fno-omit-frame-pointer -fno-sanitize-recover=undefined
        -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/coverage_ignore.txt)
    target_link_options(picmove_build_flags INTERFACE -fsanitize=address,undefined)
endif()

