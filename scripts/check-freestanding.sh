#!/usr/bin/env bash
# Checks the logic as the other systems' builds compiled it: its objects may need
# nothing from a runtime beyond the few helpers every target provides itself, and on
# DOS its deepest call chain must leave the binding and the interrupts room in the
# 16 KiB stack (platform/dos/dos_com.ld): at most 9.5 KiB, the rest of it theirs. Each
# build names its tools and objects in logic-check.txt, and a program optimised whole at
# its link the call graph that link wrote: the chain is added up over that graph from
# the program's entry (DosMain), since inlining across files makes other frames than
# the objects' own graphs show.
#
# Usage: check-freestanding.sh [--report] BUILD_FOLDER...   (e.g. build/dos build/win32)
# With --report it only prints what it found, for a build's own report: the test fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
stack_budget=$((9 * 1024 + 512))

# mingw puts one more underscore in front of every C name.
allowed='^_?(memcpy|memset|memmove|memcmp|__cxa_pure_virtual|__u?(div|mod)di3|__u?divmoddi4)$'

# Code, constants and data of the objects, before the linker drops what is not called.
logic_size() {
    "$objdump" -h "${objects[@]}" |
        awk '$2 ~ /^\.(text|rodata|rdata|data|bss)/ {print $3}' |
        { total=0; while read -r hex; do total=$((total + 16#$hex)); done; echo "$total"; }
}

check_build() {
    local record=$1/logic-check.txt
    if [ ! -f "$record" ]; then
        echo "$record is missing: build the cross builds first (cmake --build build)"; return 1
    fi
    local system nm objdump objects=()
    system=$(sed -n 's/^system=//p' "$record")
    nm=$(sed -n 's/^nm=//p' "$record")
    objdump=$(sed -n 's/^objdump=//p' "$record")
    mapfile -t objects < <(sed -n 's/^object=//p' "$record")

    local defined stray
    defined=$("$nm" -g --defined-only "${objects[@]}" 2>/dev/null | awk 'NF == 3 {print $3}' | sort -u)
    stray=$("$nm" -u "${objects[@]}" 2>/dev/null | awk 'NF == 2 {print $2}' | sort -u |
        grep -Fvxf <(echo "$defined") | grep -Ev "$allowed" || true)
    if [ -n "$stray" ]; then
        echo "$system: the logic needs symbols no target provides:"; echo "$stray"; return 1
    fi
    echo "$system: ${#objects[@]} logic files compile freestanding, $(logic_size) bytes of code and data"

    local graphs=()
    for object in "${objects[@]}"; do
        [ -f "${object%.*}.ci" ] && graphs+=("${object%.*}.ci")
    done
    if [ "$system" = dos ]; then
        # A program optimised whole at its link has its frames only in the graph that
        # link writes: the objects then hold no graphs of their own.
        local linked
        linked=$(sed -n 's/^linked_graph=//p' "$record")
        if [ -z "$linked" ] && [ ${#graphs[@]} -ne ${#objects[@]} ]; then
            echo "dos: the call graphs (-fcallgraph-info=su) are missing"; return 1
        fi
        echo -n "dos: "
        if [ -z "$linked" ]; then
            python3 "$here/stack-budget.py" --root RunOrvane --budget "$stack_budget" "${graphs[@]}"
        elif [ ! -f "$linked" ]; then
            echo "the linked program's call graph $linked is missing"; return 1
        else
            echo -n "as linked, "
            python3 "$here/stack-budget.py" --root DosMain --budget "$stack_budget" "$linked"
        fi
    fi
}

report=0
if [ "${1:-}" = --report ]; then report=1; shift; fi
[ $# -gt 0 ] || { echo "usage: $0 [--report] BUILD_FOLDER..."; exit 2; }
failed=0
for build in "$@"; do
    check_build "$build" || failed=1
done
[ $report = 1 ] || exit $failed
