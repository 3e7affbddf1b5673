#!/usr/bin/env bash
# vartok-cli and the person's answers: a page on a machine with no policy is
# served as its person answered (and refused when nobody can be asked);
# `consent list` shows the answers and `consent revoke` withdraws one. The
# person's folder is the test's own (HOME); the file's modes are checked.
#   consent_cli.sh VARTOK-CLI SCRIPTED-PINENTRY WORK-DIR
# Exit status 0 when every case passed; each failure is printed as [FAIL].
set -uo pipefail
cli=$1 pinentry=$2 work=$3
rm -rf "$work" && mkdir -p "$work/log" "$work/home" || exit 1
export HOME=$work/home VARTOK_CONSENT_DIALOG=off
# The machine's policy is the test's own: none, unless a case names one.
export VARTOK_MACHINE_CONFIG=$work/none.reg
unset XDG_CONFIG_HOME
file=$HOME/.config/vartok/consent
. "$(dirname "${BASH_SOURCE[0]}")/cli_check.sh"
# A call as a page: served reaches the key types (none configured: -10002).
page() { "$cli" --log "$work/log" --origin "$1" checkDriver 07 2>&1; }

check "nothing answered yet" 0 "" consent list
[ -z "$("$cli" consent list 2>&1)" ] || fail "an empty list prints nothing"
case "$(page https://shop.example/pay)" in
  *"errorNo -10006"*) ;; *) fail "no answer and no dialog: refused" ;; esac
grep -q "page not allowed (the question could not be shown: the dialog is turned off" "$work"/log/*.log ||
  fail "the refusal says the question could not be shown: $(cat "$work"/log/*.log)"
[ ! -e "$file" ] || fail "a question never put leaves no answer"

mkdir -p "$HOME/.config/vartok" && chmod 700 "$HOME/.config/vartok"
printf 'allow https://shop.example\ndeny https://forum.example\n' > "$file" && chmod 600 "$file"
case "$(page https://SHOP.example:443/pay)" in
  *"errorNo -10002"*) ;; *) fail "always allowed: served, in any spelling of the site" ;; esac
case "$(page https://forum.example/)" in
  *"errorNo -10006"*) ;; *) fail "denied: refused" ;; esac
check "list" 0 $'allow https://shop.example\ndeny https://forum.example' consent list

check "revoke in another spelling" 0 "withdrawn: https://forum.example" consent revoke "HTTPS://Forum.example:443/"
check "revoke again" 1 "no answer for https://forum.example" consent revoke https://forum.example
check "revoke what names no site" 2 "names no site" consent revoke "not a site"
check "list after" 0 "allow https://shop.example" consent list
"$cli" consent list | grep -q forum && fail "withdrawn answers are gone"
[ "$(stat -c %a "$file")" = 600 ] || fail "the file stays 0600: $(stat -c %a "$file")"
[ "$(stat -c %a "$HOME/.config/vartok")" = 700 ] || fail "the folder 0700"
case "$(page https://forum.example/)" in
  *"errorNo -10006"*) ;; *) fail "withdrawn: asked again (and refused: nobody can answer)" ;; esac

chmod 644 "$file"
check "a file others may read is not read" 1 "cannot be read" consent list
case "$(page https://shop.example/)" in
  *"errorNo -10006"*) ;; *) fail "answers that cannot be trusted: refused" ;; esac
chmod 600 "$file"

# The real question, answered by a scripted pinentry: Allow once serves the
# one call and keeps nothing; Always and Deny are kept and not asked again.
rm -f "$file"
asked() { grep -c '^CONFIRM$' "$work/pinentry.log" 2>/dev/null || echo 0; }
ask() {  # ANSWER ORIGIN: the call's errorNo line
  VARTOK_CONSENT_DIALOG= VARTOK_PINENTRY=$pinentry DISPLAY=:99 FAKE_CONSENT_ANSWER=$1 \
    FAKE_CONSENT_LOG=$work/pinentry.log "$cli" --log "$work/log" --origin "$2" checkDriver 07 2>&1
}
case "$(ask once https://once.example/)" in *"errorNo -10002"*) ;; *) fail "Allow once: served" ;; esac
grep -q "^SETDESC https://once.example wants to use your certificate keys$" "$work/pinentry.log" ||
  fail "the question names the site: $(cat "$work/pinentry.log")"
[ "$("$cli" consent list)" = "" ] || fail "Allow once is never kept"
case "$(ask once https://once.example/)" in *"errorNo -10002"*) ;; *) fail "once again: asked again" ;; esac
[ "$(asked)" = 2 ] || fail "each call of vartok-cli is its own once: $(asked)"
case "$(ask always https://always.example/)" in *"errorNo -10002"*) ;; *) fail "Always: served" ;; esac
case "$(ask deny https://deny.example/)" in *"errorNo -10006"*) ;; *) fail "Deny: refused" ;; esac
case "$(ask error https://broken.example/)" in *"errorNo -10006"*) ;; *) fail "a pinentry that fails: refused" ;; esac
check "Always and Deny are kept" 0 $'allow https://always.example\ndeny https://deny.example' consent list
before=$(asked)
case "$(ask once https://always.example/)" in *"errorNo -10002"*) ;; *) fail "kept allow: served" ;; esac
case "$(ask once https://deny.example/)" in *"errorNo -10006"*) ;; *) fail "kept deny: refused" ;; esac
[ "$(asked)" = "$before" ] || fail "kept answers are not asked again"
grep -q "the question could not be shown: pinentry could not show it" "$work"/log/*.log ||
  fail "the failed dialog's own message in the log"

# Two processes asking about one site: the second is refused while the
# first's question is open, and the first is served when it is answered.
rm -f "$work/go"
: > "$work/pinentry.log"
VARTOK_CONSENT_DIALOG= VARTOK_PINENTRY=$pinentry DISPLAY=:99 FAKE_CONSENT_ANSWER=once FAKE_CONSENT_WAIT=$work/go \
  FAKE_CONSENT_LOG=$work/pinentry.log "$cli" --log "$work/log" --origin https://two.example/ checkDriver 07 \
  > "$work/first.out" 2>&1 &
first=$!
# Until the first's question is open (however slow the machine), or it ended.
until grep -q '^CONFIRM$' "$work/pinentry.log"; do kill -0 "$first" 2>/dev/null || break; sleep 0.05; done
case "$(ask once https://two.example/other)" in
  *"errorNo -10006"*) ;; *) fail "a second process is refused while the question is open" ;; esac
[ "$(asked)" = 1 ] || fail "one question only: $(asked)"
touch "$work/go"
wait "$first"
grep -q "errorNo -10002" "$work/first.out" || fail "the first is served once answered: $(cat "$work/first.out")"
grep -q "page not allowed (a question for this site is already open): origin = https://two.example" "$work"/log/*.log ||
  fail "the refusal's reason in the log"
case "$(ask once https://two.example/)" in *"errorNo -10002"*) ;; *) fail "asked again after it closed" ;; esac

# ConsentMode and a policy win over the person.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\VartokPolicy]\r\n"ConsentMode"="deny"\r\n' > "$work/deny.reg"
chmod 644 "$work/deny.reg"
VARTOK_MACHINE_CONFIG=$work/deny.reg check "ConsentMode deny" 1 "errorNo -10006" --log "$work/log" \
  --origin https://always.example/ checkDriver 07
VARTOK_MACHINE_CONFIG=$work/deny.reg check "ConsentMode deny as --policy shows it" 0 "ConsentMode deny" --policy
check "a --reg file names no ConsentMode" 1 "errorNo -10002" --reg "$work/deny.reg" --log "$work/log" \
  --origin https://always.example/ checkDriver 07
unset HOME
check "no home: no store" 1 "no home folder" consent list

[ "$failed" = 0 ] && echo "all consent cases passed"
exit "$failed"
