# Sourced by scripts/windows: the recipe of the libraries picmove's Windows build links, each
# cross-built from its Debian source package (patches applied) into one prefix. This file and
# cmake/mingw-w64.cmake make the key of the cached prefix: a change here rebuilds it.

# The Debian source packages (build_windows_prefix builds libcurl after OpenSSL). zlib is
# Debian's own MinGW build (libz-mingw-w64-dev), as iconv is none: Windows' code pages stand in.
windows_source_packages=(openssl curl pcre2 sqlite3 libmicrohttpd googletest cpp-httplib)

mingw=x86_64-w64-mingw32

# Each build_NAME SOURCE PREFIX JOBS builds the unpacked source folder into PREFIX; scripts/windows
# sends its output to a log and times it.

build_openssl() {
    local src=$1 prefix=$2 jobs=$3
    # CC is prefixed with the cross prefix: the posix thread model, as every other library here.
    (cd "$src" && ./Configure mingw64 --cross-compile-prefix=$mingw- CC=gcc-posix no-shared \
        no-tests --prefix="$prefix" --libdir=lib &&
        make -j "$jobs" build_libs && make install_dev)
}

# HTTP and HTTPS are all picmove asks of libcurl; the rest of its protocols stay out, and with
# them LDAP's Windows DLL. Unicode: the file names picmove hands libcurl are UTF-8.
build_curl() {
    local src=$1 prefix=$2 jobs=$3
    cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" \
        -DPICMOVE_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF \
        -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON -DENABLE_UNICODE=ON \
        -DCURL_USE_OPENSSL=ON -DCURL_ZLIB=ON -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF \
        -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none &&
        cmake --build "$src/build" -j "$jobs" && cmake --install "$src/build"
}

# With its JIT, as Debian's. Autotools, not CMake: only its configure writes the static define
# into libpcre2-8.pc, without which the header asks for the DLL's symbols. The libraries alone:
# one of its test programs does not link statically.
build_pcre2() {
    local src=$1 prefix=$2 jobs=$3
    (cd "$src" && ./configure --host=$mingw CC=$mingw-gcc-posix --prefix="$prefix" \
        --disable-shared --enable-static --enable-jit &&
        make -j "$jobs" libpcre2-8.la libpcre2-posix.la &&
        make install-libLTLIBRARIES install-includeHEADERS install-nodist_includeHEADERS \
            install-pkgconfigDATA)
}

# SQLite's own cross configure trips on a tool it builds for the build machine: the amalgamation
# is made natively, then compiled alone, with Debian's flags.
build_sqlite3() {
    local src=$1 prefix=$2 jobs=$3
    (cd "$src" && ./configure --disable-tcl && make -j "$jobs" sqlite3.c) || return 1
    local flags
    flags=(-O2 -fno-strict-aliasing -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA
        -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1
        -DSQLITE_SOUNDEX=1 -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1
        -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ALLOW_ROWID_IN_VIEW
        -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_ENABLE_LOAD_EXTENSION
        -DSQLITE_ENABLE_JSON1 -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_THREADSAFE=1
        -DSQLITE_ENABLE_FTS3_TOKENIZER=1 -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25
        -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION -DSQLITE_ENABLE_STMTVTAB
        -DSQLITE_MAX_VARIABLE_NUMBER=250000)
    mkdir -p "$prefix/include" "$prefix/lib" &&
        $mingw-gcc-posix "${flags[@]}" -c "$src/sqlite3.c" -o "$src/sqlite3.o" &&
        $mingw-ar rcs "$prefix/lib/libsqlite3.a" "$src/sqlite3.o" &&
        cp "$src/sqlite3.h" "$src/sqlite3ext.h" "$prefix/include/"
}

# picmove-service serves plain HTTP on the loopback: no TLS of its own.
build_libmicrohttpd() {
    local src=$1 prefix=$2 jobs=$3
    (cd "$src" && ./configure --host=$mingw CC=$mingw-gcc-posix --prefix="$prefix" \
        --disable-shared --enable-static --disable-doc --disable-examples --disable-curl \
        --disable-https --disable-nls && make -j "$jobs" && make install) || return 1
    # Its configure links Winsock but leaves it out of the pkg-config file.
    sed -i 's/^Libs.private:.*/& -lws2_32/' "$prefix/lib/pkgconfig/libmicrohttpd.pc"
}

build_googletest() {
    local src=$1 prefix=$2 jobs=$3
    cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" \
        -DPICMOVE_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON &&
        cmake --build "$src/build" -j "$jobs" && cmake --install "$src/build"
}

# The tests' servers: the header alone, with TLS and gzip as on Linux.
build_cpp-httplib() {
    local src=$1 prefix=$2
    mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" &&
        cp "$src/httplib.h" "$prefix/include/" &&
        cat >"$prefix/lib/pkgconfig/cpp-httplib.pc" <<EOF
prefix=$prefix
includedir=\${prefix}/include

Name: cpp-httplib
Description: A C++ HTTP/HTTPS server and client library, as a header
Version: $(sed -n 's/^#define CPPHTTPLIB_VERSION "\(.*\)"/\1/p' "$src/httplib.h")
Requires: openssl zlib
Libs: -lws2_32 -lcrypt32
Cflags: -I\${includedir} -DCPPHTTPLIB_OPENSSL_SUPPORT -DCPPHTTPLIB_ZLIB_SUPPORT
EOF
}

# Unpacks PACKAGE from its .dsc (windows_dsc: package → file in SOURCES) in WORK and builds it
# into PARTIAL, its output in WORK/PACKAGE.log.
build_windows_package() {
    local package=$1 sources=$2 work=$3 partial=$4 jobs=$5
    local started=$SECONDS log=$work/$package.log
    if ! dpkg-source -x "$sources/${windows_dsc[$package]}" "$work/$package" >"$log" 2>&1 ||
        ! "build_$package" "$work/$package" "$partial" "$jobs" >>"$log" 2>&1; then
        tail -n 30 "$log" >&2
        echo "scripts/windows: building $package failed; its whole log: $log" >&2
        return 1
    fi
    mkdir -p "$partial/share/licenses/$package"
    cp "$work/$package/debian/copyright" "$partial/share/licenses/$package/"
    echo "scripts/windows: $package took $((SECONDS - started)) s"
}

# Builds the libraries of windows_source_packages into PREFIX. They are built in PREFIX.partial
# and renamed only when every one is in, so that a failed or killed build never leaves a folder
# that looks complete; the next run starts it again from the beginning.
build_windows_prefix() {
    local prefix=$1 sources=$2 jobs=$3
    local partial=$prefix.partial work=$prefix.work
    rm -rf "$partial" "$work"
    mkdir -p "$partial" "$work"
    # libcurl needs OpenSSL; the others need nothing of each other and build at the same time,
    # since much of each build is a configure step that keeps one core busy.
    local builds=() package
    (build_windows_package openssl "$sources" "$work" "$partial" "$jobs" &&
        build_windows_package curl "$sources" "$work" "$partial" "$jobs") &
    builds+=($!)
    for package in "${windows_source_packages[@]}"; do
        if [ "$package" != openssl ] && [ "$package" != curl ]; then
            build_windows_package "$package" "$sources" "$work" "$partial" "$jobs" &
            builds+=($!)
        fi
    done
    local failed=0 build
    for build in "${builds[@]}"; do
        wait "$build" || failed=1
    done
    [ $failed -eq 0 ] || return 1
    # The libraries' notices, for the programs that link them: zlib's and MinGW's runtime too.
    mkdir -p "$partial/share/licenses/zlib" "$partial/share/licenses/mingw-w64"
    cp /usr/share/doc/libz-mingw-w64-dev/copyright "$partial/share/licenses/zlib/"
    cp /usr/share/doc/mingw-w64-common/copyright "$partial/share/licenses/mingw-w64/"
    # pkg-config files, CMake package files and libtool's name the folder they were installed
    # into; they must name the one they will be found in.
    grep -rlIZ -F "$partial" "$partial" | xargs -0 -r sed -i "s|$partial|$prefix|g"
    mv "$partial" "$prefix"
    rm -rf "$work"
}
