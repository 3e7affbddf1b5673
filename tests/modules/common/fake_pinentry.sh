#!/bin/sh
# A pinentry of the tests' own. FAKE_PINENTRY_MODE says how it answers
# GETPIN (answer, cancel, error, malformed, die, silent-exit); every command
# it receives is appended to FAKE_PINENTRY_LOG.
mode=${FAKE_PINENTRY_MODE:-answer}
echo "OK Pleased to meet you"
while IFS= read -r line; do
  [ -n "$FAKE_PINENTRY_LOG" ] && printf '%s\n' "$line" >> "$FAKE_PINENTRY_LOG"
  case "$line" in
    GETPIN)
      case $mode in
        answer) printf 'D %s\nOK\n' "$FAKE_PINENTRY_PIN" ;;
        cancel) echo "ERR 83886179 Operation cancelled <Pinentry>" ;;
        error) echo "ERR 83886081 General error <Pinentry>" ;;
        malformed) echo "D 12%Z9"; echo "OK" ;;
        die) exit 1 ;;
      esac ;;
    BYE) echo "OK closing connection"; exit 0 ;;
    *) echo "OK" ;;
  esac
done
