#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine; a machine that
# has it all is left alone.
#
# Another package job may hold the package manager's lock (an unattended upgrade, a
# second build): then this waits, trying again every ORVANE_SETUP_RETRY seconds (10)
# for up to ORVANE_SETUP_WAIT seconds (600) in all, and looks again at what is missing
# before each try, so that a package that job was installing or configuring counts as
# present once it is done.
set -euo pipefail
packages=(
    g++ make binutils cmake libgtest-dev python3   # the native program and its tests
    g++-multilib                                   # orvane-os2.exe and its LX loader (g++ -m32)
    g++-mingw-w64-i686-win32 wine wine32:i386      # orvane-win32.exe, tested under Wine
    xvfb xauth                                     # a console window for the title test
    dosbox                                         # ORVANE.COM, tested under DOSBox
    clang llvm                                     # the fuzzer and the sanitizer build
    time                                           # peak memory in the benchmark
    man-db groff-base                              # the manual page, rendered
    systemd logrotate                              # the scheduler examples, tried
    dpkg-dev file lintian                          # the Debian package, its dependencies, its check
    binkd                                          # the mailer of the example node in example/binkd/
)
retry=${ORVANE_SETUP_RETRY:-10}
deadline=$((SECONDS + ${ORVANE_SETUP_WAIT:-600}))
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"

# The packages not installed yet. A package whose triggers are still to run is installed
# all the same; one that another job has unpacked but not configured is not, yet.
missing_packages() {
    missing=()
    local package
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -Eq "install ok (installed|triggers-)" ||
            missing+=("$package")
    done
}

# Runs a package command; while it fails because another job holds the lock, waits and
# runs it again, until the deadline. Any other failure, or the deadline, ends the set-up.
# A try that finds the lock held looks again at what is missing first: when nothing is
# any more, the other job has installed it all and the set-up is done.
with_lock() {
    local said code
    while true; do
        code=0
        said=$("$@" 2>&1) || code=$?
        [ -z "$said" ] || printf '%s\n' "$said"
        [ "$code" -eq 0 ] && return 0
        if ! grep -Eq "Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock|lock was locked by another process" <<<"$said"; then
            echo "setup: $* ended with exit code $code" >&2
            exit "$code"
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "setup: the package manager's lock was still held after ${ORVANE_SETUP_WAIT:-600} s; try again later" >&2
            exit 75
        fi
        echo "setup: another package job holds the lock; trying again in $retry s"
        sleep "$retry"
        missing_packages
        if [ ${#missing[@]} -eq 0 ]; then
            echo "setup: the other job installed what was missing"
            exit 0
        fi
    done
}

missing_packages
[ ${#missing[@]} -eq 0 ] && exit 0
# wine32 comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    with_lock $sudo_cmd dpkg --add-architecture i386
fi
echo "installing: ${missing[*]}"
with_lock $sudo_cmd apt-get update -qq
# What is missing now: another job may have installed some while the lists were read.
missing_packages
[ ${#missing[@]} -eq 0 ] && exit 0
with_lock $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
