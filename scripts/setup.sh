#!/usr/bin/env bash
# Installs the build dependencies that are missing (Debian 12, run as root). A library joins
# the list with the first code that uses it (zlib comes with libtiff).
set -euo pipefail
pkgs=(cmake ninja-build g++ clang pkg-config libgtest-dev libgmock-dev libbenchmark-dev libxml2-dev libxml2-utils libtiff-dev
      libtinygltf-dev python3-collada opencollada-tools python3-ezdxf python3-tinyobjloader)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
