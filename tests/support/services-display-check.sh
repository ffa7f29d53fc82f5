#!/usr/bin/env bash
# The X display scripts/with-services.sh hands to its command is the one its own server opened,
# also when the server's line with the display number comes in pieces (as on busy cores, when a
# read's time runs out between its digits and its end). A stand-in Xvfb first on PATH starts
# the real server and passes its number on in two writes, the end of the line a moment later;
# the command then checks that it reaches that same server.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
real=$(command -v Xvfb) || { echo "services-display-check: no Xvfb" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-display-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/Xvfb" <<EOF
#!/usr/bin/env bash
# Xvfb -displayfd FD ARGS...: the real server, whose number reaches FD in two parts.
fd=\$2
shift 2
exec {own}<> <(:)
"$real" -displayfd "\$own" "\$@" &
server=\$!
trap 'kill \$server; wait \$server; exit 0' TERM INT
read -r -u "\$own" number || exit 1
echo "\$number" >"$work/number"
printf '%s' "\$number" >&"\$fd"
sleep 0.3
printf '\n' >&"\$fd"
wait \$server
EOF
chmod +x "$work/Xvfb"

PATH="$work:$PATH" "$root/scripts/with-services.sh" --x11 --wm none -- bash -c '
  number=$(cat "$1/number")
  [[ "$DISPLAY" == ":$number" ]] || { echo "DISPLAY is $DISPLAY, the server opened :$number" >&2; exit 1; }
  xdpyinfo >/dev/null || { echo "no server answers on $DISPLAY" >&2; exit 1; }
' check "$work"
