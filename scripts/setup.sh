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
  nlohmann-json3-dev python3 xvfb xauth libbenchmark-dev
  chromium firefox-esr python3-websocket python3-cryptography softhsm2 libnss3 libp11-kit-dev opensc-pkcs11
  msitools wixl lintian publicsuffix python3-idna unicode-data
  x11-apps imagemagick pinentry-gtk2  # scripts/consent-screenshots.sh: the consent questions as a person sees them
  clang libclang-rt-14-dev llvm)  # the fuzz preset: libFuzzer, ASan, UBSan and the symbolizer

missing=()
for p in "${need_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm for the page library's type check: Debian's, unless the machine has one
# already (a nodejs of another origin conflicts with Debian's npm package).
command -v npm >/dev/null 2>&1 || missing+=(npm)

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
# Built from the upstream tarball of the OpenSSL that Debian ships here (the
# source version of the installed libssl-dev), cached in a folder named for
# that version: a Debian update to a new OpenSSL release gets a new folder,
# so the next set-up rebuilds and the DLLs link the fixed library.
VT_OPENSSL_VERSION=$(vt_openssl_version)
[ -n "$VT_OPENSSL_VERSION" ] || { say "cannot tell the version of the installed libssl-dev"; exit 1; }
export VT_OPENSSL_VERSION
ssl_tarball="$VT_CACHE/src/openssl_$VT_OPENSSL_VERSION.orig.tar.gz"

build_openssl() { # arch target cross-prefix
  local arch=$1 target=$2 cross=$3
  local dest="$VT_CACHE/openssl-$VT_OPENSSL_VERSION-$arch"
  if [ -f "$dest/lib/libcrypto.a" ] && [ -f "$dest/include/openssl/evp.h" ]; then
    return 0
  fi
  local work="$VT_CACHE/build-openssl-$VT_OPENSSL_VERSION-$arch"
  rm -rf "$work" "$dest.new" && mkdir -p "$work"
  say "building static libcrypto $VT_OPENSSL_VERSION for $arch (a few minutes, once)"
  tar -xzf "$ssl_tarball" -C "$work" --strip-components=1
  (cd "$work" &&
    ./Configure "$target" --cross-compile-prefix="$cross-" --prefix="$dest" --libdir=lib \
      no-shared no-asm no-tests no-engine no-module no-ui-console no-dso >"$work.log" 2>&1 &&
    make -j"${VT_JOBS:-$(nproc)}" build_libs >>"$work.log" 2>&1 &&
    grep -q "OPENSSL_VERSION_STR \"$VT_OPENSSL_VERSION\"" include/openssl/opensslv.h &&
    mkdir -p "$dest.new/lib" "$dest.new/include" &&
    cp libcrypto.a "$dest.new/lib/" &&
    cp -r include/openssl "$dest.new/include/" &&
    mv "$dest.new" "$dest") || { say "OpenSSL build for $arch failed, see $work.log"; tail -20 "$work.log"; return 1; }
  rm -rf "$work"
  say "libcrypto for $arch is in $dest"
}

# An older set-up kept libcrypto in openssl-win32/openssl-win64 without a
# version in the name; one built from the very tarball wanted is taken over
# (copied: checkouts of an older set-up still use the old folder).
adopt_unversioned() { # arch
  local old="$VT_CACHE/openssl-$1" dest="$VT_CACHE/openssl-$VT_OPENSSL_VERSION-$1"
  [ -d "$dest" ] || [ ! -f "$old/lib/libcrypto.a" ] && return 0
  grep -qs "OPENSSL_VERSION_STR \"$VT_OPENSSL_VERSION\"" "$old/include/openssl/opensslv.h" || return 0
  rm -rf "$dest.new" && cp -a "$old" "$dest.new" && mv "$dest.new" "$dest" &&
    say "libcrypto $VT_OPENSSL_VERSION for $1: taken over from $old"
}

# Debian's OpenSSL source: only the upstream (orig) tarball is used. The
# security suite's .dsc is sometimes missing while its orig tarball is there,
# so apt-get's complaint is tolerated as long as the tarball of the version
# wanted arrived; failing that, any source version of the same upstream
# release is asked for. Another release's tarball is never used.
fetch_openssl_source() {
  local src="$VT_CACHE/src"
  mkdir -p "$src"
  [ -f "$ssl_tarball" ] && return 0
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
  say "fetching the source of OpenSSL $VT_OPENSSL_VERSION"
  local v
  for v in $(apt-cache showsrc openssl | awk '/^Version:/{print $2}'); do
    [ "$(vt_upstream_version "$v")" = "$VT_OPENSSL_VERSION" ] || continue
    (cd "$src" && apt-get source --download-only -q "openssl=$v") || true
    [ -f "$ssl_tarball" ] && return 0
  done
  say "could not fetch $(basename "$ssl_tarball") from Debian's archive"
  return 1
}

mkdir -p "$VT_CACHE"
need_ssl=0
for a in win32 win64; do
  adopt_unversioned "$a"
  [ -f "$VT_CACHE/openssl-$VT_OPENSSL_VERSION-$a/lib/libcrypto.a" ] || need_ssl=1
done
[ $need_ssl = 0 ] || fetch_openssl_source
pids=()
build_openssl win32 mingw i686-w64-mingw32 & pids+=($!)
build_openssl win64 mingw64 x86_64-w64-mingw32 & pids+=($!)
for p in "${pids[@]}"; do wait "$p" || exit 1; done

# --- the project's Wine prefix -------------------------------------------------
# The prefix may be one the user pointed VT_WINEPREFIX at: only a prefix this
# set-up made (it carries the marker file) is ever deleted and made again.
prefix_marker="$WINEPREFIX/.vartok-prefix"
if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
  if [ -f "$prefix_marker" ]; then
    say "the Wine prefix $WINEPREFIX is incomplete: making it again"
    rm -rf "$WINEPREFIX"
  elif [ -e "$WINEPREFIX" ] && [ -n "$(ls -A "$WINEPREFIX" 2>/dev/null)" ]; then
    say "$WINEPREFIX is not a complete 64-bit Wine prefix (no system.reg or no syswow64)"
    say "and the project's set-up did not make it, so it is left as it is."
    say "Remove it yourself, or set VT_WINEPREFIX to a folder that does not exist yet."
    exit 1
  fi
  # Copied from a pristine prefix kept in the cache, which no run ever uses
  # (making one with wineboot takes a minute; a copy, seconds): each build
  # tree's test command takes a prefix of its own this way.
  template="$VT_CACHE/wine-template"
  if [ ! -f "$template/.vartok-prefix" ] || [ ! -f "$template/system.reg" ] ||
     [ ! -d "$template/drive_c/windows/syswow64" ]; then
    say "making the pristine Wine prefix $template"
    mkdir -p "$VT_CACHE"
    fresh=$(mktemp -d "$VT_CACHE/.wine-template.XXXXXX") && : >"$fresh/.vartok-prefix" ||
      { say "cannot make a folder in $VT_CACHE"; exit 1; }
    boot_log=$(mktemp)
    if ! WINEPREFIX="$fresh" WINEARCH=win64 wineboot -i >"$boot_log" 2>&1; then
      say "wineboot failed to make $fresh:"
      tail -20 "$boot_log"; rm -f "$boot_log"; rm -rf "$fresh"
      exit 1
    fi
    rm -f "$boot_log"
    WINEPREFIX="$fresh" wineserver -w || true
    if [ ! -f "$fresh/system.reg" ] || [ ! -d "$fresh/drive_c/windows/syswow64" ]; then
      say "wineboot ran but $fresh has no system.reg or no syswow64: is wine32 installed?"
      rm -rf "$fresh"; exit 1
    fi
    # Moved into place whole; a set-up that made one at the same time keeps its own.
    rm -rf "$template.old"
    [ -e "$template" ] && mv "$template" "$template.old"
    mv -T "$fresh" "$template" 2>/dev/null || rm -rf "$fresh"
    rm -rf "$template.old"
  fi
  say "making the Wine prefix $WINEPREFIX (a copy of $template)"
  mkdir -p "$WINEPREFIX" && : >"$prefix_marker" || { say "cannot make $WINEPREFIX"; exit 1; }
  if ! cp -a --reflink=auto "$template/." "$WINEPREFIX/"; then
    say "cannot copy $template to $WINEPREFIX"; exit 1
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
    say "the copy $WINEPREFIX has no system.reg or no syswow64"
    exit 1
  fi
fi
# A private zh_CN.UTF-8 locale so that Wine runs with code page 936 in tests.
# Made in a fresh folder and moved into place: a failed run leaves nothing
# that a later set-up would take for the locale.
if [ ! -d "$VT_CACHE/locale/zh_CN.UTF-8" ]; then
  say "making a zh_CN.UTF-8 locale for code-page 936 runs"
  mkdir -p "$VT_CACHE/locale"
  loc_tmp=$(mktemp -d "$VT_CACHE/locale/.new.XXXXXX")
  if ! localedef -i zh_CN -f UTF-8 "$loc_tmp/zh_CN.UTF-8" >"$loc_tmp.log" 2>&1 ||
     [ ! -f "$loc_tmp/zh_CN.UTF-8/LC_CTYPE" ]; then
    say "localedef could not make the zh_CN.UTF-8 locale (is the locales package installed?):"
    cat "$loc_tmp.log"; rm -rf "$loc_tmp" "$loc_tmp.log"
    exit 1
  fi
  mv "$loc_tmp/zh_CN.UTF-8" "$VT_CACHE/locale/" && rm -rf "$loc_tmp" "$loc_tmp.log"
fi
# TypeScript for the page library's type check, a pinned version from the npm
# registry in a folder of the cache named for it (made aside, moved into place).
VT_TYPESCRIPT_VERSION=${VT_TYPESCRIPT_VERSION:?scripts/env.sh sets it}
ts_dir="$VT_CACHE/typescript-$VT_TYPESCRIPT_VERSION"
if [ ! -x "$ts_dir/node_modules/.bin/tsc" ]; then
  say "installing typescript $VT_TYPESCRIPT_VERSION into $ts_dir"
  ts_tmp=$(mktemp -d "$VT_CACHE/.typescript.XXXXXX")
  if ! npm install --prefix "$ts_tmp" --no-save --no-audit --no-fund --ignore-scripts \
       "typescript@$VT_TYPESCRIPT_VERSION" >"$ts_tmp.log" 2>&1 || [ ! -x "$ts_tmp/node_modules/.bin/tsc" ]; then
    say "npm could not install typescript $VT_TYPESCRIPT_VERSION:"
    tail -20 "$ts_tmp.log"; rm -rf "$ts_tmp" "$ts_tmp.log"
    exit 1
  fi
  rm -rf "$ts_dir" && mv "$ts_tmp" "$ts_dir" && rm -f "$ts_tmp.log"
fi
say "ready"
