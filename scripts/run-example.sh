#!/usr/bin/env bash
# Runs the bundled example node once on one system's build, in a scratch copy (the
# program rewrites its configuration, and the repository's copy must stay as it is), and
# shows the console, hatch.log and the rewritten configuration.
#
#   scripts/run-example.sh [--keep] [native|win32|dos|os2]     (native when none is named)
#
# Each system has its own example configuration and a hatch program it can run and wait
# for: hatch.sh natively, hatch.bat for Windows (under Wine, through its cmd.exe),
# HATCH.BAT for DOS (under DOSBox, through COMMAND.COM) and HATCH.CMD for OS/2 (the LX
# program under the loader of tests/os2/; no CMD.EXE runs here, so example/os2/hatch.sh
# stands in for HATCH.CMD and tests/tools/os2_cmd.sh for CMD.EXE). The run's exit code
# is the script's. The scratch folder it makes is removed at the end, however the script
# ends; --keep keeps it and says where. ORVANE_EXAMPLE_NODE names a scratch folder of the
# caller's instead (it must be empty), which stays; ORVANE_BUILD_DIR a build other than
# build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
keep=false
if [ "${1:-}" = "--keep" ]; then keep=true; shift; fi
system=${1:-native}

case "$system" in
    native) program="$build/orvane";           target=orvane ;;
    win32)  program="$build/orvane-win32.exe"; target=orvane-win32-build ;;
    dos)    program="$build/ORVANE.COM";       target=orvane-dos-build ;;
    os2)    program="$build/orvane-os2.exe";   target=orvane-os2-build ;;
    *) echo "usage: $0 [--keep] [native|win32|dos|os2]" >&2; exit 64 ;;
esac

# The emulator a build runs in here.
runner=""
case "$system" in win32) runner=wine ;; dos) runner=dosbox ;; esac
if [ -n "$runner" ] && ! command -v "$runner" >/dev/null; then
    echo "$runner is missing: install the Debian package $runner (scripts/setup.sh does)" >&2
    exit 69
fi

if [ ! -e "$program" ]; then
    "$root/scripts/setup.sh"
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --target "$target" -j"$(nproc)"
fi

if [ -n "${ORVANE_EXAMPLE_NODE:-}" ]; then
    node=$ORVANE_EXAMPLE_NODE
    mkdir -p "$node"
else
    node=$(mktemp -d "${TMPDIR:-/tmp}/orvane-example-$system.XXXXXX")
    if $keep; then
        trap 'echo "==== the node is kept in $node"' EXIT
    else
        trap 'cd / && rm -rf "$node"' EXIT
    fi
fi
cp -R "$root/example/outbound" "$node/"
case "$system" in
    native) cp "$root/example/orvane.cfg" "$root/example/hatch.sh" "$node/" ;;
    os2)    cp "$root/example/os2/orvane.cfg" "$node/"
            cp "$root/example/os2/hatch.sh" "$node/HATCH.CMD" ;;
    *)      cp "$root/example/$system/"* "$node/" ;;
esac
cd "$node"

# What each build does differently, said before its run shows it.
case "$system" in
    native) echo "Native build: names keep their case; hatch.sh is started directly." ;;
    win32)  echo "Windows build under Wine: names fold case, so paths and Skip lines come out in"
            echo "capitals; hatch.bat runs through cmd.exe, and its exit code counts." ;;
    dos)    echo "DOS build under DOSBox: 8.3 names in capitals (DOSBox writes the node's files"
            echo "so); HATCH.BAT runs through COMMAND.COM, which ends with exit code 0 whatever"
            echo "the batch did, so a failed hatch is never seen there." ;;
    os2)    echo "OS/2 build, an LX program under the loader of tests/os2/: names fold case, so"
            echo "paths and Skip lines come out in capitals; HATCH.CMD here is example/os2/hatch.sh,"
            echo "a script of this machine, which tests/tools/os2_cmd.sh runs in CMD.EXE's place." ;;
esac
echo "==== ${program##*/} -D in $node"

code=0
case "$system" in
    native)
        "$program" -D || code=$? ;;
    os2)
        COMSPEC="$root/tests/tools/os2_cmd.sh" "$build/os2-tools/lx-loader" "$program" -D || code=$? ;;
    win32)
        # The test command's shared prefix when it runs this, else one kept in build/.
        wine_folder=${ORVANE_WINE_PREFIX:-$build/wine-example}
        mkdir -p "$wine_folder/home"
        # Through a file, not a pipe: a service that Wine starts inherits the output and
        # would hold a pipe open long after the program has ended.
        console=$(mktemp "${TMPDIR:-/tmp}/orvane-wine.XXXXXX")
        WINEPREFIX="$wine_folder/prefix" HOME="$wine_folder/home" WINEDEBUG=-all \
            WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= wine "$program" -D </dev/null >"$console" 2>&1 || code=$?
        cat "$console"
        rm -f "$console" ;;
    dos)
        # DOSBox's own exit code is always 0: a chain of IF ERRORLEVEL tests writes the
        # program's to T:\RUN.RC. The node is C:, the program's folder P:.
        work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-dosbox.XXXXXX")
        {
            printf '@ECHO OFF\r\nP:\\ORVANE.COM -D > T:\\RUN.OUT\r\n'
            for n in $(seq 0 254); do
                printf 'IF ERRORLEVEL %d IF NOT ERRORLEVEL %d ECHO %d>>T:\\RUN.RC\r\n' "$n" $((n + 1)) "$n"
            done
            printf 'IF ERRORLEVEL 255 ECHO 255>>T:\\RUN.RC\r\n'
        } >"$work/RUN.BAT"
        printf '[cpu]\ncore=dynamic\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[dos]\nkeyboardlayout=none\n[autoexec]\n' >"$work/dosbox.conf"
        HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
            dosbox -conf "$work/dosbox.conf" -noconsole -c "mount c \"$node\"" -c "mount p \"$build\"" \
            -c "mount t \"$work\"" -c "c:" -c "CALL T:\\RUN.BAT" -c "exit" </dev/null >/dev/null 2>&1 || true
        cat "$work/RUN.OUT" 2>/dev/null || true
        code=$(tr -d '\r\n ' <"$work/RUN.RC" 2>/dev/null || echo 124)
        rm -rf "$work" ;;
esac

# DOS writes its files in capitals: show whichever name the run left.
show() {
    local file
    for file in "$@"; do
        if [ -f "$file" ]; then echo "==== $file after the run"; cat "$file"; return; fi
    done
}
echo
show hatch.log HATCH.LOG
show orvane.cfg ORVANE.CFG
echo "==== exit code $code"
exit "$code"
