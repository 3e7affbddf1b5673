#!/usr/bin/env bash
# What the Debian package holds, read without installing it:
#   deb_contents_test.sh PACKAGE.deb SOURCE-DIR
# files and their modes, the host's manifests and the extension they allow,
# control fields, conffiles, dependencies, lintian.
set -uo pipefail
deb=$1 source=$2
failed=0 passed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }
listing=$(dpkg-deb -c "$deb") || { echo "FAIL not a package: $deb"; exit 1; }
ctl=$(mktemp -d)
trap 'rm -rf "$ctl"' EXIT
dpkg-deb -e "$deb" "$ctl/DEBIAN"

VERSION=$(dpkg-deb -f "$deb" Version)
# PATH | MODE | what
while IFS='|' read -r path mode what; do
  path=${path//\$VERSION/$VERSION}
  line=$(awk -v p="./$path" '$6 == p' <<<"$listing")
  if [ -z "$line" ]; then fail "$what: ./$path not in the package"
  elif [ "${line%% *}" != "$mode" ]; then fail "$what: ./$path is ${line%% *}, expected $mode"
  else pass; fi
done <<'EOF2'
usr/bin/vartok-cli|-rwxr-xr-x|command-line host
usr/lib/x86_64-linux-gnu/vartok/VtSoftKey.so|-rw-r--r--|software key module
usr/lib/x86_64-linux-gnu/vartok/softkey-admin|-rwxr-xr-x|software key's administration tool
usr/lib/x86_64-linux-gnu/vartok/VtP11Key.so|-rw-r--r--|PKCS#11 key module
usr/lib/x86_64-linux-gnu/vartok/vartok-host|-rwxr-xr-x|browser host
usr/lib/x86_64-linux-gnu/vartok/chromium/com.orvane.vartok.json|-rw-r--r--|Chromium's host manifest
etc/chromium/native-messaging-hosts/com.orvane.vartok.json|lrwxrwxrwx|link where Chromium reads the manifest
usr/lib/mozilla/native-messaging-hosts/com.orvane.vartok.json|-rw-r--r--|Firefox's host manifest
usr/share/vartok/vartok.crx|-rw-r--r--|browser extension, signed CRX3
usr/share/vartok/updates.xml|-rw-r--r--|the CRX's update manifest
usr/lib/chromium/extensions/|drwxr-xr-x|Chromium's external-extension folder, readable by every user
usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/vartok@orvane.example/manifest.json|-rw-r--r--|Firefox's system add-on
etc/vartok/softkey-keytype.reg|-rw-r--r--|sample key-type configuration
etc/vartok/p11key-keytype.reg|-rw-r--r--|PKCS#11 key-type configuration
etc/vartok/p11key.conf|-rw-r--r--|PKCS#11 key's settings
usr/share/doc/vartok/README.md|-rw-r--r--|documentation
usr/share/doc/vartok/docs/admin.md|-rw-r--r--|administrators' documentation
usr/share/doc/vartok/docs/pages.md|-rw-r--r--|page authors' documentation
usr/share/doc/vartok/docs/vendors.md|-rw-r--r--|key vendors' documentation
usr/share/doc/vartok/README.Debian|-rw-r--r--|what the package installs, for administrators
usr/share/doc/vartok/softkey.md|-rw-r--r--|software key's documentation
usr/share/doc/vartok/p11key.md|-rw-r--r--|PKCS#11 key's documentation
usr/share/doc/vartok/copyright|-rw-r--r--|copyright
usr/share/doc/vartok/changelog.gz|-rw-r--r--|changelog
usr/share/man/man1/vartok-cli.1.gz|-rw-r--r--|manual page
usr/bin/vartok-modcheck|-rwxr-xr-x|vendor kit: the module check
usr/include/vartok/key_module.h|-rw-r--r--|vendor kit: the module contract's header
usr/share/vartok/modcheck-report.schema.json|-rw-r--r--|vendor kit: the check's report schema
usr/share/man/man1/vartok-modcheck.1.gz|-rw-r--r--|vendor kit: the check's manual page
usr/share/doc/vartok/examples/vendor-module/sample_module.c|-rw-r--r--|vendor kit: the sample module
usr/share/doc/vartok/examples/vendor-module/CMakeLists.txt|-rw-r--r--|vendor kit: the sample's build
usr/share/doc/vartok/examples/vendor-module/samplekey-keytype.reg|-rw-r--r--|vendor kit: the sample's key type
EOF2

# Nothing but these programs is executable, nothing is set-id or writable by others.
extra=$(awk '$1 ~ /^-/ && ($1 ~ /x/ || $1 ~ /[sS]/ || substr($1, 9, 1) == "w") { print $6 }' <<<"$listing" \
  | grep -vxE '\./usr/bin/vartok-(cli|modcheck)|\./usr/lib/x86_64-linux-gnu/vartok/(softkey-admin|vartok-host)')
if [ -z "$extra" ]; then pass; else fail "unexpected modes: $extra"; fi

# The link in Chromium's folder points, absolutely, at the packaged manifest.
link=$(awk '$6 == "./etc/chromium/native-messaging-hosts/com.orvane.vartok.json" { print $8 }' <<<"$listing")
if [ "$link" = /usr/lib/x86_64-linux-gnu/vartok/chromium/com.orvane.vartok.json ]; then pass; else fail "Chromium's link points at '$link'"; fi

# The manifests name the installed host and exactly the IDs of the packaged
# extension: Chromium's from the key the CRX is signed with (and its manifest
# carries), Firefox's its gecko ID. Chromium's external-extension file names
# the CRX at the version it holds; Firefox's folder is the extension's.
tree=$(mktemp -d)
trap 'rm -rf "$ctl" "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
while IFS= read -r line; do
  case $line in ok*) pass ;; *) fail "$line" ;; esac
done < <(/usr/bin/python3 - "$tree" "$VERSION" "$source" <<'PY'
import base64, glob, hashlib, io, json, os, sys, zipfile
tree, version, source = sys.argv[1:]
sys.path.insert(0, os.path.join(source, "tests", "browser"))
from extension_test import read_crx3, chromium_id as id_of_key
host = "/usr/lib/x86_64-linux-gnu/vartok/vartok-host"
def say(ok, what):
    print("ok" if ok else what)
folder = os.path.join(source, "extension")
files = sorted(os.path.relpath(os.path.join(t, n), folder) for t, _, ns in os.walk(folder) for n in ns)
with open(os.path.join(folder, "manifest.json")) as f:
    source_manifest = json.load(f)
try:
    der, crx_id, archive = read_crx3(os.path.join(tree, "usr/share/vartok/vartok.crx"))
    with zipfile.ZipFile(io.BytesIO(archive)) as z:
        names = sorted(z.namelist())
        manifest = json.loads(z.read("manifest.json"))
        say(names == files and all(z.read(n) == open(os.path.join(folder, n), "rb").read()
                                   for n in names if n != "manifest.json"),
            "the CRX does not hold the extension folder: %s" % names)
    say(manifest.get("key") == base64.b64encode(der).decode(),
        "the CRX's manifest key is not the key it is signed with")
except Exception as e:
    say(False, "the CRX is no valid CRX3: %r" % e)
    manifest = {}
say(manifest.get("version") == version, "the extension's version is %s" % manifest.get("version"))
chromium_id = id_of_key(manifest.get("key", ""))
gecko_id = manifest.get("browser_specific_settings", {}).get("gecko", {}).get("id")
external = glob.glob(os.path.join(tree, "usr/lib/chromium/extensions/*"))
say([os.path.basename(p) for p in external] == [chromium_id + ".json"],
    "Chromium's external-extension folder holds %s, not %s.json" % (external, chromium_id))
if external:
    with open(external[0]) as f:
        say(json.load(f) == {"external_crx": "/usr/share/vartok/vartok.crx", "external_version": version},
            "%s does not name the CRX at %s" % (external[0], version))
ff = os.path.join(tree, "usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}", gecko_id or "?")
ff_files = sorted(os.path.relpath(os.path.join(t, n), ff) for t, _, ns in os.walk(ff) for n in ns)
say(ff_files == files and all(open(os.path.join(ff, n), "rb").read() == open(os.path.join(folder, n), "rb").read()
                              for n in files if n != "manifest.json")
    and json.load(open(os.path.join(ff, "manifest.json"))) == source_manifest,
    "Firefox's system add-on folder is not the extension's: %s" % ff_files)
common = {"name": "com.orvane.vartok", "description": "Vartok certificate enrolment", "path": host, "type": "stdio"}
for rel, allowed in (("usr/lib/x86_64-linux-gnu/vartok/chromium/com.orvane.vartok.json",
                      {"allowed_origins": ["chrome-extension://%s/" % chromium_id]}),
                     ("usr/lib/mozilla/native-messaging-hosts/com.orvane.vartok.json",
                      {"allowed_extensions": [gecko_id]})):
    with open(os.path.join(tree, rel)) as f:
        got = json.load(f)
    say(got == dict(common, **allowed), "%s: %s, expected %s" % (rel, json.dumps(got), json.dumps(dict(common, **allowed))))
PY
)
# The installed host is the program the manifests name.
if [ -x "$tree/usr/lib/x86_64-linux-gnu/vartok/vartok-host" ] && file -b "$tree/usr/lib/x86_64-linux-gnu/vartok/vartok-host" | grep -q '^ELF 64-bit.*executable'; then pass
else fail "vartok-host is no executable: $(file -b "$tree/usr/lib/x86_64-linux-gnu/vartok/vartok-host")"; fi

# Everything is owned by root.
if awk '$2 != "root/root" { bad = 1 } END { exit bad }' <<<"$listing"; then pass; else fail "files not owned by root/root"; fi

# The sample configuration names the installed module.
sample=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./etc/vartok/softkey-keytype.reg)
if grep -qx '"TEVHardCtrlPath"="/usr/lib/x86_64-linux-gnu/vartok/VtSoftKey.so"' <<<"$sample"; then pass; else fail "sample configuration does not name /usr/lib/x86_64-linux-gnu/vartok/VtSoftKey.so"; fi
# The PKCS#11 samples: key type 08 on the installed module, which loads
# Debian's OpenSC library (SoftHSM2's named as the other example).
p11reg=$(cat "$tree/etc/vartok/p11key-keytype.reg")
if grep -qx '"TEVHardCtrlPath"="/usr/lib/x86_64-linux-gnu/vartok/VtP11Key.so"' <<<"$p11reg" \
   && grep -qx '\[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\CertDllConfig\\P11Ky08\]' <<<"$p11reg"; then pass
else fail "p11key-keytype.reg does not configure type 08 on the installed VtP11Key.so"; fi
if [ "$(grep -E '^ *Library *=' "$tree/etc/vartok/p11key.conf")" = "Library = /usr/lib/x86_64-linux-gnu/opensc-pkcs11.so" ] \
   && grep -q '/usr/lib/softhsm/libsofthsm2.so' "$tree/etc/vartok/p11key.conf"; then pass
else fail "p11key.conf does not name OpenSC's library (and SoftHSM2's as the other example)"; fi

# The configuration files are conffiles, and nothing else is: the manifests
# and the link go with the package at dpkg -r.
conffiles=$(sort "$ctl/DEBIAN/conffiles" 2>/dev/null | tr '\n' ' ')
want="/etc/vartok/p11key-keytype.reg /etc/vartok/p11key.conf /etc/vartok/softkey-keytype.reg "
if [ "$conffiles" = "$want" ]; then pass; else fail "conffiles are '$conffiles', expected '$want'"; fi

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

# Browsers and token software are suggested, not needed.
suggests=$(field Suggests)
if [ "$suggests" = "chromium | firefox-esr, opensc-pkcs11 | softhsm2" ]; then pass; else fail "Suggests is '$suggests'"; fi
recommends=$(field Recommends)
if [ -z "$recommends" ]; then pass; else fail "Recommends is '$recommends'"; fi

# lintian: no error and no warning (informational tags are not checked).
out=$(lintian --fail-on error,warning "$deb" 2>&1); rc=$?
out=$(grep -v 'running with root privileges' <<<"$out")
if [ $rc -eq 0 ]; then pass; else fail "lintian (exit $rc): $out"; fi
[ -n "$out" ] && echo "lintian says: $out"

echo "summary: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
