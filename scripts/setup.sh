#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine; a machine that
# has it all is left alone.
set -euo pipefail
# man-db and groff-base render the manual page, systemd and logrotate try the scheduler
# examples, dpkg-dev and file let cpack make the Debian package with its dependencies.
packages=(g++ make binutils cmake libgtest-dev python3 g++-mingw-w64-i686-win32
          man-db groff-base systemd logrotate dpkg-dev file)
missing=()
for package in "${packages[@]}"; do
    # A package whose triggers are still to run is installed all the same.
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -Eq "install ok (installed|triggers-)" ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
