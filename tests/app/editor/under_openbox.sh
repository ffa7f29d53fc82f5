#!/usr/bin/env bash
# Runs a command on the current X display with openbox managing its windows, as on a user's
# desktop, and stops that openbox by its process id afterwards. Used by window tests until the
# test services start a window manager themselves.
set -uo pipefail
if ! command -v openbox >/dev/null; then
  echo "under_openbox: openbox is not installed" >&2
  exit 2
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The manager announces itself on the root window once it manages windows.
for _ in $(seq 1 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
