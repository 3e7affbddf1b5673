#!/usr/bin/env bash
# Brings a Debian 12 machine to the point where every preset builds and every
# test runs: packages from Debian's archive, a static libcrypto per Windows
# target (built once from Debian's OpenSSL source package and cached outside
# the build tree), and a headless Wine prefix of the project's own.
# Quick no-op when everything is already in place.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/env.sh"

say() { printf '[setup] %s\n' "$*"; }

need_pkgs=(cmake ninja-build g++ pkg-config
  mingw-w64 mingw-w64-tools
  wine wine64 wine32:i386 libwine-dev
  libssl-dev openssl googletest libgtest-dev valgrind
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 locales dpkg-dev xz-utils
  xvfb xauth libbenchmark-dev
  msitools wixl lintian)

missing=()
for p in "${need_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo_() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

if [ ${#missing[@]} -gt 0 ]; then
  say "installing: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    say "enabling the i386 architecture (wine32)"
    sudo_ dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  sudo_ apt-get update -q
  sudo_ apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# --- static libcrypto for the Windows targets --------------------------------
build_openssl() { # arch target prefix
  local arch=$1 target=$2 cross=$3
  local dest="$VT_CACHE/openssl-$arch"
  if [ -f "$dest/lib/libcrypto.a" ] && [ -f "$dest/include/openssl/evp.h" ]; then
    return 0
  fi
  local tarball
  tarball=$(ls "$VT_CACHE"/src/openssl_*.orig.tar.gz | head -1)
  local work="$VT_CACHE/build-openssl-$arch"
  rm -rf "$work" && mkdir -p "$work"
  say "building static libcrypto for $arch (a few minutes, once)"
  tar -xzf "$tarball" -C "$work" --strip-components=1
  (cd "$work" &&
    ./Configure "$target" --cross-compile-prefix="$cross-" --prefix="$dest" --libdir=lib \
      no-shared no-asm no-tests no-engine no-module no-ui-console no-dso >"$work.log" 2>&1 &&
    make -j"$(nproc)" build_libs >>"$work.log" 2>&1 &&
    mkdir -p "$dest/lib" "$dest/include" &&
    cp libcrypto.a "$dest/lib/" &&
    cp -r include/openssl "$dest/include/") || { say "OpenSSL build for $arch failed, see $work.log"; tail -20 "$work.log"; return 1; }
  rm -rf "$work"
  say "libcrypto for $arch is in $dest"
}


# Debian's OpenSSL source: only the upstream (orig) tarball is used. The
# security suite's .dsc is sometimes missing while its orig tarball is there,
# so apt-get's complaint is tolerated as long as a tarball arrived; failing
# that, the main suite's version is asked for.
fetch_openssl_source() {
  local src="$VT_CACHE/src"
  mkdir -p "$src"
  ls "$src"/openssl_*.orig.tar.gz >/dev/null 2>&1 && return 0
  if ! grep -rqs 'deb-src' /etc/apt/sources.list.d/ /etc/apt/sources.list 2>/dev/null; then
    say "enabling Debian's source index"
    sudo_ tee /etc/apt/sources.list.d/vartok-src.sources >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    sudo_ apt-get update -q
  fi
  say "fetching Debian's OpenSSL source package"
  (cd "$src" && apt-get source --download-only -q openssl) || true
  if ! ls "$src"/openssl_*.orig.tar.gz >/dev/null 2>&1; then
    local v
    for v in $(apt-cache showsrc openssl | awk '/^Version:/{print $2}'); do
      (cd "$src" && apt-get source --download-only -q "openssl=$v") || true
      ls "$src"/openssl_*.orig.tar.gz >/dev/null 2>&1 && break
    done
  fi
  ls "$src"/openssl_*.orig.tar.gz >/dev/null 2>&1 || { say "could not fetch OpenSSL's source"; return 1; }
}

mkdir -p "$VT_CACHE"
need_ssl=0
for a in win32 win64; do [ -f "$VT_CACHE/openssl-$a/lib/libcrypto.a" ] || need_ssl=1; done
[ $need_ssl = 0 ] || fetch_openssl_source
pids=()
build_openssl win32 mingw i686-w64-mingw32 & pids+=($!)
build_openssl win64 mingw64 x86_64-w64-mingw32 & pids+=($!)
for p in "${pids[@]}"; do wait "$p" || exit 1; done

# --- the project's Wine prefix -------------------------------------------------
if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
  say "making the Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  WINEARCH=win64 wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
# A private zh_CN.UTF-8 locale so that Wine runs with code page 936 in tests.
if [ ! -d "$VT_CACHE/locale/zh_CN.UTF-8" ]; then
  say "making a zh_CN.UTF-8 locale for code-page 936 runs"
  mkdir -p "$VT_CACHE/locale"
  localedef -i zh_CN -f UTF-8 "$VT_CACHE/locale/zh_CN.UTF-8" || true
fi
say "ready"
