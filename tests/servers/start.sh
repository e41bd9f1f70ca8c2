#!/usr/bin/env bash
# Starts the network test servers on 127.0.0.1, each on a free port:
#   nginx        serving a document root
#   tinyproxy    an HTTP proxy with Basic authentication (PROXY_USER / PROXY_PASSWORD)
#   danted       a SOCKS v4 proxy
#   faultserver  our own misbehaving HTTP server and SOCKS v4 stub (tests/servers/faultserver.py)
# and writes the ports to <state-dir>/ports.env (shell syntax: NAME=value lines).  Servers whose
# program is missing are left out and named in MISSING.  Nothing needs root.
#
# Everything stops with tests/servers/stop.sh <state-dir>, and by itself after
# TEST_SERVERS_LIFETIME seconds (default 1800) or as soon as the process TEST_SERVERS_OWNER (a
# process id, when set) has ended.
#
# Usage: tests/servers/start.sh <state-dir> [<document-root>]    (default root: <state-dir>/www)
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 <state-dir> [<document-root>]" >&2
  exit 2
fi
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$1"
STATE="$(cd "$1" && pwd)"
DOCROOT="${2:-$STATE/www}"
mkdir -p "$DOCROOT"
DOCROOT="$(cd "$DOCROOT" && pwd)"
LIFETIME="${TEST_SERVERS_LIFETIME:-1800}"
OWNER="${TEST_SERVERS_OWNER:-}"
PROXY_USER="${PROXY_USER:-tester}"
PROXY_PASSWORD="${PROXY_PASSWORD:-secret}"
export PATH="$PATH:/usr/sbin:/sbin"

mkdir -p "$STATE/pids" "$STATE/logs" "$STATE/tmp" "$STATE/requests"
rm -f "$STATE/ports.env" "$STATE/faultserver.ports"

# Free ports, found by binding port 0 (all at once, so that they differ).
read -r HTTP_PORT PROXY_PORT SOCKS_PORT < <(python3 - <<'EOF'
import socket
socks = [socket.socket() for _ in range(3)]
for s in socks:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in socks))
EOF
)

# Runs a server in a session of its own, so that stop.sh can end it with all its children.
launch() {
  local name="$1"
  shift
  setsid "$@" >"$STATE/logs/$name.out" 2>&1 </dev/null &
  echo $! >"$STATE/pids/$name.pid"
}

wait_port() {
  local name="$1" port="$2"
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
    if ! kill -0 "$(cat "$STATE/pids/$name.pid")" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "start.sh: $name did not start on port $port; its output:" >&2
  tail -n 20 "$STATE/logs/$name.out" "$STATE/logs/$name.log" 2>/dev/null >&2 || true
  "$HERE/stop.sh" "$STATE"
  exit 1
}

MISSING=""
STARTED=()

if command -v nginx >/dev/null; then
  cat >"$STATE/nginx.conf" <<EOF
master_process off;
daemon off;
pid $STATE/pids/nginx.master;
error_log $STATE/logs/nginx.log;
events { worker_connections 256; }
http {
  access_log $STATE/logs/nginx-access.log;
  client_body_temp_path $STATE/tmp/body;
  proxy_temp_path $STATE/tmp/proxy;
  fastcgi_temp_path $STATE/tmp/fastcgi;
  uwsgi_temp_path $STATE/tmp/uwsgi;
  scgi_temp_path $STATE/tmp/scgi;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$HTTP_PORT;
    root $DOCROOT;
  }
}
EOF
  launch nginx nginx -p "$STATE" -c "$STATE/nginx.conf" -e "$STATE/logs/nginx.log"
  STARTED+=("nginx $HTTP_PORT")
else
  MISSING="$MISSING nginx"
  HTTP_PORT=""
fi

if command -v tinyproxy >/dev/null; then
  cat >"$STATE/tinyproxy.conf" <<EOF
Port $PROXY_PORT
Listen 127.0.0.1
Timeout 60
MaxClients 50
LogFile "$STATE/logs/tinyproxy.log"
LogLevel Info
BasicAuth $PROXY_USER $PROXY_PASSWORD
Allow 127.0.0.1
DisableViaHeader Yes
EOF
  launch tinyproxy tinyproxy -d -c "$STATE/tinyproxy.conf"
  STARTED+=("tinyproxy $PROXY_PORT")
else
  MISSING="$MISSING tinyproxy"
  PROXY_PORT=""
fi

DANTED="$(command -v danted || command -v sockd || true)"
if [ -n "$DANTED" ]; then
  cat >"$STATE/danted.conf" <<EOF
logoutput: $STATE/logs/danted.log
internal: 127.0.0.1 port = $SOCKS_PORT
external: 127.0.0.1
clientmethod: none
socksmethod: none
client pass {
  from: 127.0.0.0/8 to: 0.0.0.0/0
}
socks pass {
  from: 127.0.0.0/8 to: 127.0.0.0/8
  command: connect
  protocol: tcp
}
EOF
  launch danted "$DANTED" -f "$STATE/danted.conf" -p "$STATE/pids/danted.master" -N 1
  STARTED+=("danted $SOCKS_PORT")
else
  MISSING="$MISSING danted"
  SOCKS_PORT=""
fi

launch faultserver python3 "$HERE/faultserver.py" --state "$STATE" --lifetime "$LIFETIME"
for _ in $(seq 100); do
  [ -f "$STATE/faultserver.ports" ] && break
  sleep 0.1
done
if [ ! -f "$STATE/faultserver.ports" ]; then
  echo "start.sh: faultserver did not start; its output:" >&2
  tail -n 20 "$STATE/logs/faultserver.out" >&2 || true
  "$HERE/stop.sh" "$STATE"
  exit 1
fi
read -r FAULT_PORT FAULT_SOCKS_PORT <"$STATE/faultserver.ports"

for entry in "${STARTED[@]}"; do
  wait_port ${entry}
done

# The watchdog: ends everything after the lifetime, or when the owner process has gone.
setsid bash -c '
  end=$(( $(date +%s) + $1 ))
  while [ "$(date +%s)" -lt "$end" ]; do
    if [ -n "$2" ] && ! kill -0 "$2" 2>/dev/null; then break; fi
    sleep 1
  done
  exec "$3/stop.sh" "$4"
' watchdog "$LIFETIME" "$OWNER" "$HERE" "$STATE" >/dev/null 2>&1 </dev/null &
echo $! >"$STATE/pids/watchdog.pid"

cat >"$STATE/ports.env.tmp" <<EOF
HTTP_PORT=$HTTP_PORT
DOCROOT=$DOCROOT
PROXY_PORT=$PROXY_PORT
PROXY_USER=$PROXY_USER
PROXY_PASSWORD=$PROXY_PASSWORD
SOCKS_PORT=$SOCKS_PORT
FAULT_PORT=$FAULT_PORT
FAULT_SOCKS_PORT=$FAULT_SOCKS_PORT
REQUEST_LOG=$STATE/requests
MISSING="${MISSING# }"
EOF
mv "$STATE/ports.env.tmp" "$STATE/ports.env"
