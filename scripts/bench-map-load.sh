#!/usr/bin/env bash
# The world map under load over loopback HTTP, side by side with MapServer.
#
# Starts kellhost (the image service with the world service of
# VurEvered/bench/world/world-service.xml) and MapServer (Debian's
# cgi-mapserver under spawn-fcgi behind nginx, drawing the same map from
# VurEvered/bench/world/world.map), both on 127.0.0.1 only, and sends each
# the same number of 800x600 PNG world maps from 1 and from 8 clients. It
# prints maps per second, the median and p99 latency, errors, the cores each
# server kept busy and the ratio kellhost / MapServer.
#
#   scripts/bench-map-load.sh [requests per run]
#
# (400 requests per run by default, after 20 not counted; WORKERS sets the
# workers of both servers, 8 by default; CLIENTS the client counts, "1 8" by
# default; ORU_RUN_NO_BUILD=1 skips building the optimised tree;
# LOADGEN=python sends the requests from Python threads instead of wrk, and
# DURATION sets the seconds of a wrk run, 10 by default;
# ORU_SHARED_DATA names the shared data, ../shared/data by default;
# FAIR_SHARES=0 leaves the host's session at the scheduler weight of one
# session, see below.)
#
# kellhost answers a GET_IMAGE with the image's URL after writing the PNG to
# its output folder; MapServer answers with the PNG itself.
#
# The requests come from wrk (one thread and one kept-alive connection a
# client, the answers checked by a Lua script), which runs without a global
# interpreter lock: Python threads, which the script falls back on when wrk
# is missing, take turns under one and may be what limits eight clients.
# wrk runs for DURATION seconds instead of a number of requests.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
requests="${1:-400}"
workers="${WORKERS:-8}"
clients="${CLIENTS:-1 8}"
data="$(cd "${ORU_SHARED_DATA:-$here/../shared/data}" && pwd)"
world="$here/VurEvered/bench/world"

bash scripts/install-deps.sh --bench
build="${ORU_RUN_BUILD_DIR:-build/release}"
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
if [ -z "${ORU_RUN_NO_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DORU_BUILD_TESTS=OFF -DORU_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j "$(nproc)" --target kellhost libkellmapsvc kelllgnd
fi
build="$(cd "$build" && pwd)"

work="$(mktemp -d /tmp/bench-map-load.XXXXXX)"
pids=()
fcgi=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  # A FastCGI mapserv waiting in accept finishes on SIGTERM only after one
  # more request: its workers are killed outright.
  for p in "${fcgi[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- kellhost ---------------------------------------------------------------
mkdir -p "$work/host/install/bin" "$work/host/images"
cat > "$work/host/host.xml" <<XML
<KELLHOST>
  <PATHS install="install/bin" output="output" services="services" />
  <LOG file="kellhost.log" levels="1" />
  <HTTP port="0" />
  <ADMIN port="0" />
  <COMPONENT name="MapServer" library="$build/lib/libkellmapsvc.so" workers="$workers">
    <PARAMETER name="legend" value="$build/bin/kelllgnd.dll" />
    <SETTING name="AllowResponsePath" value="false" />
  </COMPONENT>
</KELLHOST>
XML
sed -e "s|@DATA@|$data|" -e "s|@OUTPUT@|$work/host/images|" \
  -e "s|@URL@|http://127.0.0.1/output|" "$world/world-service.xml" > "$work/host/world-service.xml"
(cd "$work/host" && "$build/bin/kellhost" --config host.xml --admin world-service.xml \
  > add-service.txt 2>&1) || { cat "$work/host/add-service.txt"; exit 1; }
# In a session of its own, as a daemon runs. With the scheduler's automatic
# groups (sched_autogroup_enabled) each session shares the processors as
# one, and spawn-fcgi below starts every MapServer worker in a session of its
# own: on a busy machine n busy MapServer workers weigh as n sessions and the
# host's n busy threads as one. So that both sides weigh the same, each run
# gives the host's session the weight of as many sessions as it has busy
# workers (its group's nice value; the weight grows about 1.25 times a step);
# FAIR_SHARES=0 leaves it at one session's.
(cd "$work/host" && exec setsid "$build/bin/kellhost" --config host.xml --port-file ports \
  > kellhost.out 2>&1) &
hostpid=$!
pids+=("$hostpid")

# --- MapServer: mapserv under spawn-fcgi, nginx in front ----------------------
mkdir -p "$work/ms/logs" "$work/ms/tmp"
sed -e "s|@DATA@|$data|" -e "s|@FONTS@|$world/fonts.txt|" "$world/world.map" > "$work/ms/world.map"
cat > "$work/ms/mapserver.conf" <<CONF
CONFIG
  ENV
    MS_MAPFILE "$work/ms/world.map"
  END
END
CONF
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
fcgiport="$(free_port)"
nginxport="$(free_port)"
# spawn-fcgi forks the workers and leaves; their ids are in spawn-fcgi.pid.
MAPSERVER_CONFIG_FILE="$work/ms/mapserver.conf" spawn-fcgi -a 127.0.0.1 -p "$fcgiport" \
  -F "$workers" -P "$work/ms/spawn-fcgi.pid" -- /usr/lib/cgi-bin/mapserv \
  > "$work/ms/spawn-fcgi.out" 2>&1
while read -r p || [ -n "$p" ]; do fcgi+=("$p"); done < "$work/ms/spawn-fcgi.pid"
cat > "$work/ms/nginx.conf" <<CONF
daemon off;
master_process on;
worker_processes 2;
pid $work/ms/nginx.pid;
error_log $work/ms/logs/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/ms/tmp;
  fastcgi_temp_path $work/ms/tmp;
  proxy_temp_path $work/ms/tmp;
  uwsgi_temp_path $work/ms/tmp;
  scgi_temp_path $work/ms/tmp;
  server {
    listen 127.0.0.1:$nginxport;
    location / {
      include /etc/nginx/fastcgi_params;
      fastcgi_pass 127.0.0.1:$fcgiport;
    }
  }
}
CONF
nginx -p "$work/ms" -c "$work/ms/nginx.conf" > "$work/ms/nginx.out" 2>&1 &
pids+=("$!")

for _ in $(seq 1 300); do
  [ -s "$work/host/ports" ] && break
  kill -0 "$hostpid" 2>/dev/null || { cat "$work/host/kellhost.out"; exit 1; }
  sleep 0.1
done
hostport="$(awk '{print $1; exit}' "$work/host/ports")"

# --- the clients ----------------------------------------------------------------
# wrk's script: the answers checked as the Python clients check them, and one
# line of results at the end (requests, seconds, median and p99 ms, answers
# that are not a map, socket errors).
cat > "$work/check.lua" <<'LUA'
local kind = os.getenv("MAPLOAD_KIND")
if kind == "kell" then
  local f = assert(io.open(os.getenv("MAPLOAD_BODY"), "rb"))
  wrk.method = "POST"
  wrk.body = f:read("*a")
  f:close()
  wrk.headers["Content-Type"] = "text/xml"
end
local threads = {}
function setup(thread) table.insert(threads, thread) end
function init(args) bad = 0 end
function response(status, headers, body)
  local ok
  if kind == "kell" then
    ok = body:find("<OUTPUT", 1, true) and not body:find("<ERROR", 1, true)
  else
    ok = body:sub(1, 8) == "\137PNG\r\n\026\n"
  end
  if status ~= 200 or not ok then bad = bad + 1 end
end
function done(summary, latency, requests)
  local b = 0
  for _, t in ipairs(threads) do b = b + t:get("bad") end
  local e = summary.errors
  io.write(string.format("MAPLOAD %d %.6f %.3f %.3f %d %d\n", summary.requests,
    summary.duration / 1e6, latency:percentile(50) / 1e3, latency:percentile(99) / 1e3, b,
    e.connect + e.read + e.write + e.timeout))
end
LUA
python3 - "$requests" "$hostport" "$nginxport" "$world/world-request.xml" "$hostpid" \
  "$work/ms/nginx.pid" "$clients" "$workers" "$work/ms/spawn-fcgi.pid" "${FAIR_SHARES:-1}" \
  "$work/check.lua" <<'PY'
import http.client, math, os, shutil, subprocess, sys, threading, time

requests, hostport, msport = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
body = open(sys.argv[4], 'rb').read()
hostpid, nginxpidfile = int(sys.argv[5]), sys.argv[6]
clients = [int(c) for c in sys.argv[7].split()]
workers, fcgipidfile = sys.argv[8], sys.argv[9]
fair = sys.argv[10] != '0' and open('/proc/sys/kernel/sched_autogroup_enabled').read().strip() == '1'

def weigh_host(busy):
    # The host's session weighs as `busy` sessions (see the script's note).
    if not fair:
        return ''
    nice = -min(19, round(math.log(max(1, busy)) / math.log(1.25)))
    try:
        with open('/proc/%d/autogroup' % hostpid, 'w') as f:
            f.write(str(nice))
        return ' (host session nice %d)' % nice
    except OSError:
        return ''
tick = os.sysconf('SC_CLK_TCK')

def kell(conn):
    conn.request('POST', '/velxml?ServiceName=world', body,
                 {'Content-Type': 'text/xml'})
    r = conn.getresponse()
    data = r.read()
    return r.status == 200 and b'<OUTPUT' in data and b'<ERROR' not in data

def mapserver(conn):
    conn.request('GET', '/?mode=map&layers=all')
    r = conn.getresponse()
    data = r.read()
    return r.status == 200 and data[:8] == b'\x89PNG\r\n\x1a\n'

def cpu_of(pids):
    total = 0
    for p in pids:
        try:
            with open('/proc/%d/stat' % p) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total / tick

def tree(root_pids):
    # The processes under the given ones (workers, FastCGI children).
    children = {}
    for d in os.listdir('/proc'):
        if d.isdigit():
            try:
                with open('/proc/%s/stat' % d) as f:
                    ppid = int(f.read().rsplit(')', 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(d))
            except OSError:
                pass
    out, todo = [], list(root_pids)
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out

def mapserver_pids():
    with open(nginxpidfile) as f:
        nginx = int(f.read())
    with open(fcgipidfile) as f:
        workers = [int(l) for l in f if l.strip()]
    return tree([nginx] + workers)

wrk = shutil.which('wrk') if os.environ.get('LOADGEN', 'wrk') == 'wrk' else None
duration = int(os.environ.get('DURATION', '10'))

def run_wrk(port, ask, n_clients, pids):
    kind = 'kell' if ask is kell else 'ms'
    path = '/velxml?ServiceName=world' if kind == 'kell' else '/?mode=map&layers=all'
    env = dict(os.environ, MAPLOAD_KIND=kind, MAPLOAD_BODY=sys.argv[4])
    cpu0 = cpu_of(pids)
    t0 = time.perf_counter()
    out = subprocess.run([wrk, '-t', str(n_clients), '-c', str(n_clients), '-d', '%ds' % duration,
                          '--timeout', '60s', '--latency', '-s', sys.argv[11],
                          'http://127.0.0.1:%d%s' % (port, path)],
                         env=env, capture_output=True, text=True).stdout
    wall = time.perf_counter() - t0
    cores = (cpu_of(pids) - cpu0) / wall
    fields = [l for l in out.splitlines() if l.startswith('MAPLOAD ')][0].split()[1:]
    done, seconds = int(fields[0]), float(fields[1])
    return (done / seconds, float(fields[2]), float(fields[3]), int(fields[4]) + int(fields[5]),
            cores)

def run(port, ask, n_clients, pids):
    conns = [http.client.HTTPConnection('127.0.0.1', port, timeout=60)
             for _ in range(n_clients)]
    for c in conns:  # warm-up, not counted
        for _ in range(max(1, 20 // n_clients)):
            ask(c)
    if wrk:
        for c in conns:
            c.close()
        return run_wrk(port, ask, n_clients, pids)
    lock = threading.Lock()
    left = [requests]
    lat, errors = [], [0]

    def client(conn):
        while True:
            with lock:
                if left[0] == 0:
                    return
                left[0] -= 1
            t0 = time.perf_counter()
            try:
                ok = ask(conn)
            except Exception:
                ok = False
                conn.close()
            dt = time.perf_counter() - t0
            with lock:
                lat.append(dt)
                if not ok:
                    errors[0] += 1

    cpu0 = cpu_of(pids)
    t0 = time.perf_counter()
    threads = [threading.Thread(target=client, args=(c,)) for c in conns]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    wall = time.perf_counter() - t0
    cores = (cpu_of(pids) - cpu0) / wall
    for c in conns:
        c.close()
    lat.sort()
    median = lat[len(lat) // 2]
    p99 = lat[min(len(lat) - 1, int(len(lat) * 0.99))]
    return requests / wall, median * 1e3, p99 * 1e3, errors[0], cores

host_pids = tree([hostpid])
ms_pids = mapserver_pids()
if wrk:
    print('world map, 800x600 PNG, %d s per run (wrk), %s workers each, loopback HTTP'
          % (duration, workers))
else:
    print('world map, 800x600 PNG, %d requests per run, %s workers each, loopback HTTP'
          % (requests, workers))
print('load before: %s' % open('/proc/loadavg').read().strip())
print('| clients | MapServer maps/s (median, p99 ms; errors; cores) '
      '| kellhost maps/s (median, p99 ms; errors; cores) | kellhost / MapServer |')
print('|---|---|---|---|')
for n in clients:
    m = run(msport, mapserver, n, ms_pids)
    weighed = weigh_host(min(n, int(workers)))
    k = run(hostport, kell, n, host_pids)
    cell = lambda r: '%.1f (%.1f, %.1f ms; %d; %.1f)' % (r[0], r[1], r[2], r[3], r[4])
    print('| %d%s | %s | %s | %.2f |' % (n, weighed, cell(m), cell(k), k[0] / m[0]), flush=True)
print('load after: %s' % open('/proc/loadavg').read().strip())
PY
