#!/usr/bin/env bash
# Runs one command with the desktop services its tests need, each private to this run, and
# stops them again by their process ids, whatever the command's outcome.
#
#   scripts/with-services.sh [--x11] [--wm NAME] [--pulse] [--dbus] [--a11y] [--keyring] -- COMMAND [ARGS...]
#
#   --x11      an Xvfb display (1280x800x24, -nolisten tcp) on a free display number: DISPLAY,
#              with a window manager on it, as on a user's desktop
#   --wm NAME  the window manager: openbox (the default), fluxbox, icewm, xfwm4, or none for a
#              bare X server; QM_WM chooses it too. xfwm4 brings its own session bus (--dbus).
#   --pulse    a PulseAudio daemon with a null sink "rec_sink" as the default sink: PULSE_SERVER
#   --dbus     a D-Bus session bus: DBUS_SESSION_BUS_ADDRESS (without it, the run has none)
#   --a11y     --dbus plus the accessibility bus launcher (AT-SPI)
#   --keyring  --dbus plus an unlocked gnome-keyring Secret Service
#
# Every run gets its own runtime folder (0700) as XDG_RUNTIME_DIR, so runs side by side never
# share a socket. QM_XVFB_SCREEN overrides the screen geometry ("1920x1080x24"). The window
# manager's name is exported as QM_WM for the command, and its process id as QM_WM_PID.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/session-bus.sh"

want_x11=0 want_pulse=0 want_dbus=0 want_a11y=0 want_keyring=0
wm=${QM_WM:-openbox}
while (($#)); do
  case "$1" in
    --x11) want_x11=1 ;;
    --wm)
      (($# >= 2)) || { echo "with-services: --wm needs a name" >&2; exit 2; }
      wm=$2; shift ;;
    --pulse) want_pulse=1 ;;
    --dbus) want_dbus=1 ;;
    --a11y) want_dbus=1 want_a11y=1 ;;
    --keyring) want_dbus=1 want_keyring=1 ;;
    --) shift; break ;;
    *) echo "with-services: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if (($# == 0)); then
  echo "with-services: no command given" >&2
  exit 2
fi
case "$wm" in
  openbox | fluxbox | icewm | xfwm4 | none) ;;
  *) echo "with-services: unknown window manager $wm (openbox, fluxbox, icewm, xfwm4 or none)" >&2; exit 2 ;;
esac
((want_x11)) || wm=none
[[ "$wm" == xfwm4 ]] && want_dbus=1

runtime=$(mktemp -d "${TMPDIR:-/tmp}/qm-services.XXXXXXXX")
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
# Tells the test programs inside that their session bus (or its absence) is this run's own.
export QM_SERVICES_RUN=1
pids=() bus_pid=0

stop_services() {
  local pid
  # What the session bus started on demand (a service it launches is its client, not its child)
  # goes first, before the bus itself.
  ((bus_pid)) && pids+=($(bus_clients))
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$runtime"
}
trap stop_services EXIT
trap 'exit 130' INT TERM HUP

wait_for() { # wait_for SECONDS COMMAND...: polls until the command succeeds
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS >= deadline)) && return 1
    sleep 0.05
  done
}

if ((want_x11)); then
  # -displayfd lets the server pick a free display number and tell us which. Servers started
  # side by side can race for the same number; a server that dies is started again.
  display=""
  for attempt in 1 2 3; do
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 "${QM_XVFB_SCREEN:-1280x800x24}" -nolisten tcp -noreset \
      >"$runtime/xvfb.log" 2>&1 &
    xvfb_pid=$!
    # A read that times out keeps what it had read so far: on busy cores the number's digits
    # can come in two reads, and only the whole line is the display.
    line=""
    for _ in $(seq 600); do  # up to 30 s on a loaded machine
      part=""
      if read -r -t 0.05 -u "$fd" part; then
        line+=$part
        display=$line
        break
      fi
      line+=$part
      kill -0 "$xvfb_pid" 2>/dev/null || break
    done
    exec {fd}>&-
    if [[ -n "$display" ]]; then
      pids+=("$xvfb_pid")
      break
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  done
  if [[ -z "$display" ]]; then
    echo "with-services: Xvfb did not start: $(cat "$runtime/xvfb.log")" >&2
    exit 1
  fi
  export DISPLAY=":$display"
  unset WAYLAND_DISPLAY
fi

if ((!want_dbus)); then
  # Without --dbus the run has no session bus at all: never the one of the account or machine the
  # tests run from (shared by every run side by side, with its own portals, trays and
  # accessibility bus), nor one the library would launch on the X display and leave behind.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/no-session-bus"
  unset AT_SPI_BUS_ADDRESS
else
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$runtime/bus" \
    >"$runtime/dbus.log" 2>&1 &
  pids+=($!)
  bus_pid=$!
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
  wait_for 10 test -S "$runtime/bus" || { echo "with-services: D-Bus did not start" >&2; exit 1; }
fi

if ((want_a11y)); then
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$runtime/a11y.log" 2>&1 &
  pids+=($!)
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  wait_for 10 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    || { echo "with-services: the accessibility bus did not start" >&2; exit 1; }
fi

if [[ "$wm" != none ]]; then
  # Each manager runs with its own settings in the private runtime folder, so nothing is read
  # from or written to the user's home. It is ready once it owns the screen's
  # _NET_SUPPORTING_WM_CHECK window.
  wm_home="$runtime/wm-home"
  mkdir -p "$wm_home"
  case "$wm" in
    openbox) wm_cmd=(openbox --sm-disable) ;;
    fluxbox)
      # Its wallpaper setter finds no program to set a wallpaper with and complains in a window
      # of its own: a silent one stands in.
      mkdir -p "$wm_home/bin"
      printf '#!/bin/sh\nexit 0\n' >"$wm_home/bin/fbsetbg"
      chmod +x "$wm_home/bin/fbsetbg"
      wm_cmd=(env "PATH=$wm_home/bin:$PATH" fluxbox) ;;
    icewm) wm_cmd=(icewm) ;;
    xfwm4) wm_cmd=(xfwm4 --compositor=off --sm-client-disable) ;;
  esac
  HOME=$wm_home XDG_CONFIG_HOME=$wm_home/.config XDG_CACHE_HOME=$wm_home/.cache "${wm_cmd[@]}" \
    >"$runtime/wm.log" 2>&1 &
  pids+=($!)
  export QM_WM_PID=$!
  wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
  wait_for 30 wm_ready || { echo "with-services: $wm did not start: $(cat "$runtime/wm.log")" >&2; exit 1; }
fi
export QM_WM=$wm

if ((want_keyring)); then
  # The daemon forks; its own pid comes back on standard output as GNOME_KEYRING_PID.
  keyring_env=$(echo -n "quillmere-tests" | gnome-keyring-daemon --unlock --components=secrets --daemonize 2>"$runtime/keyring.log")
  keyring_pid=$(sed -n 's/^GNOME_KEYRING_PID=//p' <<<"$keyring_env")
  [[ -n "$keyring_pid" ]] && pids+=("$keyring_pid")
  wait_for 10 dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.DBus.Peer.Ping || { echo "with-services: the keyring did not start" >&2; exit 1; }
fi

if ((want_pulse)); then
  mkdir -p "$runtime/pulse"
  cat >"$runtime/pulse/default.pa" <<EOF
load-module module-native-protocol-unix auth-anonymous=1 socket=$runtime/pulse/native
load-module module-null-sink sink_name=rec_sink sink_properties=device.description=Recording
set-default-sink rec_sink
load-module module-null-sink sink_name=mic_sink sink_properties=device.description=Microphone
set-default-source mic_sink.monitor
EOF
  HOME=$runtime pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
    -F "$runtime/pulse/default.pa" --use-pid-file=no --disallow-exit >"$runtime/pulse.log" 2>&1 &
  pids+=($!)
  export PULSE_SERVER="unix:$runtime/pulse/native"
  export PULSE_RUNTIME_PATH="$runtime/pulse"
  wait_for 10 pactl info || { echo "with-services: PulseAudio did not start: $(cat "$runtime/pulse.log")" >&2; exit 1; }
fi

"$@"
rc=$?
exit $rc
