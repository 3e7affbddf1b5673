#!/bin/sh
# A pinentry of the tests' own that answers CONFIRM as FAKE_CONSENT_ANSWER
# says: once (OK), always (NOTOK), deny (Cancel), error, die. Every command
# it receives is appended to FAKE_CONSENT_LOG; with FAKE_CONSENT_WAIT set to
# a file, it waits for that file before answering. FAKE_CONSENT_ANSWER_FILE
# holds the answer instead, for a program started by another (the browsers'
# host), and FILE.wait the file to wait for.
answer=${FAKE_CONSENT_ANSWER:-deny}
if [ -n "$FAKE_CONSENT_ANSWER_FILE" ]; then
  answer=$(cat "$FAKE_CONSENT_ANSWER_FILE" 2>/dev/null || echo deny)
  [ -e "$FAKE_CONSENT_ANSWER_FILE.wait" ] && FAKE_CONSENT_WAIT=$(cat "$FAKE_CONSENT_ANSWER_FILE.wait")
fi
echo "OK Pleased to meet you"
while IFS= read -r line; do
  [ -n "$FAKE_CONSENT_LOG" ] && printf '%s\n' "$line" >> "$FAKE_CONSENT_LOG"
  case "$line" in
    CONFIRM)
      if [ -n "$FAKE_CONSENT_WAIT" ]; then
        while [ ! -e "$FAKE_CONSENT_WAIT" ]; do sleep 0.05; done
      fi
      case $answer in
        once) echo "OK" ;;
        always) echo "ERR 83886194 Not confirmed <Pinentry>" ;;
        deny) echo "ERR 83886179 Operation cancelled <Pinentry>" ;;
        error) echo "ERR 83918950 Inappropriate ioctl for device <Pinentry>" ;;
        die) exit 1 ;;
      esac ;;
    BYE) echo "OK closing connection"; exit 0 ;;
    *) echo "OK" ;;
  esac
done
