# Shared settings for the project's scripts (sourced, not run).
export VT_CACHE="${VT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vartok}"
export WINEPREFIX="${VT_WINEPREFIX:-$VT_CACHE/wine}"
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
# The TypeScript the page library's type check runs (scripts/setup.sh puts it
# in $VT_CACHE/typescript-VERSION).
export VT_TYPESCRIPT_VERSION=5.9.3
