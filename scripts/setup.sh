#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run the program.
# Packages already present are left alone; the package lists are only
# refreshed when something has to be installed.
set -euo pipefail

# Build tools and libraries.
build_packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
  libsqlcipher-dev libzip-dev libxlsxwriter-dev libshp-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev # the window test talks to the X server directly
  libhunspell-dev # the rich-text spell check
)
# What the program and its tests need at run time.
runtime_packages=(
  qt6-qpa-plugins fonts-liberation chrony
  xvfb xauth # the window test's virtual X server
  poppler-utils # turns report PDFs into pictures
  hunspell-en-us # the spell check's dictionary
  python3-dbf python3-openpyxl libxml2-utils # read back what the export writes
)

missing=()
for package in "${build_packages[@]}" "${runtime_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
