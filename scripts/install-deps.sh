#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the launcher need. Quiet when all are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ca-certificates
  libssl-dev openssl libcpp-httplib-dev rapidjson-dev libstb-dev libzip-dev
  libimgui-dev libglfw3-dev libgl-dev libx11-dev libxrandr-dev libgtest-dev googletest
  libxtst-dev fonts-roboto xvfb xauth x11-apps
  # Glyphs beyond the UI font's scripts, found through fontconfig: Arabic and Hebrew (DejaVu), Chinese, Japanese
  # and Korean (WenQuanYi Zen Hei), Thai (Garuda).
  libfontconfig-dev fontconfig fonts-dejavu-core fonts-wqy-zenhei fonts-tlwg-garuda-ttf
  libfribidi-dev # right-to-left text in visual order with Arabic letters joined
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
