#!/usr/bin/env bash
# Runs one command inside a private headless GNOME Wayland desktop and stops that desktop again
# by its process ids, whatever the command's outcome.
#
#   scripts/with-wayland.sh [--size WxH] [--xwayland] -- COMMAND [ARGS...]
#
#   --xwayland   mutter also runs XWayland, as desktops do: DISPLAY and XAUTHORITY are set too
#   --a11y       the accessibility bus launcher (AT-SPI) runs too, with Qt's bridge switched on
# Started in order, each waited for: a D-Bus session bus, PipeWire, WirePlumber, PipeWire's
# PulseAudio server (PULSE_SERVER; a null sink "rec_sink" is the default sink), mutter
# (headless, one virtual monitor of --size, 1280x720 by default), the GNOME portal backend and
# the desktop portal. Everything lives in a fresh 0700 runtime folder that also serves as HOME
# and the XDG folders, so nothing touches the user's own files.
#
# A stand-in mouse keeps the pointer on the screen. The screen-cast chooser cannot be answered
# here, so a restore token for the virtual monitor is seeded into the portal's permission
# store; the command finds it in QM_PORTAL_RESTORE_TOKEN
# (the monitor's name in QM_WAYLAND_MONITOR). The portal hands back a token for the next
# session (persist mode 2), so a command may chain sessions without a dialog; a session asked
# for without a token the portal knows would wait on a dialog nobody answers. The command also
# gets WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP=GNOME,
# DBUS_SESSION_BUS_ADDRESS and PIPEWIRE_RUNTIME_DIR.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/session-bus.sh"

size=1280x720 xwayland=0 a11y=0
while (($#)); do
  case "$1" in
    --size) size=$2; shift ;;
    --xwayland) xwayland=1 ;;
    --a11y) a11y=1 ;;
    --) shift; break ;;
    *) echo "with-wayland: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if (($# == 0)); then
  echo "with-wayland: no command given" >&2
  exit 2
fi

runtime=$(mktemp -d "${TMPDIR:-/tmp}/qm-wayland.XXXXXXXX")
chmod 700 "$runtime"
mkdir -p "$runtime/home" "$runtime/config" "$runtime/data" "$runtime/cache" "$runtime/state"
export XDG_RUNTIME_DIR=$runtime HOME=$runtime/home XDG_CONFIG_HOME=$runtime/config XDG_DATA_HOME=$runtime/data \
  XDG_CACHE_HOME=$runtime/cache XDG_STATE_HOME=$runtime/state
export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland GSETTINGS_BACKEND=memory GSK_RENDERER=cairo
export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus" PIPEWIRE_RUNTIME_DIR=$runtime
# Tells the test programs inside that their session bus is this run's own.
export QM_SERVICES_RUN=1
unset DISPLAY WAYLAND_DISPLAY PULSE_SERVER PULSE_RUNTIME_PATH
pids=() names=() bus_pid=0

stop_services() {
  local i pid
  # What the session bus started on demand (a service it launches is its client, not its child)
  # goes first, before the bus itself.
  ((bus_pid)) && pids+=($(bus_clients))
  # Last started first: the portal frontend before its backend, the compositor before PipeWire.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$runtime"
}
trap stop_services EXIT
trap 'exit 130' INT TERM HUP

fail() {
  echo "with-wayland: $1" >&2
  local log
  for log in "$runtime"/*.log; do
    [[ -s "$log" ]] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

wait_for() { # wait_for SECONDS COMMAND...: polls until the command succeeds
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS >= deadline)) && return 1
    sleep 0.1
  done
}

start() { # start NAME COMMAND...: runs a service in the background, its output in NAME.log
  local name=$1; shift
  "$@" >"$runtime/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
}

has_name() { # has_name NAME: the name has an owner on the session bus
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}

start dbus dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS"
bus_pid=${pids[-1]}
wait_for 20 has_name org.freedesktop.DBus || fail "D-Bus did not start"

if ((a11y)); then
  start a11y /usr/libexec/at-spi-bus-launcher --launch-immediately
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  wait_for 20 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress ||
    fail "the accessibility bus did not start"
fi

start pipewire pipewire
wait_for 20 test -S "$runtime/pipewire-0" || fail "PipeWire did not start"
start wireplumber wireplumber
wait_for 30 sh -c 'pw-cli ls Client | grep -qi wireplumber' || fail "WirePlumber did not start"

# PipeWire's PulseAudio server, as Wayland desktops run it: a null sink "rec_sink" is the default
# sink (what programs play can be recorded from its monitor), "mic_sink.monitor" the default source.
start pipewire-pulse pipewire-pulse
export PULSE_SERVER="unix:$runtime/pulse/native"
wait_for 30 pactl info || fail "PipeWire's PulseAudio server did not start"
pactl load-module module-null-sink sink_name=rec_sink sink_properties=device.description=Recording >/dev/null &&
  pactl load-module module-null-sink sink_name=mic_sink sink_properties=device.description=Microphone >/dev/null ||
  fail "the null sinks could not be made"
wait_for 20 sh -c 'pactl list short sinks | grep -q rec_sink && pactl list short sources | grep -q mic_sink.monitor' ||
  fail "the null sinks did not appear"
pactl set-default-sink rec_sink && pactl set-default-source mic_sink.monitor || fail "the default devices could not be set"

display=wayland-qm
x11_option=--no-x11
((xwayland)) && x11_option=""
start mutter mutter --headless --wayland $x11_option --virtual-monitor "$size" --wayland-display=$display
wait_for 60 has_name org.gnome.Mutter.ScreenCast || fail "mutter did not start"
wait_for 20 test -S "$runtime/$display" || fail "mutter's Wayland socket did not appear"
export WAYLAND_DISPLAY=$display
if ((xwayland)); then
  # mutter names the display in its log and writes the cookie file when XWayland is up.
  wait_for 60 sh -c "ls '$runtime'/.mutter-Xwaylandauth.* && grep -q 'Using public X11 display' '$runtime/mutter.log'" ||
    fail "XWayland did not start"
  export XAUTHORITY=$(ls "$runtime"/.mutter-Xwaylandauth.* | head -n 1)
  export DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$runtime/mutter.log" | head -n 1)
  [[ -n "$DISPLAY" ]] || fail "XWayland's display number is unknown"
fi

start portal-gnome /usr/libexec/xdg-desktop-portal-gnome
wait_for 30 has_name org.freedesktop.impl.portal.desktop.gnome || fail "the GNOME portal backend did not start"
start portal /usr/libexec/xdg-desktop-portal -r
wait_for 30 has_name org.freedesktop.portal.Desktop || fail "the desktop portal did not start"
wait_for 20 has_name org.freedesktop.impl.portal.PermissionStore || fail "the permission store did not start"

# The virtual monitor as the portal backend names it ("VENDOR:PRODUCT:SERIAL").
state=$(gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig \
  --method org.gnome.Mutter.DisplayConfig.GetCurrentState) || fail "mutter's display state cannot be read"
monitor=$(grep -o "(('[^']*', '[^']*', '[^']*', '[^']*')" <<<"$state" | head -n 1 |
  sed -E "s/\(\('([^']*)', '([^']*)', '([^']*)', '([^']*)'\)/\2:\3:\4/")
[[ -n "$monitor" ]] || fail "no monitor in mutter's display state"
token=$(cat /proc/sys/kernel/random/uuid)
now_us=$(($(date +%s) * 1000000))
gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
  --object-path /org/freedesktop/impl/portal/PermissionStore \
  --method org.freedesktop.impl.portal.PermissionStore.SetPermission screencast true "$token" "" "['yes']" \
  >/dev/null || fail "the restore token could not be stored"
gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
  --object-path /org/freedesktop/impl/portal/PermissionStore \
  --method org.freedesktop.impl.portal.PermissionStore.SetValue screencast true "$token" \
  "<('GNOME', uint32 1, <(int64 $now_us, int64 $now_us, [(uint32 0, uint32 1, <'$monitor'>)])>)>" \
  >/dev/null || fail "the restore token could not be stored"
export QM_PORTAL_RESTORE_TOKEN=$token QM_WAYLAND_MONITOR=$monitor

# A headless mutter shows a pointer only while a pointing device is there and once it has
# moved, so the stream would carry no pointer place; a desktop with a mouse always has one. A
# remote-desktop session of the compositor (which lives as long as the connection that made it)
# stands in for the mouse while the command runs, after one small step.
start pointer /usr/bin/python3 -c '
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
def call(path, interface, method, args=None):
    return bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method, args, None,
                         Gio.DBusCallFlags.NONE, 10000, None)
session = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession").unpack()[0]
call(session, "org.gnome.Mutter.RemoteDesktop.Session", "Start")
call(session, "org.gnome.Mutter.RemoteDesktop.Session", "NotifyPointerMotionRelative", GLib.Variant("(dd)", (1.0, 1.0)))
print("pointer shown", flush=True)
GLib.MainLoop().run()
'
wait_for 30 grep -q "pointer shown" "$runtime/pointer.log" || fail "the pointer could not be shown"

"$@"
rc=$?
exit $rc
