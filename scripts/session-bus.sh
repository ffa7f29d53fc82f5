# Sourced by scripts/with-services.sh and scripts/with-wayland.sh: what both need of the private
# session bus they start.

bus_clients() { # the process ids of the session bus's clients
  local name
  dbus-send --session --print-reply --reply-timeout=2000 --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListNames 2>/dev/null | sed -n 's/^ *string "\(:[^"]*\)"$/\1/p' |
    while read -r name; do
      dbus-send --session --print-reply --reply-timeout=2000 --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null | sed -n 's/^ *uint32 //p'
    done | sort -u
}
