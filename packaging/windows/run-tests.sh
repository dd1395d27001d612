#!/bin/sh
# Runs the Windows build under wine64, each part in a Wine prefix of its own
# made fresh in a temporary folder:
#   run-tests.sh WINBUILD unit            the core's test programs
#   run-tests.sh WINBUILD e2e LINUXBUILD  the installer: silent install, first
#       start, a printed copy verification, silent uninstall; the settings file
#       and the PDF's words are compared with those of the Linux build
# Exits non-zero when a test fails; a part that cannot run says why and skips.
set -e
winbuild=$(cd "$1" && pwd)
part=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
cache=${LORVENA_WINDOWS_CACHE:-$HOME/.cache/lorvena-windows}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
if [ ! -x "$wine" ]; then
    # CI requires these runs; elsewhere a machine without Wine skips them.
    [ -n "$LORVENA_REQUIRE_WINE" ] && { echo "FAIL: wine64 is not installed"; exit 1; }
    echo "SKIP: wine64 is not installed"
    exit 0
fi

work=$(mktemp -d /tmp/lorvena-wine.XXXXXX)
small=""
cleanup() {
    WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null || true
    [ -n "$small" ] && umount "$small" 2>/dev/null || true
    [ -n "$LORVENA_WINE_KEEP" ] && echo "kept: $work" || rm -rf "$work"
}
trap cleanup EXIT INT TERM

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A Windows path for a Linux one: Wine's drive Z: is the root.
win() { printf 'Z:%s' "$1"; }
mingw_dir() { dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name="$1")"; }

echo "making a fresh Wine prefix"
"$wine" wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
# Wine's null display driver: windows exist and draw without any X server.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
"$wineserver" -k || true
"$wineserver" -w

unit() {
    # Qt, libjpeg and the MinGW runtime are found through WINEPATH; Qt finds
    # its plugins (offscreen) beside its own DLLs.
    WINEPATH="$(win "$cache/qt/bin");$(win "$cache/jpeg/bin");$(win "$(mingw_dir libstdc++-6.dll)");$(win "$(mingw_dir libwinpthread-1.dll)")"
    export WINEPATH QT_QPA_PLATFORM=offscreen
    # Qt's offscreen platform on Windows reads fonts from one folder only:
    # Liberation Sans, which stands in for Arial as on Linux.
    export QT_QPA_FONTDIR="$(win /usr/share/fonts/truetype/liberation2)"
    export LORVENA_TEST_DATA="$(win "$src/tests/data")" LORVENA_TESTS_DIR="$(win "$src/tests")"
    export LORVENA_CRASH_CHILD="$(win "$winbuild/tests/journal_crash_child.exe")"
    export LORVENA_READ_LOOP="$(win "$winbuild/tests/read_loop.exe")"
    # The full-disk tests need a small file system: a 64 KiB tmpfs, when root
    # may mount one.
    if [ "$(id -u)" -eq 0 ] && mkdir -p "$work/small" && mount -t tmpfs -o size=65536,mode=0700 tmpfs "$work/small"; then
        small=$work/small
        export LORVENA_SMALL_FS="$(win "$small")"
    else
        echo "no small file system (not root): the full-disk tests skip"
    fi
    # Qt's Czech texts, as the installed program has them beside it.
    printf '[Paths]\nPrefix = %s\nTranslations = %s\n' "$(win "$cache/qt")" "$(win /usr/share/qt6/translations)" \
        >"$winbuild/tests/qt.conf"
    failed=""
    for t in tst_settings tst_settings_reads tst_durable tst_batch tst_clauses tst_journal tst_eid tst_logo; do
        exe=$winbuild/tests/$t.exe
        if [ ! -f "$exe" ]; then
            echo "FAIL: $t.exe was not built"
            failed="$failed $t"
            continue
        fi
        start=$(date +%s)
        # Qt Test under Wine writes its report to a file, not to a redirected stdout.
        if (cd "$work" && timeout 900 "$wine" "$exe" -o "$(win "$work/$t.log"),txt" >"$work/$t.out" 2>&1); then
            echo "PASS: $t ($(($(date +%s) - start)) s)"
        else
            echo "FAIL: $t ($(($(date +%s) - start)) s)"
            failed="$failed $t"
        fi
        grep -E "^(FAIL!|SKIP|QINFO)|^Totals" "$work/$t.log" || true
        [ -n "$LORVENA_WINE_VERBOSE" ] && cat "$work/$t.log"
    done
    if [ -n "$failed" ]; then
        echo "failed under Wine:$failed"
        for t in $failed; do [ -f "$work/$t.log" ] && { echo "--- $t"; grep -v "^PASS" "$work/$t.log" | tail -n 60; }; done
        exit 1
    fi
}

# The settings file after a start with a fresh data folder, and the words of a
# printed copy verification, from the Linux build.
linux_reference() {
    linux=$1
    mkdir -p "$work/linux"
    export_linux="APPDATA=$work/linux/appdata QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/linux"
    env $export_linux "$linux/lorvena" >/dev/null 2>&1 &
    pid=$!
    wait_for "$work/linux/appdata/Lorvena/lorvena.ini"
    kill "$pid"
    wait "$pid" || true
    cp "$work/linux/appdata/Lorvena/lorvena.ini" "$work/linux/first.ini"
    env $export_linux "$linux/tests/print_copy_to_pdf" "$work/linux/copy.pdf" >/dev/null 2>&1
    cp "$work/linux/appdata/Lorvena/lorvena.ini" "$work/linux/printed.ini"
}

wait_for() { # file: waits up to a minute until it exists and stays unchanged for a second
    i=0
    while [ $i -lt 60 ]; do
        if [ -s "$1" ]; then
            before=$(cksum <"$1")
            sleep 1
            [ "$(cksum <"$1")" = "$before" ] && return 0
        else
            sleep 1
        fi
        i=$((i + 1))
    done
    echo "FAIL: $1 did not appear"
    exit 1
}

check() { # description, command...: one line per check
    what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; e2e_failed=1; fi
}

e2e() {
    linux=$(cd "$1" && pwd)
    setup=$winbuild/lorvena-$(sed -n 's/^project(lorvena VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")-setup.exe
    [ -f "$setup" ] || { echo "FAIL: $setup is missing"; exit 1; }
    for f in lorvena tests/print_copy_to_pdf; do
        [ -x "$linux/$f" ] || { echo "FAIL: the Linux build has no $f"; exit 1; }
    done
    if ! command -v pdftotext >/dev/null; then
        [ -n "$LORVENA_REQUIRE_WINE" ] && { echo "FAIL: pdftotext is missing (poppler-utils)"; exit 1; }
        echo "SKIP: pdftotext is missing (poppler-utils)"
        exit 0
    fi
    e2e_failed=0
    linux_reference "$linux"

    drive=$WINEPREFIX/drive_c
    dir="$drive/Program Files/Lorvena"
    echo "installing silently"
    "$wine" "$(win "$setup")" /S
    "$wineserver" -w
    check "the program is installed" test -f "$dir/bin/lorvena.exe"
    for f in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll Qt6Sql.dll Qt6PrintSupport.dll \
        libjpeg-62.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        check "bin\\$f" test -f "$dir/bin/$f"
    done
    check "the Start-menu entry" test -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Lorvena.lnk"
    check "the uninstaller is registered" sh -c "'$wine' reg query 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lorvena' /v UninstallString | grep -q uninstall.exe"

    # The installed program on the prefix's fresh %APPDATA%.
    appdata=$(ls -d "$drive"/users/*/AppData/Roaming | head -n 1)
    check "a fresh %APPDATA%" test ! -e "$appdata/Lorvena"
    echo "starting the installed program"
    "$wine" "C:\\Program Files\\Lorvena\\bin\\lorvena.exe" >"$work/lorvena.log" 2>&1 &
    pid=$!
    wait_for "$appdata/Lorvena/lorvena.ini"
    cp "$appdata/Lorvena/lorvena.ini" "$work/first.ini"
    # Ended as the Linux reference was (no close, so no window positions
    # saved), so that the files stay comparable after the print below.
    "$wineserver" -k || true
    wait "$pid" 2>/dev/null || true
    check "first start: lorvena.ini as the Linux program writes it" cmp "$work/first.ini" "$work/linux/first.ini"

    # A clerk's first print, through the main window of the installed
    # libraries, into a PDF; the driver lies in bin\ only for this.
    cp "$winbuild/tests/print_copy_to_pdf.exe" "$cache/qt/bin/Qt6Test.dll" "$dir/bin/"
    "$wine" "C:\\Program Files\\Lorvena\\bin\\print_copy_to_pdf.exe" "$(win "$work/copy.pdf")" >"$work/print.log" 2>&1 ||
        { echo "FAIL: printing under Wine"; cat "$work/print.log"; e2e_failed=1; }
    "$wineserver" -w
    rm -f "$dir/bin/print_copy_to_pdf.exe" "$dir/bin/Qt6Test.dll"
    pdftotext -raw "$work/linux/copy.pdf" "$work/linux/copy.txt"
    check "the Linux PDF holds the clause" grep -q "Poř. č. vidimace" "$work/linux/copy.txt"
    pdftotext -raw "$work/copy.pdf" "$work/copy.txt" 2>/dev/null || : >"$work/copy.txt"
    check "the printed clause's text runs are those of the Linux PDF" cmp "$work/copy.txt" "$work/linux/copy.txt" ||
        diff "$work/linux/copy.txt" "$work/copy.txt" | head -n 20
    check "after the print: lorvena.ini as the Linux program writes it" cmp "$appdata/Lorvena/lorvena.ini" "$work/linux/printed.ini"

    echo "uninstalling silently"
    "$wine" "C:\\Program Files\\Lorvena\\uninstall.exe" /S
    "$wineserver" -w
    check "the program is removed" test ! -e "$dir"
    check "the Start-menu entry is removed" test ! -e "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Lorvena.lnk"
    check "the uninstaller's registration is removed" sh -c "! '$wine' reg query 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lorvena' >/dev/null 2>&1"
    check "the data is kept" cmp "$appdata/Lorvena/lorvena.ini" "$work/linux/printed.ini"
    [ "$e2e_failed" = 0 ] || { echo "--- program log"; cat "$work/lorvena.log"; exit 1; }
}

case "$part" in
unit) unit ;;
e2e) e2e "$3" ;;
*)
    echo "usage: $0 WINBUILD unit | WINBUILD e2e LINUXBUILD" >&2
    exit 2
    ;;
esac
