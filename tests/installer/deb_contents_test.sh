#!/usr/bin/env bash
# What the Debian package holds, read without installing it:
#   deb_contents_test.sh PACKAGE.deb
# files and their modes, control fields, conffiles, dependencies, lintian.
set -uo pipefail
deb=$1
failed=0 passed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }
listing=$(dpkg-deb -c "$deb") || { echo "FAIL not a package: $deb"; exit 1; }
ctl=$(mktemp -d)
trap 'rm -rf "$ctl"' EXIT
dpkg-deb -e "$deb" "$ctl/DEBIAN"

# PATH | MODE | what
while IFS='|' read -r path mode what; do
  line=$(awk -v p="./$path" '$6 == p' <<<"$listing")
  if [ -z "$line" ]; then fail "$what: ./$path not in the package"
  elif [ "${line%% *}" != "$mode" ]; then fail "$what: ./$path is ${line%% *}, expected $mode"
  else pass; fi
done <<'EOF2'
usr/bin/vartok-cli|-rwxr-xr-x|command-line host
usr/lib/x86_64-linux-gnu/vartok/VtSoftKey.so|-rw-r--r--|software key module
usr/lib/x86_64-linux-gnu/vartok/softkey-admin|-rwxr-xr-x|software key's administration tool
etc/vartok/softkey-keytype.reg|-rw-r--r--|sample key-type configuration
usr/share/doc/vartok/README.md|-rw-r--r--|documentation
usr/share/doc/vartok/softkey.md|-rw-r--r--|software key's documentation
usr/share/doc/vartok/copyright|-rw-r--r--|copyright
usr/share/doc/vartok/changelog.gz|-rw-r--r--|changelog
usr/share/man/man1/vartok-cli.1.gz|-rw-r--r--|manual page
EOF2

# Everything is owned by root.
if awk '$2 != "root/root" { bad = 1 } END { exit bad }' <<<"$listing"; then pass; else fail "files not owned by root/root"; fi

# The sample configuration names the installed module.
sample=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./etc/vartok/softkey-keytype.reg)
if grep -qx '"TEVHardCtrlPath"="/usr/lib/x86_64-linux-gnu/vartok/VtSoftKey.so"' <<<"$sample"; then pass; else fail "sample configuration does not name /usr/lib/x86_64-linux-gnu/vartok/VtSoftKey.so"; fi
if grep -qx '/etc/vartok/softkey-keytype.reg' "$ctl/DEBIAN/conffiles" 2>/dev/null; then pass; else fail "sample configuration is no conffile"; fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vartok ] && pass || fail "Package is $(field Package)"
[ "$(field Architecture)" = amd64 ] && pass || fail "Architecture is $(field Architecture)"
want_version=$(basename "$deb" | sed -E 's/^vartok_(.*)_amd64\.deb$/\1/')
[ "$(field Version)" = "$want_version" ] && pass || fail "Version $(field Version) is not the file name's $want_version"
# Dependencies are those of the binaries' libraries, with versions (dpkg-shlibdeps).
depends=$(field Depends)
for lib in libc6 libssl3 libstdc++6 libgcc-s1; do
  if grep -Eq "(^|, )${lib//+/\\+} \(>= [^)]+\)" <<<"$depends"; then pass; else fail "Depends lacks a versioned $lib: $depends"; fi
done

# lintian: no error and no warning (informational tags are not checked).
out=$(lintian --fail-on error,warning "$deb" 2>&1); rc=$?
out=$(grep -v 'running with root privileges' <<<"$out")
if [ $rc -eq 0 ]; then pass; else fail "lintian (exit $rc): $out"; fi
[ -n "$out" ] && echo "lintian says: $out"

echo "summary: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
