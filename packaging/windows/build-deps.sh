#!/bin/sh
# Builds what the Windows program needs from Debian's own sources, once:
# Qt 6.4.2 (only the modules the program uses) and libjpeg-turbo, cross-compiled
# for x86_64-w64-mingw32 into a cache folder outside the tree, then reused.
# Each dependency has a stamp file that names how it was built; a changed recipe
# builds it again. Prints nothing but progress; the build logs stay in the cache.
set -e
here=$(cd "$(dirname "$0")" && pwd)
cache=${LORVENA_WINDOWS_CACHE:-$HOME/.cache/lorvena-windows}
jobs=${LORVENA_WINDOWS_JOBS:-$(nproc 2>/dev/null || echo 2)}
qt_version=6.4.2+dfsg-10
toolchain=$here/mingw-w64-x86_64.cmake
mkdir -p "$cache/logs" "$cache/src"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# The cross compiler, Wine to run the tests, NSIS for the installer; dpkg-dev
# unpacks source packages, tcl makes SQLite's amalgamation, nasm builds
# libjpeg-turbo's SIMD code, the host Qt gives moc, rcc and uic.
packages="g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 wine64 nsis ninja-build cmake
    dpkg-dev patch tcl nasm xz-utils qt6-base-dev qt6-base-dev-tools qt6-translations-l10n"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "installing:$missing (log: $cache/logs/apt-install.log)"
    { as_root apt-get update && as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y \
        --no-install-recommends $missing; } >"$cache/logs/apt-install.log" 2>&1 ||
        { tail -n 30 "$cache/logs/apt-install.log" >&2; exit 1; }
fi

stamp_ok() { # name, recipe: is the dependency built with this recipe?
    [ -f "$cache/stamps/$1" ] && [ "$(cat "$cache/stamps/$1")" = "$2" ]
}
stamp_set() { mkdir -p "$cache/stamps" && printf '%s' "$2" >"$cache/stamps/$1"; }

# Source packages come through an apt configuration of our own: a deb-src entry
# made from the machine's Debian entries (same archive, suites and keyring),
# with lists and downloads under the cache. The machine's apt setup is untouched.
apt_src() {
    aptdir=$cache/apt
    mkdir -p "$aptdir/sources.list.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
    set -- -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$aptdir/sources.list.d" \
        -o Dir::State::Lists="$aptdir/lists" -o Dir::Cache="$aptdir/cache" -o APT::Sandbox::User=root
    if [ ! -s "$aptdir/sources.list.d/debian-src.sources" ]; then
        {
            # deb822 stanzas of Debian's archive (Suites of the bookworm family)
            for f in /etc/apt/sources.list.d/*.sources; do
                [ -f "$f" ] || continue
                awk 'BEGIN { RS = ""; FS = "\n" }
                    /(^|\n)Suites:[^\n]*bookworm/ && /(^|\n)Types:[^\n]*deb/ {
                        for (i = 1; i <= NF; i++) {
                            if ($i ~ /^#/) continue
                            if ($i ~ /^Types:/) print "Types: deb-src"; else print $i
                        }
                        print ""
                    }' "$f"
            done
            # one-line entries
            for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
                [ -f "$f" ] || continue
                awk '$1 == "deb" { sub(/^deb /, "deb-src "); if ($0 ~ / bookworm/) print }' "$f"
            done
        } >"$aptdir/debian-src.tmp"
        if grep -q '^deb-src ' "$aptdir/debian-src.tmp"; then
            grep '^deb-src ' "$aptdir/debian-src.tmp" >"$aptdir/sources.list.d/debian-src.list"
            grep -v '^deb-src ' "$aptdir/debian-src.tmp" >"$aptdir/sources.list.d/debian-src.sources" || true
            [ -s "$aptdir/sources.list.d/debian-src.sources" ] || echo "# one-line entries only" >"$aptdir/sources.list.d/debian-src.sources"
        else
            mv "$aptdir/debian-src.tmp" "$aptdir/sources.list.d/debian-src.sources"
        fi
        rm -f "$aptdir/debian-src.tmp"
        grep -q . "$aptdir/sources.list.d/debian-src.sources" ||
            { echo "no Debian entry found in the machine's apt sources" >&2; exit 1; }
        apt-get "$@" update >"$cache/logs/apt-update.log" 2>&1 ||
            { cat "$cache/logs/apt-update.log" >&2; exit 1; }
    fi
    apt_options="$*"
}

fetch_source() { # package[=version], directory glob: unpacked source dir on stdout
    if ! ls -d "$cache/src"/$2 >/dev/null 2>&1; then
        apt_src
        # shellcheck disable=SC2086
        (cd "$cache/src" && apt-get $apt_options source "$1" >"$cache/logs/source-${1%%=*}.log" 2>&1) ||
            { cat "$cache/logs/source-${1%%=*}.log" >&2; exit 1; }
    fi
    ls -d "$cache/src"/$2 | head -n 1
}

# libjpeg-turbo: the JPEG decoder the program links against (the libjpeg 6.2 API, as on Linux).
jpeg_recipe="libjpeg-turbo shared, jpeg62 API, $(basename "$toolchain") 1"
if ! stamp_ok jpeg "$jpeg_recipe"; then
    echo "building libjpeg-turbo for Windows (log: $cache/logs/jpeg.log)"
    src=$(fetch_source libjpeg-turbo 'libjpeg-turbo-*/')
    rm -rf "$cache/build/jpeg" "$cache/jpeg"
    {
        cmake -S "$src" -B "$cache/build/jpeg" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$cache/jpeg" \
            -DENABLE_SHARED=ON -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF &&
            nice -n 19 cmake --build "$cache/build/jpeg" -j "$jobs" &&
            cmake --install "$cache/build/jpeg"
    } >"$cache/logs/jpeg.log" 2>&1 || { tail -n 30 "$cache/logs/jpeg.log" >&2; exit 1; }
    stamp_set jpeg "$jpeg_recipe"
fi

# Qt: only Core, Gui, Widgets, Network, Sql (SQLite), PrintSupport and Test.
qt_configure="-release -shared -xplatform win32-g++ -qt-host-path /usr -nomake examples -nomake tests
    -no-pkg-config -no-icu -no-opengl -no-feature-vulkan -no-dbus -schannel -no-openssl -qt-zlib -qt-libpng
    -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion -sql-sqlite -qt-sqlite -no-sql-odbc
    -no-sql-psql -no-sql-mysql -no-sql-db2 -no-sql-ibase -no-sql-oci -no-feature-concurrent -no-feature-xml
    -no-feature-androiddeployqt -no-feature-direct2d -no-feature-tabletevent"
# Our fixes to Debian's source, applied once each (see each file's head).
qt_patches=$(ls "$here"/qt6-base-*.patch 2>/dev/null || true)
qt_recipe="qt6-base $qt_version: $(echo $qt_configure) $(cat "$toolchain" | cksum) $(cat $qt_patches | cksum)"
if ! stamp_ok qt "$qt_recipe"; then
    src=$(fetch_source "qt6-base=$qt_version" 'qt6-base-6.4.2*/')
    for p in $qt_patches; do
        if [ ! -f "$src/.lorvena-$(basename "$p")" ]; then
            patch -d "$src" -p1 <"$p" >>"$cache/logs/qt-patches.log" 2>&1 ||
                { cat "$cache/logs/qt-patches.log" >&2; exit 1; }
            touch "$src/.lorvena-$(basename "$p")"
        fi
    done
    # Debian's tarball leaves out SQLite; its own sqlite3 source makes the amalgamation.
    if [ ! -f "$src/src/3rdparty/sqlite/sqlite3.c" ]; then
        echo "making SQLite's amalgamation (log: $cache/logs/sqlite.log)"
        ssrc=$(fetch_source sqlite3 'sqlite3-3*/')
        rm -rf "$cache/build/sqlite"
        mkdir -p "$cache/build/sqlite" "$src/src/3rdparty/sqlite"
        (cd "$cache/build/sqlite" && "$ssrc/configure" && make sqlite3.c) >"$cache/logs/sqlite.log" 2>&1 ||
            { tail -n 30 "$cache/logs/sqlite.log" >&2; exit 1; }
        cp "$cache/build/sqlite/sqlite3.c" "$cache/build/sqlite/sqlite3.h" "$src/src/3rdparty/sqlite/"
    fi
    echo "building Qt for Windows, about 45 CPU-minutes (log: $cache/logs/qt.log)"
    rm -rf "$cache/qt"
    start=$(date +%s)
    # A build that stopped half-way with the same recipe goes on where it was.
    if [ -f "$cache/build/qt/lorvena-recipe" ] && [ "$(cat "$cache/build/qt/lorvena-recipe")" = "$qt_recipe" ]; then
        echo "(going on with the build begun earlier)"
    else
        rm -rf "$cache/build/qt"
        mkdir -p "$cache/build/qt"
        # shellcheck disable=SC2086
        (cd "$cache/build/qt" && "$src/configure" -prefix "$cache/qt" $qt_configure -- -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) \
            >"$cache/logs/qt.log" 2>&1 || { tail -n 40 "$cache/logs/qt.log" >&2; exit 1; }
        printf '%s' "$qt_recipe" >"$cache/build/qt/lorvena-recipe"
    fi
    {
        nice -n 19 cmake --build "$cache/build/qt" -j "$jobs" && cmake --install "$cache/build/qt"
    } >>"$cache/logs/qt.log" 2>&1 || { tail -n 40 "$cache/logs/qt.log" >&2; exit 1; }
    echo "Qt built in $(($(date +%s) - start)) s"
    stamp_set qt "$qt_recipe"
    rm -rf "$cache/build/qt"
fi
echo "Windows dependencies ready in $cache"
