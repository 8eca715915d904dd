#!/usr/bin/env python3
"""scripts/setup.sh on a busy machine, shown without touching the real package manager:
stand-ins for apt-get, dpkg-query, dpkg and sudo come first on PATH. The stand-in
apt-get fails as a held lock does for its first calls; meanwhile "the other job" has
one package unpacked but not configured, and configures it when it lets the lock go.

Usage: setup_waits_for_lock.py --source DIR
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# The stand-ins keep their state in files of $STATE: how many apt-get calls failed, the
# calls made, and the packages installed.
APT_GET = r"""#!/bin/sh
failed=$(cat "$STATE/failed" 2>/dev/null || echo 0)
if [ "$failed" -lt "$LOCKED_CALLS" ]; then
    echo "locked: $*" >>"$STATE/calls"
    echo $((failed + 1)) >"$STATE/failed"
    # The other job lets the lock go with its package configured.
    [ "$((failed + 1))" -lt "$LOCKED_CALLS" ] || echo "$OTHER_JOB" >>"$STATE/installed"
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
    exit 100
fi
echo "ran: $*" >>"$STATE/calls"
if [ -n "$OTHER_FAILURE" ]; then echo "$OTHER_FAILURE" >&2; exit 100; fi
if [ "$1" = install ]; then
    shift
    for word in "$@"; do case "$word" in -*) ;; *) echo "$word" >>"$STATE/installed" ;; esac; done
fi
exit 0
"""
DPKG_QUERY = r"""#!/bin/sh
package=$3
if grep -qx "$package" "$STATE/installed" 2>/dev/null; then printf 'install ok installed'
elif [ "$package" = "$OTHER_JOB" ]; then printf 'install ok half-configured'
elif [ "$package" = "$MISSING" ]; then exit 1
else printf 'install ok installed'; fi
"""
DPKG = """#!/bin/sh
[ "$1" = --print-foreign-architectures ] && echo i386
exit 0
"""
SUDO = """#!/bin/sh
exec "$@"
"""

# name, apt-get calls that find the lock held, the package another job is configuring,
# the package missing, a failure other than the lock, the wait allowed, and what must
# come of it: setup.sh's exit code and the packages apt-get was asked to install.
CASES = [
    ("lock held, then the missing package installed", 3, "lintian", "file", "", 60, 0, ["file"]),
    ("a package the other job configured counts once it is done", 2, "lintian", "", "", 60, 0, []),
    ("lock held past the wait ends the set-up", 1000, "lintian", "file", "", 1, 75, []),
    ("another failure ends the set-up at once", 0, "", "file", "E: Unable to locate package file", 60, 100, []),
]


def run_case(source, locked_calls, other_job, missing, other_failure, wait):
    top = tempfile.mkdtemp(prefix="orvane-setup-")
    try:
        bin_dir, state = os.path.join(top, "bin"), os.path.join(top, "state")
        os.makedirs(bin_dir)
        os.makedirs(state)
        for name, text in (("apt-get", APT_GET), ("dpkg-query", DPKG_QUERY), ("dpkg", DPKG), ("sudo", SUDO)):
            path = os.path.join(bin_dir, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"], STATE=state,
                   LOCKED_CALLS=str(locked_calls), OTHER_JOB=other_job, MISSING=missing,
                   OTHER_FAILURE=other_failure, ORVANE_SETUP_RETRY="0.2", ORVANE_SETUP_WAIT=str(wait))
        done = subprocess.run(["bash", os.path.join(source, "scripts/setup.sh")], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        calls_file = os.path.join(state, "calls")
        calls = open(calls_file).read().splitlines() if os.path.exists(calls_file) else []
        # What apt-get was asked to install once it could take the lock.
        installs = [word for call in calls if call.startswith("ran: install ")
                    for word in call.split()[2:] if not word.startswith("-")]
        return done.returncode, done.stdout.decode("utf-8", "replace"), calls, installs
    finally:
        shutil.rmtree(top, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    options = parser.parse_args()
    failures = 0
    for name, locked, other_job, missing, other_failure, wait, want_code, want_installs in CASES:
        code, said, calls, installs = run_case(options.source, locked, other_job, missing, other_failure, wait)
        good = code == want_code and installs == want_installs
        print(f"{'ok  ' if good else 'FAIL'} {name}: exit {code}, apt-get calls {calls}")
        if not good:
            print(said)
            failures += 1
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
