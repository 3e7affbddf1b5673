#!/usr/bin/env bash
# Rewrites the committed copies of the member table (README.md's table, the
# page library's list) from src/core/members.table; the build checks them.
root=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$root/cmake/members.py" write "$root/src/core/members.table" "$root/README.md" "$root/pagelib/vartok.js"
