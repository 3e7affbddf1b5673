# Sourced by the vartok-cli tests that print each failure as [FAIL]: the
# failure flag, fail, and check, which runs $cli once.
#   check NAME EXPECTED-EXIT EXPECTED-TEXT ARGUMENT...
# passes when vartok-cli exits EXPECTED-EXIT and its stdout+stderr holds
# EXPECTED-TEXT.
failed=0
fail() { echo "[FAIL] $*"; failed=1; }

check() {
  local name=$1 want_rc=$2 want=$3; shift 3
  local out rc
  out=$("$cli" "$@" 2>&1); rc=$?
  [ "$rc" = "$want_rc" ] || fail "$name: exit $rc, expected $want_rc: $out"
  case "$out" in *"$want"*) ;; *) fail "$name: no \"$want\" in: $out" ;; esac
}
