#!/bin/sh
# Stands in for CMD.EXE in the orvane-os2 scenarios, where COMSPEC names it.
# "os2_cmd.sh /C BATCH.CMD arguments..." runs the batch file's lines with /bin/sh, its
# arguments as $1, $2...; as CMD.EXE does, it ends with the batch file's exit code.
case "$1" in
    /C | /c) shift ;;
    *) echo "os2_cmd.sh: only /C is understood" >&2; exit 1 ;;
esac
batch=$1
shift
exec /bin/sh "$batch" "$@"
