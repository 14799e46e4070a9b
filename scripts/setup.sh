#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Only what is missing is installed, so a prepared machine starts at once.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config
      qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libx11-dev
      libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
      xvfb xauth xdotool imagemagick fonts-dejavu-core fonts-liberation
      fonts-wine qt6-translations-l10n qt6-qpa-plugins
      dpkg-dev lintian appstream poppler-utils
      chromium  # renders the HTML sheet in a test (about 300 MB installed)
      python3 pandoc)  # independent readers of the exported table and Markdown folder
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
