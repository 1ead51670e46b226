#!/bin/sh
# A stand-in for pkexec. Logs its arguments (each followed by a NUL byte) to
# $FAKE_ELEVATOR_LOG when set, then answers as $FAKE_ELEVATOR_ANSWER says:
# "dismiss" exits 126 (dialog dismissed), "deny" exits 127 (not authorized),
# anything else runs the arguments as the program and its arguments.
if [ -n "$FAKE_ELEVATOR_LOG" ]; then
  printf '%s\0' "$@" > "$FAKE_ELEVATOR_LOG"
fi
case "$FAKE_ELEVATOR_ANSWER" in
  dismiss) exit 126 ;;
  deny) exit 127 ;;
esac
exec "$@"
