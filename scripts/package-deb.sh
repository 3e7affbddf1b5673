#!/usr/bin/env bash
# Builds the Debian package from a linux build:
#   bash scripts/package-deb.sh [BUILD-DIR]      (default build/linux)
# leaving BUILD-DIR/packages/vartok_VERSION_amd64.deb. Downloads nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/linux}" && pwd)
cd "$build"
cmake --build . --target vartok-cli vartok-host VtSoftKey VtP11Key softkey-admin vartok-modcheck vt_deb_docs vt_deb_vendorkit_docs vt_deb_manifests vt_deb_extension >/dev/null
cpack -G DEB --config "$build/CPackConfig.cmake" >cpack.log 2>&1 || { cat cpack.log; exit 1; }
ls "$build"/packages/vartok_*_amd64.deb
