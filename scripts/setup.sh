#!/usr/bin/env bash
# Installs what a fresh Debian machine is missing: the Debian packages (when run
# as root) and the npm packages pinned in package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/.."

apt_packages=(
  chromium
  cmake g++ pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libsqlite3-dev nlohmann-json3-dev libgtest-dev
  xvfb xauth dbus webkit2gtk-driver
)

missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "Installing Debian packages: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing Debian packages (run as root to install): ${missing[*]}" >&2
    exit 1
  fi
fi

# Browsers come from Debian only.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
