#!/usr/bin/env bash
# vartok-cli, the real control and our real key modules together (the
# software key; the PKCS#11 key over a SoftHSM2 token): a call made as a page
# (--origin) reaches the module with the page's origin, so the PIN settings
# VARTOK_SOFTKEY_PIN and VARTOK_P11_PIN serve local code only and a page's
# PIN comes from the person, through a scripted pinentry that is told the
# site and the key.
#   page_pin_cli.sh VARTOK-CLI INSTALLED-MODULES-RECORD SOFTKEY-ADMIN SCRIPTED-PINENTRY WORK-DIR
# INSTALLED-MODULES-RECORD is the build's installed-modules-dir: the modules
# are configured where the build installed them, a short folder, since the
# control takes module paths of up to 127 characters and the build tree may
# be deeper.
# Exit status 0 when every case passed; each failure is printed as [FAIL].
set -uo pipefail
cli=$1 record=$2 admin=$3 pinentry=$4 work=$5
softhsm=/usr/lib/softhsm/libsofthsm2.so
rm -rf "$work" && mkdir -p "$work/log" "$work/home" || exit 1
failed=0
fail() { echo "[FAIL] $*"; failed=1; }

IFS= read -r modules <"$record" && [ -f "$modules/VtSoftKey.so" ] && [ -f "$modules/VtP11Key.so" ] ||
  { echo "[FAIL] no installed modules in the folder $record names: build the preset"; exit 1; }

pin=246810 wrong=135790 sopin=87654321
export HOME=$work/home VARTOK_SOFTKEY_STORE=$work/store
unset XDG_CONFIG_HOME VARTOK_SOFTKEY_PIN VARTOK_P11_PIN VARTOK_P11_SO_PIN DISPLAY LC_ALL LC_MESSAGES
# The prompt's language follows the locale: English here, whatever the machine's.
export LANG=C.UTF-8
# No machine policy: the pages are the person's remembered "always" answers,
# so no consent question is put (and none could be: the dialog is off).
export VARTOK_MACHINE_CONFIG=$work/none.reg VARTOK_CONSENT_DIALOG=off
mkdir -p "$HOME/.config/vartok" && chmod 700 "$HOME/.config/vartok" || exit 1
printf 'allow https://bank.example\nallow https://shop.example\n' >"$HOME/.config/vartok/consent" &&
  chmod 600 "$HOME/.config/vartok/consent" || exit 1
reg=$work/keytype.reg
{
  printf 'Windows Registry Editor Version 5.00\r\n'
  for t in SoftK07:VtSoftKey.so P11Ky08:VtP11Key.so; do
    printf '\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\CertDllConfig\\%s]\r\n"TEVHardCtrlPath"="%s"\r\n"TEVSoftCtrlPath"="%s"\r\n' \
      "${t%%:*}" "$modules/${t#*:}" "$modules/${t#*:}"
  done
} >"$reg"
export VARTOK_PINENTRY=$pinentry FAKE_PINENTRY_LOG=$work/pinentry.log

# The software key, its PIN set by local code.
softkey=SK-PAGE
"$admin" plug "$softkey" >"$work/admin.out" 2>&1 || { echo "[FAIL] softkey-admin plug: $(cat "$work/admin.out")"; exit 1; }
out=$("$cli" --reg "$reg" --log "$work/log" initCard "$pin" 07 2>&1) ||
  { echo "[FAIL] initCard as local code: $out"; exit 1; }

# A SoftHSM2 token of this run's own, made with its user PIN.
mkdir -m 700 "$work/tokens" || exit 1
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$work/tokens" >"$work/softhsm2.conf"
printf 'Library = %s\n' "$softhsm" >"$work/p11key.conf"
export SOFTHSM2_CONF=$work/softhsm2.conf VARTOK_P11_CONF=$work/p11key.conf
out=$(softhsm2-util --init-token --free --label vartok --so-pin "$sopin" --pin "$pin" 2>&1) ||
  { echo "[FAIL] softhsm2-util --init-token: $out"; exit 1; }
token=$("$cli" --reg "$reg" --log "$work/log" getMediaID 08 2>/dev/null)
[[ $token =~ ^[0-9a-f]{16}$ ]] || { echo "[FAIL] getMediaID 08 as local code: $token"; exit 1; }

# name | origin (- for local code) | the PIN setting | pinentry's answer
# (cancel, or the PIN it types) | errorNo | asked (yes/no); each case is
# run on both keys.
cases=(
  "local code: the setting serves, nobody is asked|-|$pin|cancel|0|no"
  "local code: a wrong setting is tried, nobody is asked|-|$wrong|$pin|-200|no"
  "a page: the right setting is not taken, the person cancels|https://bank.example/enrol|$pin|cancel|-200|yes"
  "a page: the right setting is not taken, the person types a wrong PIN|https://bank.example/enrol|$pin|$wrong|-200|yes"
  "a page: the person types the PIN|https://bank.example/enrol|$wrong|$pin|0|yes"
  "another page: asked for itself|https://shop.example/pay|$pin|$pin|0|yes"
)
n=0
for k in "07 $softkey VARTOK_SOFTKEY_PIN" "08 $token VARTOK_P11_PIN"; do
for c in "${cases[@]}"; do
  read -r type key setting_name <<<"$k"
  IFS='|' read -r name origin setting answer want asked <<<"$c"
  name="key type $type: $name"
  n=$((n + 1))
  rm -f "$work/pinentry.log"
  args=(--reg "$reg" --log "$work/log")
  [ "$origin" != - ] && args+=(--origin "$origin")
  if [ "$answer" = cancel ]; then mode=cancel answer_pin=; else mode=answer answer_pin=$answer; fi
  out=$(env "$setting_name=$setting" FAKE_PINENTRY_MODE=$mode FAKE_PINENTRY_PIN=$answer_pin \
    "$cli" "${args[@]}" CreatePKCS10 "CN=Case $n;KEY=EC256" "$type" "$key" 2>&1)
  grep -Eq "^CreatePKCS10: errorNo $want(,|$)" <<<"$out" || fail "$name: expected errorNo $want, got: $out"
  got=no
  grep -q '^GETPIN$' "$work/pinentry.log" 2>/dev/null && got=yes
  [ "$got" = "$asked" ] || fail "$name: asked for the PIN: $got, expected $asked"
  if [ "$asked" = yes ]; then
    site=${origin%/*}
    desc=$(grep '^SETDESC ' "$work/pinentry.log" 2>/dev/null)
    case "$desc" in *"Site: $site%0A"*) ;; *) fail "$name: the prompt names the site $site: $desc" ;; esac
    case "$desc" in *"$key"*) ;; *) fail "$name: the prompt names the key $key: $desc" ;; esac
  fi
done
done

[ "$failed" = 0 ] && echo "all $n page PIN cases passed"
exit "$failed"
