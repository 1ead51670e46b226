#!/usr/bin/env bash
# Installs the Debian packages Dorvale builds, runs and tests with.
# Returns at once when everything is present; runs apt-get update only when something is missing.
set -euo pipefail

packages=(
  cmake g++ make ninja-build pkg-config
  libgtest-dev libgmock-dev
  libcurl4-openssl-dev nlohmann-json3-dev libssl-dev libexpat1-dev libplist-dev
  libicu-dev libsqlite3-dev libzip-dev libsecret-1-dev libglib2.0-dev uuid-dev libcpp-httplib-dev
  # Who besides the owner may write to a folder: its access list.
  libacl1-dev
  qt6-base-dev qt6-declarative-dev qt6-qpa-plugins qt6-image-formats-plugins
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtqml-workerscript qml6-module-qtquick-templates
  unzip zip git zsh procps dbus gnome-keyring xdg-utils fonts-noto-cjk tzdata
  # The window tests switch accessibility on the way a screen reader's bridge does.
  qt6-base-private-dev
  # The application keeps Qt Quick's items being destroyed from the accessibility bridge.
  qt6-declarative-private-dev
  # A real display, the desktop's accessibility bus and a listener on it, and real keys:
  # the test of the window with a screen reader listening.
  xvfb xdotool at-spi2-core libatspi2.0-dev
)

# One query for all: a dpkg call per package took seconds of each run.
installed=" $(dpkg-query -W -f='${Package}:${db:Status-Status} ' "${packages[@]}" 2>/dev/null || true) "
missing=()
for package in "${packages[@]}"; do
  [[ "$installed" == *" $package:installed "* ]] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
