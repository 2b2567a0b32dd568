# A print system of the test's own: a print scheduler with two printers that keep every job's
# document, a dot-matrix printer on a network port and a simulated IPP Everywhere printer, and
# for the simulator (which registers itself over mDNS) a message bus and an mDNS daemon.
# Everything lives in one temporary folder, listens on ports of its own and is stopped by
# cups_stop (the caller's trap).
#   cups_start DIR    sets CUPS_SERVER for the clients; prints the reason and returns 77 when
#                     this machine cannot run it
# After it: queue "dots" is raw, for the printer on a network port that takes its own codes
# (DIR/dots keeps the jobs); queue "office" is driverless (DIR/office keeps the jobs).

cups_pids=()

cups_stop() {
  local pid
  for pid in "${cups_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${cups_pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  cups_pids=()
}

# A free TCP port on the loopback interface.
cups_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to 20 s for a condition (a command).
cups_wait() {
  for _ in $(seq 200); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# A message bus and an mDNS daemon of the test's own; false when the daemon does not start.
cups_start_mdns() {
  local dir=$1
  cat >"$dir/bus.conf" <<BUS
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
BUS
  cat >"$dir/avahi.conf" <<AVAHI
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
AVAHI
  dbus-daemon --nofork --config-file="$dir/bus.conf" >"$dir/log/bus" 2>&1 &
  cups_pids+=($!)
  cups_wait test -S "$dir/bus" || return 1
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/bus"
  # Its pid file lies in /run/avahi-daemon, where the machine's own daemon or another run's
  # would refuse it: that folder is its own, in a mount namespace of its own.
  mkdir -p /run/avahi-daemon
  unshare --mount --propagation private sh -c \
    'mount -t tmpfs tmpfs /run/avahi-daemon && exec avahi-daemon --no-drop-root --no-chroot --no-rlimits -f "$1"' \
    sh "$dir/avahi.conf" >"$dir/log/avahi" 2>&1 &
  local avahi=$!
  cups_pids+=($avahi)
  for _ in $(seq 200); do
    grep -qs 'Server startup complete' "$dir/log/avahi" && return 0
    kill -0 "$avahi" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

cups_start() {
  local dir=$1 tool
  for tool in cupsd lpadmin lpstat lp ippeveprinter avahi-daemon dbus-daemon unshare python3; do
    if ! command -v "$tool" >/dev/null && [ ! -x "/usr/sbin/$tool" ]; then
      echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
      return 77
    fi
  done
  export PATH="$PATH:/usr/sbin"
  mkdir -p "$dir"/{spool,cache,state,log,tmp,ppd,dots,office}
  # The filters and backends run as the scheduler's own user: they must reach the job files.
  chmod a+x "$(dirname "$dir")" "$dir"
  chmod 1777 "$dir/tmp"
  # The IPP printer simulator names itself localhost, as an office printer on this machine.
  if ! getent hosts localhost >/dev/null; then
    echo "SKIP: the name localhost has no address here"
    return 77
  fi
  # The printer simulator registers itself over mDNS: a message bus and an mDNS daemon of its
  # own, on the loopback interface only. The daemon needs root (a mount namespace for its pid
  # file); when it cannot start, one that runs already on this machine is lent.
  if [ "$(id -u)" -eq 0 ] && cups_start_mdns "$dir"; then
    :
  elif pgrep -x avahi-daemon >/dev/null && [ -S /run/dbus/system_bus_socket ]; then
    unset DBUS_SYSTEM_BUS_ADDRESS
  else
    echo "SKIP: no mDNS daemon runs here, and only root may start one"
    return 77
  fi

  local cups_port dots_port office_port
  cups_port=$(cups_free_port)
  dots_port=$(cups_free_port)
  office_port=$(cups_free_port)
  cat >"$dir/cups-files.conf" <<FILES
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FILES
  cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
Listen 127.0.0.1:$cups_port
LogLevel info
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd" 2>&1 &
  cups_pids+=($!)
  export CUPS_SERVER="$dir/cups.sock"
  unset PRINTER LPDEST
  cups_wait lpstat -r || { echo "the scheduler did not start:"; cat "$dir/log/cupsd"; return 1; }

  # The dot-matrix printer on the network: what reaches its port is what it prints, each job
  # kept whole in a file once its connection ends.
  python3 -c '
import socket, sys
server = socket.create_server(("127.0.0.1", int(sys.argv[1])))
open(sys.argv[2] + "/.listening", "w").close()
jobs = 0
while True:
    connection, _ = server.accept()
    jobs += 1
    data = b""
    while chunk := connection.recv(65536):
        data += chunk
    connection.close()
    with open(sys.argv[2] + "/.job", "wb") as job:
        job.write(data)
    __import__("os").rename(sys.argv[2] + "/.job", "%s/job-%d.prn" % (sys.argv[2], jobs))
' "$dots_port" "$dir/dots" >"$dir/log/dots" 2>&1 &
  cups_pids+=($!)
  ippeveprinter -n localhost -p "$office_port" -d "$dir/office" -k \
    -f application/pdf,image/pwg-raster "ZT Office" >"$dir/log/office" 2>&1 &
  cups_pids+=($!)
  cups_wait test -e "$dir/dots/.listening" &&
    cups_wait python3 -c "import socket; socket.create_connection(('localhost', $office_port)).close()" ||
    { echo "the printers did not start:"; cat "$dir/log/dots" "$dir/log/office"; return 1; }
  timeout 30 lpadmin -p dots -E -v "socket://127.0.0.1:$dots_port" -m raw 2>/dev/null ||
    { echo "the raw queue could not be added"; return 1; }
  timeout 30 lpadmin -p office -E -v "ipp://localhost:$office_port/ipp/print" -m everywhere ||
    { echo "the driverless queue could not be added"; return 1; }
}

# Waits up to 30 s for a document in a printer's folder and prints its path.
cups_document() {
  local folder=$1 file
  for _ in $(seq 300); do
    for file in "$folder"/*; do
      # A job's document is whole once the printer has finished the job.
      if [ -f "$file" ] && ! lpstat -o 2>/dev/null | grep -q .; then
        echo "$file"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}
