#!/usr/bin/env python3
"""A small HTTP server (and SOCKS v4 stub) that misbehaves on request, for network tests.

Every request's raw bytes (request line, header and body as received) are written to
<state>/requests/<n>.http, numbered from 000001 in arrival order; SOCKS requests to <n>.socks.
The path chooses the answer (a request through a proxy, "GET http://host/path", counts by its
path):

  /ok?size=N             200 with Content-Length N (default 1024); body byte i is 'a' + i % 26
  /nolength?size=N       200 without Content-Length; the body ends when the server closes
  /echo                  200 whose body is the raw request
  /status/<code>         that status with a short body ("status <code>\\r\\n")
  /redirect?to=<path>    302 to that path
  /stall-headers?secs=S  reads the request, then says nothing for S seconds (default 60)
  /stall-body?after=N&secs=S  headers (Content-Length N + 1000) and N bytes, then S seconds of silence
  /reset                 reads the request, then resets the connection
  /reset-body?after=N    headers (Content-Length 2N) and N bytes (default 4096), then a reset
  /close                 reads the request, then closes without an answer
  /short?length=L&send=M Content-Length L (default 1000), M bytes (default L/2), then a clean close
  /endless               200 without Content-Length and a body that never ends
  /drip?size=N&interval=MS  Content-Length N (default 10), one byte every MS ms (default 100)
  /bigheader?size=N      200 whose header is longer than N bytes (default 9000)
  /407-basic?user=U&pass=P  407 with "Proxy-Authenticate: Basic realm=..." unless the request
                         carries Basic credentials U:P (default tester:secret); then 200 "authorized"
  /407-ntlm              407 with "Proxy-Authenticate: NTLM" (always)
  anything else          404

Answers are HTTP/1.0 with "Connection: close".  The SOCKS v4 stub answers with the reply code
kept in <state>/socks4-reply (90 when the file is missing); on 90 it connects to the destination
and relays.  Only 127.0.0.1 is served, and the server ends itself after --lifetime seconds.
"""

import argparse
import base64
import os
import select
import socket
import struct
import sys
import threading
import time
import urllib.parse

STATE = "."
SEQ_LOCK = threading.Lock()
SEQ = [0]
STALL_CAP = 600  # no stall outlasts this many seconds


def log_raw(data, kind):
    with SEQ_LOCK:
        SEQ[0] += 1
        n = SEQ[0]
    folder = os.path.join(STATE, "requests")
    tmp = os.path.join(folder, ".%06d.tmp" % n)
    with open(tmp, "wb") as f:
        f.write(data)
    os.rename(tmp, os.path.join(folder, "%06d.%s" % (n, kind)))


ALPHABET = b"abcdefghijklmnopqrstuvwxyz"


def pattern(start, count):
    first = start % 26
    return (ALPHABET * (count // 26 + 2))[first:first + count]


def wait_or_gone(conn, secs):
    """Waits up to secs seconds; returns early when the client closes."""
    end = time.time() + min(secs, STALL_CAP)
    while True:
        left = end - time.time()
        if left <= 0:
            return
        r, _, _ = select.select([conn], [], [], min(left, 1.0))
        if r:
            try:
                if not conn.recv(65536):
                    return
            except OSError:
                return


def reset(conn):
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    conn.close()


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return data, None
        data += chunk
        if len(data) > 1 << 20:
            return data, None
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        headers[name.strip().lower().decode("latin-1")] = value.strip().decode("latin-1")
    length = int(headers.get("content-length", "0") or 0)
    while len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        rest += chunk
        data += chunk
    parts = lines[0].decode("latin-1").split(" ")
    return data, (parts, headers)


def respond(conn, status, reason, body=b"", headers=(), length=True):
    head = "HTTP/1.0 %d %s\r\n" % (status, reason)
    for h in headers:
        head += h + "\r\n"
    if length:
        head += "Content-Length: %d\r\n" % len(body)
    head += "Connection: close\r\n\r\n"
    conn.sendall(head.encode("latin-1") + body)


def header_only(conn, length):
    head = "HTTP/1.0 200 OK\r\n"
    if length is not None:
        head += "Content-Length: %d\r\n" % length
    head += "Connection: close\r\n\r\n"
    conn.sendall(head.encode("latin-1"))


def handle_http(conn):
    raw, parsed = read_request(conn)
    if raw:
        log_raw(raw, "http")
    if parsed is None:
        conn.close()
        return
    parts, headers = parsed
    target = parts[1] if len(parts) > 1 else "/"
    url = urllib.parse.urlsplit(target)
    path = url.path or "/"
    q = {k: v[-1] for k, v in urllib.parse.parse_qs(url.query).items()}

    def num(name, default):
        return int(q.get(name, default))

    if path == "/ok":
        respond(conn, 200, "OK", pattern(0, num("size", 1024)))
    elif path == "/nolength":
        respond(conn, 200, "OK", pattern(0, num("size", 1024)), length=False)
    elif path == "/echo":
        respond(conn, 200, "OK", raw)
    elif path.startswith("/status/"):
        code = int(path[len("/status/"):])
        respond(conn, code, "Status %d" % code, b"status %d\r\n" % code)
    elif path == "/redirect":
        respond(conn, 302, "Found", b"", ["Location: " + q.get("to", "/ok")])
    elif path == "/stall-headers":
        wait_or_gone(conn, num("secs", 60))
    elif path == "/stall-body":
        after = num("after", 4096)
        header_only(conn, after + 1000)
        conn.sendall(pattern(0, after))
        wait_or_gone(conn, num("secs", 60))
    elif path == "/reset":
        reset(conn)
        return
    elif path == "/reset-body":
        after = num("after", 4096)
        header_only(conn, 2 * after)
        conn.sendall(pattern(0, after))
        time.sleep(0.05)
        reset(conn)
        return
    elif path == "/close":
        pass
    elif path == "/short":
        length = num("length", 1000)
        header_only(conn, length)
        conn.sendall(pattern(0, num("send", length // 2)))
    elif path == "/endless":
        header_only(conn, None)
        block = pattern(0, 26 * 2520)
        try:
            while True:
                conn.sendall(block)
        except OSError:
            pass
    elif path == "/drip":
        size = num("size", 10)
        header_only(conn, size)
        for i in range(size):
            conn.sendall(pattern(i, 1))
            time.sleep(num("interval", 100) / 1000.0)
    elif path == "/bigheader":
        filler = "X-Filler: " + "f" * num("size", 9000)
        respond(conn, 200, "OK", b"big header\r\n", [filler])
    elif path == "/407-basic":
        wanted = "%s:%s" % (q.get("user", "tester"), q.get("pass", "secret"))
        given = headers.get("proxy-authorization", "")
        if given == "Basic " + base64.b64encode(wanted.encode("latin-1")).decode("ascii"):
            respond(conn, 200, "OK", b"authorized")
        else:
            respond(conn, 407, "Proxy Authentication Required", b"proxy authentication required\r\n",
                    ['Proxy-Authenticate: Basic realm="fault"'])
    elif path == "/407-ntlm":
        respond(conn, 407, "Proxy Authentication Required", b"proxy authentication required\r\n",
                ["Proxy-Authenticate: NTLM"])
    else:
        respond(conn, 404, "Not Found", b"not found\r\n")
    conn.close()


def relay(a, b):
    try:
        while True:
            r, _, _ = select.select([a, b], [], [], STALL_CAP)
            if not r:
                return
            for s in r:
                data = s.recv(65536)
                if not data:
                    return
                (b if s is a else a).sendall(data)
    except OSError:
        pass


def handle_socks(conn):
    data = b""
    while len(data) < 9 or b"\0" not in data[8:]:
        chunk = conn.recv(512)
        if not chunk:
            break
        data += chunk
    log_raw(data, "socks")
    try:
        with open(os.path.join(STATE, "socks4-reply")) as f:
            code = int(f.read().strip() or 90)
    except (OSError, ValueError):
        code = 90
    if len(data) < 9 or data[0] != 4 or data[1] != 1:
        conn.close()
        return
    port = struct.unpack(">H", data[2:4])[0]
    host = socket.inet_ntoa(data[4:8])
    if code == 90:
        try:
            dest = socket.create_connection((host, port), timeout=10)
            dest.settimeout(None)
        except OSError:
            code = 91
    conn.sendall(bytes([0, code]) + data[2:8])
    if code == 90:
        relay(conn, dest)
        dest.close()
    conn.close()


def serve(listener, handler):
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=guarded, args=(handler, conn), daemon=True).start()


def guarded(handler, conn):
    try:
        handler(conn)
    except OSError:
        try:
            conn.close()
        except OSError:
            pass


def listen(port):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.listen(64)
    return s


def main():
    global STATE
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--state", required=True, help="folder for the request log and the ports")
    ap.add_argument("--port", type=int, default=0, help="HTTP port (0: a free one)")
    ap.add_argument("--socks-port", type=int, default=0, help="SOCKS v4 port (0: a free one)")
    ap.add_argument("--lifetime", type=int, default=1800, help="seconds until the server ends itself")
    args = ap.parse_args()
    STATE = args.state
    os.makedirs(os.path.join(STATE, "requests"), exist_ok=True)
    http = listen(args.port)
    socks = listen(args.socks_port)
    threading.Thread(target=serve, args=(socks, handle_socks), daemon=True).start()
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    # The ports become known once the listeners stand.
    tmp = os.path.join(STATE, ".faultserver.ports")
    with open(tmp, "w") as f:
        f.write("%d %d\n" % (http.getsockname()[1], socks.getsockname()[1]))
    os.rename(tmp, os.path.join(STATE, "faultserver.ports"))
    serve(http, handle_http)


if __name__ == "__main__":
    sys.exit(main())
