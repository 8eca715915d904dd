#!/bin/sh
# Stands in on this machine for HATCH.CMD, which needs OS/2's CMD.EXE:
# scripts/run-example.sh os2 puts it in the node as HATCH.CMD and lets
# tests/tools/os2_cmd.sh run it in CMD.EXE's place. It does what HATCH.CMD does: says
# what it was asked to announce and records it in HATCH.REC.
if [ $# -ge 3 ]; then
    echo "hatch: announcing $1 into $2: $3"
    printf '%s %s "%s"\r\n' "$1" "$2" "$3" >>HATCH.REC
else
    echo "hatch: announcing $1 into $2"
    printf '%s %s\r\n' "$1" "$2" >>HATCH.REC
fi
