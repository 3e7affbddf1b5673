#!/usr/bin/env bash
# vartok-cli and the origin policy: the sample .reg's policy, as the
# machine's file, as --policy shows it; calls made as a page (--origin)
# refused or let through, the denial's log record, a policy with bad entries;
# and that only the machine's file names a policy: a --reg file's is none,
# and a machine file that someone but root could change is refused.
# The machine's file is named by VARTOK_MACHINE_CONFIG: a file this test
# writes (as root, 0644, in a folder of its own) in place of
# /etc/vartok/vartok.reg.
#   origin_policy_cli.sh VARTOK-CLI SAMPLE.reg WORK-DIR
# Exit status 0 when every case passed; each failure is printed as [FAIL].
set -uo pipefail
# The machine's file must be root's: run by another user, the test runs again
# in a user namespace of its own in which that user is root, so that the
# files it writes are root's there; with no such namespace it is skipped (77).
if [ "$(id -u)" != 0 ]; then
  unshare --map-root-user true 2>/dev/null ||
    { echo "origin policy through vartok-cli: skipped, it needs root or a user namespace"; exit 77; }
  exec unshare --map-root-user bash "$0" "$@"
fi
cli=$1 sample=$2 work=$3
rm -rf "$work" && mkdir -p "$work/log" "$work/machine" || exit 1
chmod 0755 "$work/machine" && cp "$sample" "$work/machine/vartok.reg" && chmod 0644 "$work/machine/vartok.reg" || exit 1
export VARTOK_MACHINE_CONFIG="$work/machine/vartok.reg"
. "$(dirname "${BASH_SOURCE[0]}")/cli_check.sh"

check "sample policy" 0 $'origin policy: 2 entries\n  allowed: https://bank.example\n  allowed: https://*.bank.example' \
  --reg "$sample" --policy
VARTOK_MACHINE_CONFIG="$work/none.reg" check "no policy" 0 "origin policy: none (each page is asked about, ConsentMode ask)" --policy
check "refused page" 1 "GetIDValue: errorNo -10006, returned -10006: The page is not allowed to use this control." \
  --reg "$sample" --log "$work/log" --origin "https://evil.example/enrol?sid=7" GetIDValue 07 SN-1
check "allowed page reaches the module loader" 1 "checkDriver: errorNo -10000" \
  --reg "$sample" --log "$work/log" --origin "https://www.bank.example/" checkDriver 07
check "apex of a wildcard is refused" 1 "checkDriver: errorNo -10006" \
  --reg "$sample" --log "$work/log" --origin "https://bank.example.evil.example/" checkDriver 07
check "local call under a policy" 1 "checkDriver: errorNo -10000" --reg "$sample" --log "$work/log" checkDriver 07

records=$(cat "$work"/log/*.log 2>/dev/null | tr -d '\r')
[ "$(grep -c '_checkOrigin' <<<"$records")" = 2 ] || fail "two denial records expected: $records"
grep -q $'^\t\\[page not allowed: origin = https://evil.example\\]$' <<<"$records" ||
  fail "the denial names the origin, not the query: $records"

# Bad entries are shown as ignored and never widen the policy.
mkdir -p "$work/bad" && chmod 0755 "$work/bad" || exit 1
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\VartokPolicy]\r\n'
  # "*", "https://bank.example/", "http://localhost:8080"
  printf '"AllowedOrigins"=hex(7):2a,00,00,00,68,00,74,00,74,00,70,00,73,00,3a,00,2f,00,2f,00,\\\r\n'
  printf '  62,00,61,00,6e,00,6b,00,2e,00,65,00,78,00,61,00,6d,00,70,00,6c,00,65,00,2f,00,00,00,\\\r\n'
  printf '  68,00,74,00,74,00,70,00,3a,00,2f,00,2f,00,6c,00,6f,00,63,00,61,00,6c,00,68,00,6f,00,\\\r\n'
  printf '  73,00,74,00,3a,00,38,00,30,00,38,00,30,00,00,00,00,00\r\n'
} >"$work/bad/vartok.reg"
chmod 0644 "$work/bad/vartok.reg"
VARTOK_MACHINE_CONFIG="$work/bad/vartok.reg" check "bad entries" 0 \
  $'origin policy: 3 entries\n  ignored (bad entry): *\n  ignored (bad entry): https://bank.example/\n  allowed: http://localhost:8080' \
  --policy
VARTOK_MACHINE_CONFIG="$work/bad/vartok.reg" check "bad entries allow nothing" 1 "checkDriver: errorNo -10006" \
  --reg "$sample" --log "$work/log" --origin "https://bank.example/" checkDriver 07

# A user's own file names no policy: neither one of its own ("*" and
# http://localhost:8080 above) nor in place of the machine's.
VARTOK_MACHINE_CONFIG="$work/none.reg" check "a --reg file's policy is none" 0 \
  "origin policy: none (each page is asked about, ConsentMode ask)" --reg "$work/bad/vartok.reg" --policy
check "a --reg file's policy does not replace the machine's" 1 "checkDriver: errorNo -10006" \
  --reg "$work/bad/vartok.reg" --log "$work/log" --origin "http://localhost:8080/" checkDriver 07

# A machine file that someone but root could change is no policy at all.
for mode in 0664 0646; do
  chmod "$mode" "$work/machine/vartok.reg"
  check "machine file mode $mode" 2 "the machine's origin policy cannot be used" --policy
  check "machine file mode $mode, a page" 2 "the machine's origin policy cannot be used" \
    --reg "$sample" --log "$work/log" --origin "https://bank.example/" checkDriver 07
done
chmod 0644 "$work/machine/vartok.reg"
chmod 0777 "$work/machine"
check "a folder others may change" 2 "the machine's origin policy cannot be used" --policy
chmod 0755 "$work/machine"
ln -s "$work/machine/vartok.reg" "$work/link.reg"
VARTOK_MACHINE_CONFIG="$work/link.reg" check "a link to the machine file" 2 "the machine's origin policy cannot be used" --policy
chown 65534 "$work/machine/vartok.reg" 2>/dev/null &&
  check "a file another user owns" 2 "the machine's origin policy cannot be used" --policy
chown 0 "$work/machine/vartok.reg" 2>/dev/null
check "local code needs no policy" 1 "checkDriver: errorNo -10000" --reg "$sample" --log "$work/log" checkDriver 07

[ $failed = 0 ] && echo "origin policy through vartok-cli: all cases passed"
exit $failed
