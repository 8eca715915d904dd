#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine; a machine that
# has it all is left alone.
set -euo pipefail
packages=(
    g++ make binutils cmake libgtest-dev python3   # the native program and its tests
    g++-mingw-w64-i686-win32 wine wine32:i386      # orvane-win32.exe, tested under Wine
    xvfb xauth                                     # a console window for the title test
    dosbox                                         # ORVANE.COM, tested under DOSBox
    clang llvm                                     # the fuzzer and the sanitizer build
    time                                           # peak memory in the benchmark
    man-db groff-base                              # the manual page, rendered
    systemd logrotate                              # the scheduler examples, tried
    dpkg-dev file lintian                          # the Debian package, its dependencies, its check
)
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
# wine32 comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo_cmd dpkg --add-architecture i386
fi
missing=()
for package in "${packages[@]}"; do
    # A package whose triggers are still to run is installed all the same.
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -Eq "install ok (installed|triggers-)" ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
