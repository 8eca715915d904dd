#!/bin/sh
# Example hatch program. A real node would hand the file to its file-echo processor here;
# this one only says what it was asked to announce: hatch.sh FILE AREA [DESCRIPTION].
# It ends with 0 once the file is announced; any other exit code tells Orvane that nothing
# was, and the next run tries the file again.
file=$1
area=$2
if [ $# -ge 3 ]; then
    echo "hatch: announcing $file into $area: $3"
else
    echo "hatch: announcing $file into $area"
fi
