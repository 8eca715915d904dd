#!/usr/bin/env bash
# Compiles the logic as the DOS and Windows targets will, and checks that the objects
# need nothing from a runtime beyond the few helpers every target provides itself.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

sources=$(ls run/*.cc config/*.cc hatching/*.cc platform/*.cc)
flags=(-std=c++17 -ffreestanding -fno-exceptions -fno-rtti -nostdinc++ -fno-threadsafe-statics -Os -I"$root")
# mingw puts one more underscore in front of every C name.
allowed='^_?(memcpy|memset|memmove|memcmp|__cxa_pure_virtual|__u?(div|mod)di3|__u?divmoddi4)$'

check_target() {
    local name=$1 compiler=$2 linker=$3; shift 3
    mkdir -p "$out/$name"
    for source in $sources; do
        "$compiler" "${flags[@]}" "$@" -c "$source" -o "$out/$name/$(echo "$source" | tr / _).o"
    done
    $linker -r -o "$out/$name/all.o" "$out/$name"/*.o
    local stray
    stray=$(nm -u "$out/$name/all.o" | awk '{print $2}' | grep -Ev "$allowed" || true)
    if [ -n "$stray" ]; then
        echo "$name: the logic needs symbols no target provides:"; echo "$stray"; return 1
    fi
    echo "$name: $(echo "$sources" | wc -w) logic files compile freestanding"
}

check_target dos-m16 g++ "ld -m elf_i386" -m16 -march=i386 -fno-pic -fno-pie
if command -v i686-w64-mingw32-g++ >/dev/null; then
    check_target win32 i686-w64-mingw32-g++ i686-w64-mingw32-ld
else
    echo "i686-w64-mingw32-g++ is missing: run scripts/setup.sh"; exit 1
fi
