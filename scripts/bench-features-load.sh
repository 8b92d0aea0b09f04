#!/usr/bin/env bash
# The feature service under load over loopback HTTP, side by side with
# MapServer's WFS GetFeature of the same layers.
#
# Starts kellhost (the feature service with two services over the shared
# data: every 1:50m country of natural-earth-wagner7, and the census address
# ranges of one county of tiger-pelias) and MapServer (Debian's cgi-mapserver
# under spawn-fcgi behind nginx, as scripts/bench-map-load.sh runs it, with
# WFS 1.0.0 over the same shapefiles and every attribute, GML 2), both on
# 127.0.0.1 only. For each layer it first checks that both answers hold the
# same features in the same order, the same attribute values (numbers
# compared as numbers: MapServer writes the file's text, the service its
# shortest round-trip text) and the same vertex counts; then it times one
# client (the sides alternating request by request; median) and the
# requests per second of 8 clients (wrk, one kept-alive connection a client,
# DURATION seconds, 10 by default; Python threads when wrk is missing), for
# the service's XML answer and its binary feature stream.
#
#   scripts/bench-features-load.sh [requests of the one-client runs]
#
# (40 by default; WORKERS sets both servers' workers, 8 by default; CLIENTS
# the client count of the rate runs, 8 by default; ORU_RUN_NO_BUILD=1 skips
# building the optimised tree; ORU_SHARED_DATA names the shared data,
# ../shared/data by default.)
#
# With the scheduler's automatic groups each session shares the processors
# as one, and spawn-fcgi starts every MapServer worker in a session of its
# own: the host's session is given the weight of as many sessions as it has
# busy workers, as scripts/bench-map-load.sh does (FAIR_SHARES=0 leaves it
# at one session's).
#
# MapServer's layers declare the projection their GML names (EPSG:3857 for
# the Wagner VII countries, EPSG:4269 for the census lines) as both the
# map's and the layer's, so that neither side reprojects: both write the
# file's coordinates.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
requests="${1:-40}"
workers="${WORKERS:-8}"
clients="${CLIENTS:-8}"
data="$(cd "${ORU_SHARED_DATA:-$here/../shared/data}" && pwd)"
countries="$data/natural-earth-wagner7/50m_cultural/ne_50m_admin_0_countries_lakes.shp"
streets="$data/tiger-pelias/tl_2024_30059_addrfeat.shp"

bash scripts/install-deps.sh --bench
build="${ORU_RUN_BUILD_DIR:-build/release}"
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
if [ -z "${ORU_RUN_NO_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DORU_BUILD_TESTS=OFF -DORU_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j "$(nproc)" --target kellhost libkellfssvc
fi
build="$(cd "$build" && pwd)"

work="$(mktemp -d /tmp/bench-features-load.XXXXXX)"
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
mkdir -p "$work/host/install/bin"
cat > "$work/host/host.xml" <<XML
<KELLHOST>
  <PATHS install="install/bin" output="output" services="services" />
  <LOG file="kellhost.log" levels="1" />
  <HTTP port="0" />
  <ADMIN port="0" />
  <COMPONENT name="FeatureServer" library="$build/lib/libkellfssvc.so" workers="$workers" />
</KELLHOST>
XML
service() { # name, directory, dataset, type, envelope
  cat <<XML
<?xml version="1.0" encoding="UTF-8"?><VELXML version="1.1"><ADMIN><ADDSERVICE name="$1">
<CONFIG><MAP><PROPERTIES><ENVELOPE $5 /></PROPERTIES><WORKSPACES>
<SHAPEWORKSPACE name="data" directory="$2" /></WORKSPACES>
<LAYER type="featureclass" name="$1" id="$1"><DATASET name="$3" type="$4" workspace="data" />
</LAYER></MAP></CONFIG></ADDSERVICE></ADMIN></VELXML>
XML
}
service countries "$(dirname "$countries")" "$(basename "$countries" .shp)" polygon \
  'minx="-20000000" miny="-10000000" maxx="20000000" maxy="10000000"' > "$work/host/countries.xml"
service streets "$(dirname "$streets")" "$(basename "$streets" .shp)" line \
  'minx="-112" miny="46" maxx="-110" maxy="47"' > "$work/host/streets.xml"
for s in countries streets; do
  (cd "$work/host" && "$build/bin/kellhost" --config host.xml --admin "$s.xml" \
    > "add-$s.txt" 2>&1) || { cat "$work/host/add-$s.txt"; exit 1; }
done
(cd "$work/host" && exec setsid "$build/bin/kellhost" --config host.xml --port-file ports \
  > kellhost.out 2>&1) &
hostpid=$!
pids+=("$hostpid")

# --- MapServer: mapserv under spawn-fcgi, nginx in front ----------------------
mkdir -p "$work/ms/logs" "$work/ms/tmp"
mapfile_of() { # name, shapefile, type, EPSG code, extent
  cat <<MAPFILE
MAP
  NAME "$1"
  EXTENT $5
  PROJECTION "init=epsg:$4" END
  WEB
    METADATA
      "wfs_title" "$1"
      "wfs_onlineresource" "http://127.0.0.1/?map=$1&"
      "wfs_srs" "EPSG:$4"
      "wfs_enable_request" "*"
    END
  END
  LAYER
    NAME "$1"
    TYPE $3
    STATUS ON
    DATA "$2"
    PROJECTION "init=epsg:$4" END
    METADATA
      "wfs_title" "$1"
      "gml_include_items" "all"
      "wfs_enable_request" "*"
    END
  END
END
MAPFILE
}
mapfile_of countries "$countries" POLYGON 3857 "-20000000 -10000000 20000000 10000000" \
  > "$work/ms/countries.map"
mapfile_of streets "$streets" LINE 4269 "-112 46 -110 47" > "$work/ms/streets.map"
cat > "$work/ms/mapserver.conf" <<CONF
CONFIG
  MAPS
    "countries" "$work/ms/countries.map"
    "streets" "$work/ms/streets.map"
  END
END
CONF
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
fcgiport="$(free_port)"
nginxport="$(free_port)"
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

# wrk's script: a POST body for kellhost and one line of results at the end
# (requests, seconds, median and p99 ms, socket errors). It has no response
# function: with one wrk keeps every body of several megabytes for Lua,
# which limits the clients before the servers. The answers were checked
# before the runs; wrk counts statuses other than 2xx and 3xx itself.
cat > "$work/check.lua" <<'LUA'
local body = os.getenv("FEATLOAD_BODY")
if body and body ~= "" then
  local f = assert(io.open(body, "rb"))
  wrk.method = "POST"
  wrk.body = f:read("*a")
  f:close()
  wrk.headers["Content-Type"] = "text/xml"
end
function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("FEATLOAD %d %.6f %.3f %.3f %d %d\n", summary.requests,
    summary.duration / 1e6, latency:percentile(50) / 1e3, latency:percentile(99) / 1e3,
    e.status, e.connect + e.read + e.write + e.timeout))
end
LUA

python3 - "$requests" "$hostport" "$nginxport" "$clients" "$workers" "$work" "$hostpid" \
  "$work/ms/nginx.pid" "$work/ms/spawn-fcgi.pid" <<'PY'
import http.client, math, os, re, shutil, subprocess, sys, threading, time
hostpid, nginxpidfile, fcgipidfile = int(sys.argv[7]), sys.argv[8], sys.argv[9]
tick = os.sysconf('SC_CLK_TCK')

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

def ms_pids():
    with open(nginxpidfile) as f:
        pids = [int(f.read())]
    with open(fcgipidfile) as f:
        pids += [int(l) for l in f if l.strip()]
    return pids

requests, hostport, msport = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
n_clients, workers, work = int(sys.argv[4]), sys.argv[5], sys.argv[6]
head = '<?xml version="1.0" encoding="UTF-8"?><VELXML version="1.1"><REQUEST>'

def velxml(layer, xml):
    mode = ' outputmode="newxml"' if xml else ''
    return (head + '<GET_FEATURES%s><LAYER id="%s" /><SPATIALQUERY /></GET_FEATURES>'
            '</REQUEST></VELXML>' % (mode, layer)).encode()

def wfs_path(layer):
    return ('/?map=%s&SERVICE=WFS&VERSION=1.0.0&REQUEST=GetFeature&TYPENAME=%s'
            % (layer, layer))

def kell(conn, body, layer):
    conn.request('POST', '/velxml?ServiceName=%s' % layer, body, {'Content-Type': 'text/xml'})
    r = conn.getresponse()
    return r.status, r.read()

def ms(conn, layer):
    conn.request('GET', wfs_path(layer))
    r = conn.getresponse()
    return r.status, r.read()

def number(text):
    try:
        return float(text)
    except ValueError:
        return None

def same_value(a, b):
    a, b = a.strip(), b.strip()
    if a == b:
        return True
    x, y = number(a), number(b)
    return x is not None and y is not None and abs(x - y) <= 1e-9 * max(1.0, abs(x))

def unescape(t):
    return (t.replace('&lt;', '<').replace('&gt;', '>').replace('&quot;', '"')
            .replace('&apos;', "'").replace('&#39;', "'").replace('&#9;', '\t').replace('&#10;', '\n')
            .replace('&#13;', '\r').replace('&amp;', '&'))

def ours_features(text):
    out = []
    for f in re.findall(r'<FEATURE>(.*?)</FEATURE>', text, re.S):
        fields = {unescape(n).lower(): unescape(v)
                  for n, v in re.findall(r'<FIELD name="([^"]*)" value="([^"]*)"', f)}
        out.append((fields, f.count('<POINT ')))
    return out

def ms_features(text, layer):
    out = []
    for f in re.findall(r'<gml:featureMember>(.*?)</gml:featureMember>', text, re.S):
        inner = re.search(r'<ms:%s>(.*)</ms:%s>' % (layer, layer), f, re.S)
        body = re.sub(r'<gml:boundedBy>.*?</gml:boundedBy>', '', inner.group(1) if inner else f,
                      flags=re.S)
        geometry = re.search(r'<ms:msGeometry>(.*?)</ms:msGeometry>', body, re.S)
        vertices = 0
        if geometry:
            for c in re.findall(r'<gml:coordinates>(.*?)</gml:coordinates>', geometry.group(1),
                                re.S):
                vertices += len(c.split())
            body = body.replace(geometry.group(0), '')
        fields = {n.lower(): unescape(v) for n, v, _ in
                  re.findall(r'<ms:([A-Za-z0-9_]+)>(.*?)</ms:(\1)>', body, re.S)}
        out.append((fields, vertices))
    return out

def check(layer):
    k = http.client.HTTPConnection('127.0.0.1', hostport, timeout=120)
    m = http.client.HTTPConnection('127.0.0.1', msport, timeout=120)
    ks, kb = kell(k, velxml(layer, True), layer)
    ms_status, mb = ms(m, layer)
    k.close(); m.close()
    if ks != 200 or ms_status != 200:
        sys.exit('%s: status %d (kellhost) and %d (MapServer)' % (layer, ks, ms_status))
    ours = ours_features(kb.decode('utf-8'))
    theirs = ms_features(mb.decode('utf-8'), layer)
    if len(ours) != len(theirs) or not ours:
        sys.exit('%s: %d features from kellhost, %d from MapServer' % (layer, len(ours), len(theirs)))
    values = 0
    for i, ((of, ov), (tf, tv)) in enumerate(zip(ours, theirs)):
        if ov != tv:
            sys.exit('%s: feature %d has %d vertices from kellhost, %d from MapServer'
                     % (layer, i, ov, tv))
        for name, value in tf.items():
            if name not in of:
                sys.exit('%s: feature %d: no field %s from kellhost' % (layer, i, name))
            if not same_value(of[name], value):
                sys.exit('%s: feature %d: %s is "%s" from kellhost, "%s" from MapServer'
                         % (layer, i, name, of[name], value))
            values += 1
    return len(ours), values, sum(v for _, v in ours), len(kb), len(mb)

def one_client(layer):
    # The sides alternate request by request; the median of each.
    k = http.client.HTTPConnection('127.0.0.1', hostport, timeout=120)
    m = http.client.HTTPConnection('127.0.0.1', msport, timeout=120)
    xml, binary = velxml(layer, True), velxml(layer, False)
    times = {'xml': [], 'bin': [], 'ms': []}
    for i in range(requests + 3):
        for what in ('ms', 'xml', 'bin'):
            t0 = time.perf_counter()
            status, body = ms(m, layer) if what == 'ms' else kell(
                k, xml if what == 'xml' else binary, layer)
            dt = time.perf_counter() - t0
            if status != 200:
                sys.exit('%s: status %d' % (what, status))
            if i >= 3:
                times[what].append(dt)
    k.close(); m.close()
    med = lambda v: sorted(v)[len(v) // 2] * 1e3
    return {w: med(v) for w, v in times.items()}

wrk = shutil.which('wrk')
duration = int(os.environ.get('DURATION', '10'))

fair = (os.environ.get('FAIR_SHARES', '1') != '0' and
        open('/proc/sys/kernel/sched_autogroup_enabled').read().strip() == '1')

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

def rate(port, path, body):
    pids = [hostpid] if port == hostport else ms_pids()
    cpu0, t0 = cpu_of(pids), time.perf_counter()
    r, e = rate_run(port, path, body)
    return r, e, (cpu_of(pids) - cpu0) / (time.perf_counter() - t0)

def rate_run(port, path, body):
    if wrk:
        env = dict(os.environ, FEATLOAD_BODY='')
        if body is not None:
            f = os.path.join(work, 'body.xml')
            with open(f, 'wb') as o:
                o.write(body)
            env['FEATLOAD_BODY'] = f
        out = subprocess.run([wrk, '-t', str(n_clients), '-c', str(n_clients), '-d',
                              '%ds' % duration, '--timeout', '60s', '--latency', '-s',
                              os.path.join(work, 'check.lua'),
                              'http://127.0.0.1:%d%s' % (port, path)],
                             env=env, capture_output=True, text=True).stdout
        fields = [l for l in out.splitlines() if l.startswith('FEATLOAD ')][0].split()[1:]
        return int(fields[0]) / float(fields[1]), int(fields[4]) + int(fields[5])
    lock, left, errors = threading.Lock(), [requests * n_clients], [0]
    def client():
        c = http.client.HTTPConnection('127.0.0.1', port, timeout=120)
        while True:
            with lock:
                if left[0] == 0:
                    return
                left[0] -= 1
            if body is None:
                c.request('GET', path)
            else:
                c.request('POST', path, body, {'Content-Type': 'text/xml'})
            r = c.getresponse()
            r.read()
            if r.status != 200:
                with lock:
                    errors[0] += 1
    t0 = time.perf_counter()
    threads = [threading.Thread(target=client) for _ in range(n_clients)]
    for t in threads: t.start()
    for t in threads: t.join()
    return requests * n_clients / (time.perf_counter() - t0), errors[0]

print('feature service (kellhost) against MapServer WFS 1.0.0 GetFeature, %s workers each, '
      'loopback HTTP' % workers)
print('load before: %s' % open('/proc/loadavg').read().strip())
print('host: %s' % (weigh_host(min(n_clients, int(workers))).strip() or 'one session\'s weight'))
for layer in ('countries', 'streets'):
    n, values, vertices, kbytes, mbytes = check(layer)
    print('%s: %d features, %d attribute values and %d vertices the same on both sides '
          '(XML %d bytes, GML %d bytes)' % (layer, n, values, vertices, kbytes, mbytes))
    t = one_client(layer)
    print('  one client, median of %d: MapServer %.2f ms, XML %.2f ms (%.2f), binary %.2f ms '
          '(%.2f; binary / XML %.2f)' % (requests, t['ms'], t['xml'], t['xml'] / t['ms'],
                                         t['bin'], t['bin'] / t['ms'], t['bin'] / t['xml']))
    mr, me, mc = rate(msport, wfs_path(layer), None)
    xr, xe, xc = rate(hostport, '/velxml?ServiceName=%s' % layer, velxml(layer, True))
    br, be, bc = rate(hostport, '/velxml?ServiceName=%s' % layer, velxml(layer, False))
    print('  %d clients: MapServer %.1f/s on %.1f cores, XML %.1f/s on %.1f (%.2f), binary '
          '%.1f/s on %.1f (%.2f); errors %d, %d, %d'
          % (n_clients, mr, mc, xr, xc, xr / mr, br, bc, br / mr, me, xe, be), flush=True)
print('load after: %s' % open('/proc/loadavg').read().strip())
PY
