#!/usr/bin/env bash
# Runs the bundled example node once, in a scratch copy: the program rewrites its
# configuration, and the repository's copy must stay as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/build/orvane"
if [ ! -x "$program" ]; then
    "$root/scripts/setup.sh"
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$root/build" --target orvane -j"$(nproc)"
fi
node=$(mktemp -d "${TMPDIR:-/tmp}/orvane-example.XXXXXX")
cp -R "$root/example/." "$node/"
cd "$node"
echo "==== orvane -D in $node"
"$program" -D
echo
echo "==== hatch.log"
cat hatch.log
echo "==== orvane.cfg after the run"
cat orvane.cfg
