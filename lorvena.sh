#!/bin/sh
# Installs what is missing (Debian 12), builds, then starts the program
# ("./lorvena.sh"), starts the maker's web service ("./lorvena.sh service
# [its options]"), writes the Debian packages into dist/ ("./lorvena.sh
# package"), runs the whole test suite ("./lorvena.sh test": the formatting
# check, the normal build (its configure checks the folders' layers) and its tests, static
# analysis, the packages and their checks, then once more under AddressSanitizer and
# UndefinedBehaviorSanitizer) or runs the benchmarks and prints their figures beside their
# references ("./lorvena.sh bench"). "./lorvena.sh windows" writes the Windows installer into
# dist/ (Qt and libjpeg-turbo are built for Windows once, into a cache folder);
# "./lorvena.sh windows-test" runs the Windows build's tests and the installer under Wine.
set -e
cd "$(dirname "$0")"
mode=${1:-run}

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# libarchive-dev unpacks the register's open data for the service's local copy;
# libcups2-dev lets the program ask the print system with a time limit;
# qt6-translations-l10n holds the Czech texts of Qt's own dialogs and buttons;
# libqt6sql6-sqlite is the SQLite driver of the journal of issued numbers;
# openbox is the window manager under which the dialogs' placement is tested.
packages="build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libjpeg62-turbo-dev libcups2-dev
    libarchive-dev qt6-translations-l10n fonts-liberation2 fonts-dejavu-core
    libqt6sql6-sqlite"
# Making the packages: dpkg-shlibdeps finds their dependencies, file finds the programs in them.
[ "$mode" = test ] || [ "$mode" = package ] && packages="$packages dpkg-dev file"
# The benchmarks count instructions with valgrind and start windows on a virtual display;
# the service is loaded by wrk beside nginx.
[ "$mode" = bench ] && packages="$packages valgrind xvfb xauth cups cups-client cups-bsd wrk nginx-light"
[ "$mode" = test ] && packages="$packages cups cups-client cups-bsd poppler-utils
    qt6-svg-dev lintian desktop-file-utils appstream systemd xvfb x11-utils openbox curl
    clang-format clang-tidy git"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

jobs=$(nproc 2>/dev/null || echo 2)
build() { # dir, extra cmake options
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo $2 >/dev/null
    cmake --build "$1" -j "$jobs"
}
package_options="-DLORVENA_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr"
make_packages() { # build dir: its two .deb files into dist/
    cmake --build "$1" -j "$jobs" --target lorvena lorvena-service lorvena-package-files
    rm -rf "$1/dist"
    (cd "$1" && cpack >/dev/null)
    mkdir -p dist
    rm -f dist/lorvena_*.deb dist/lorvena-service_*.deb
    cp "$1"/dist/*.deb dist/
    ls -1 dist/*.deb
}

# The Windows build: MinGW-w64, with Qt and libjpeg-turbo from the cache that
# packaging/windows/build-deps.sh fills (LORVENA_WINDOWS_CACHE, by default
# ~/.cache/lorvena-windows). rsvg-convert and icotool draw the .exe's icon.
windows_cache=${LORVENA_WINDOWS_CACHE:-$HOME/.cache/lorvena-windows}
windows_build() {
    for p in librsvg2-bin icoutils; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $p
    done
    LORVENA_WINDOWS_CACHE=$windows_cache sh packaging/windows/build-deps.sh
    # Qt's toolchain file adds Qt's prefix to the cross-compiler's search and
    # then loads ours.
    cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DLORVENA_WERROR=ON \
        -DCMAKE_TOOLCHAIN_FILE="$windows_cache/qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/packaging/windows/mingw-w64-x86_64.cmake" \
        -DJPEG_INCLUDE_DIR="$windows_cache/jpeg/include" \
        -DJPEG_LIBRARY_RELEASE="$windows_cache/jpeg/lib/libjpeg.dll.a" >/dev/null
    cmake --build build-windows -j "$jobs" --target "$@"
}

case "$mode" in
windows)
    windows_build lorvena-setup
    mkdir -p dist
    rm -f dist/lorvena-*-setup.exe
    cp build-windows/lorvena-*-setup.exe dist/
    ls -1 dist/lorvena-*-setup.exe
    ;;
windows-test)
    # The Linux build gives the reference the installed program is compared with.
    for p in poppler-utils xvfb; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $p
    done
    windows_build lorvena-setup tst_settings tst_settings_reads tst_durable tst_batch tst_clauses tst_journal tst_eid tst_logo \
        journal_crash_child read_loop print_copy_to_pdf
    [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$jobs" --target lorvena print_copy_to_pdf
    sh packaging/windows/run-tests.sh build-windows unit
    sh packaging/windows/run-tests.sh build-windows e2e build
    ;;
run)
    build build
    exec ./build/lorvena
    ;;
service)
    build build
    shift
    exec ./build/service/lorvena-service "$@"
    ;;
package)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $package_options >/dev/null
    make_packages build
    ;;
test)
    # Every source file as .clang-format has it; one that is not fails the run.
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
    # The print tests send real jobs through a CUPS queue that captures them.
    as_root sh tests/cups/setup-capture-queue.sh || echo "no capture queue: the print-path tests will skip"
    export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
    build build "-DLORVENA_WERROR=ON $package_options"
    (cd build && ctest --output-on-failure -j "$jobs")
    # Static analysis of the production sources (.clang-tidy); any finding fails the run.
    run-clang-tidy -quiet -p build -j "$jobs" \
        "^$(pwd)/((base|settings|logo|printing|clauses|journal|applicant|book|site|net|netmodule|service)/[^/]+|app/([^/]+/)?[^/]+)\.cpp\$" \
        >build/clang-tidy.log 2>&1 || { grep -A4 'error:' build/clang-tidy.log; exit 1; }
    make_packages build
    sh packaging/check-packages.sh dist
    build build-sanitize "-DLORVENA_WERROR=ON -DLORVENA_SANITIZE=ON -DLORVENA_BENCH=OFF"
    (cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --output-on-failure -j "$jobs")
    ;;
bench)
    # TISK is timed until the print system has the job: on the capture queue where it can be set up.
    as_root sh tests/cups/setup-capture-queue.sh || echo "no capture queue: the printer figures are skipped"
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLORVENA_BENCH=ON >/dev/null
    cmake --build build -j "$jobs" --target bench_startup bench_print bench_journal bench_service
    export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
    figures='build/bench/bench_startup && build/bench/bench_print && build/bench/bench_journal &&
        build/service/bench_service --beside-nginx'
    if [ -n "$DISPLAY" ]; then
        sh -c "$figures"
    else
        # -noreset: the server must not restart between the many short starts.
        xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh -c "$figures"
    fi
    ;;
*)
    echo "usage: $0 [run|test|package|bench|windows|windows-test|service [options]]" >&2
    exit 2
    ;;
esac
