# Shared settings for the project's scripts (sourced, not run).
export VT_CACHE="${VT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vartok}"
# A Wine prefix per checkout (build/wine, a copy of the pristine prefix that
# scripts/setup.sh keeps in the cache), so that two checkouts' runs never
# share a registry or a log folder (C:\mrv); VT_WINEPREFIX names another.
# scripts/test.sh and scripts/bench.sh hold vt_hold_run_lock for their whole run,
# so that two runs on one prefix wait for each other.
export WINEPREFIX="${VT_WINEPREFIX:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/wine}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win64
# The Windows targets link a static libcrypto built from the upstream release
# of the installed libssl-dev (3.0.22 for 3.0.22-1~deb12u2), kept in
# $VT_CACHE/openssl-$VT_OPENSSL_VERSION-win32 and -win64.
vt_upstream_version() { local v=${1#*:}; printf '%s' "${v%-*}"; }
vt_openssl_version() { vt_upstream_version "$(dpkg-query -W -f='${source:Version}' libssl-dev 2>/dev/null)"; }
VT_OPENSSL_VERSION=$(vt_openssl_version)
export VT_OPENSSL_VERSION
# vt_hold_run_lock WHO SCRIPT [ARG]...: runs SCRIPT again (by exec) under
# the prefix's run lock, WINEPREFIX.lock, waiting while another run holds
# it; a script already run under it (VT_RUN_LOCK_HELD names the prefix)
# goes on. flock -o: the programs the run starts (wineserver, browsers) do
# not hold the lock past the run's end.
vt_hold_run_lock() {
  [ "${VT_RUN_LOCK_HELD:-}" = "$WINEPREFIX" ] && return 0
  local who=$1
  shift
  mkdir -p "$(dirname "$WINEPREFIX")" || return 1
  flock -n "$WINEPREFIX.lock" true || echo "[$who] another run holds $WINEPREFIX.lock: waiting for it to end"
  VT_RUN_LOCK_HELD=$WINEPREFIX exec flock -o "$WINEPREFIX.lock" bash "$@"
}
# The TypeScript the page library's type check runs (scripts/setup.sh puts it
# in $VT_CACHE/typescript-VERSION).
export VT_TYPESCRIPT_VERSION=5.9.3
