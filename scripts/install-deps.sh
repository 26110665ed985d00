#!/usr/bin/env bash
# Installs every Debian package the build, the demo and the tests need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config mold
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin qt6-pdf-dev
  libgl1-mesa-dri libegl1 fonts-dejavu-core fonts-liberation locales
  libmariadb-dev mariadb-server mariadb-client
  libcurl4-openssl-dev ca-certificates
  libzint-dev libcpp-httplib-dev
  xvfb xauth
  zbar-tools poppler-utils gpsbabel
  qt6-translations-l10n dpkg-dev python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  # The server package must not start its own instance: we run private ones.
  printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
  chmod +x /usr/sbin/policy-rc.d
  trap 'rm -f /usr/sbin/policy-rc.d' EXIT
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The dispatch office runs in Czech; the tests check that the program's numbers
# do not follow the locale, so they need a Czech locale to run under.
if ! locale -a 2>/dev/null | grep -qi '^cs_CZ\.utf-\?8$'; then
  sed -i 's/^# *\(cs_CZ\.UTF-8 UTF-8\)/\1/' /etc/locale.gen 2>/dev/null || true
  grep -q '^cs_CZ.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'cs_CZ.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
