#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the launcher need. Quiet when all are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ lld pkg-config ca-certificates
  libssl-dev openssl libcpp-httplib-dev rapidjson-dev libstb-dev libzip-dev
  libimgui-dev libglfw3-dev libgl-dev libx11-dev libxrandr-dev libgtest-dev googletest
  libxtst-dev fonts-roboto xvfb xauth x11-apps
  # The folder and project pickers (zenity) and the browser and file manager (xdg-open).
  zenity xdg-utils
  procps # ps and pkill, with which the test command stops what it started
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
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps.sh: not root and no sudo; as root, run: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
