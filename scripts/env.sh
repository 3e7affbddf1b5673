# Shared settings for the project's scripts (sourced, not run).
export VT_CACHE="${VT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vartok}"
export WINEPREFIX="${VT_WINEPREFIX:-$VT_CACHE/wine}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win64
