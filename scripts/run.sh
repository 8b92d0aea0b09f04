#!/usr/bin/env bash
# The system's main job: sets up a fresh Debian machine, builds the
# optimised tree, starts kellhost on 127.0.0.1 with the image service and a
# sample service over the bundled Natural Earth data, asks it for a map
# (GET_IMAGE, reprojected into web Mercator) and says where the image is.
# The same sample map is also a service of the feature service
# ("world-features"), which answers a GET_FEATURES request.
# The census streets of Meagher County are a service of the geocoding
# service ("streets", indexed by kellindxb), which finds an address.
# The sample map's layers are also a service of the extract service
# ("world-extract", zipped shapefiles), and a metadata catalogue in the
# engine instance is a service of the metadata service ("catalogue").
# An engine instance runs beside the host (a private PostgreSQL cluster, the
# instance and its listener, scripts/engine-instance.sh) with the sample
# map's layers and the census streets loaded into it by zellayer; it is
# stopped with the host.
# It keeps serving until interrupted; --once draws the map and stops.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
once=0
for arg in "$@"; do
  [ "$arg" = "--once" ] && once=1
done
bash scripts/install-deps.sh

build="${ORU_RUN_BUILD_DIR:-build/release}"
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
if [ -z "${ORU_RUN_NO_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DORU_BUILD_TESTS=OFF -DORU_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j "$(nproc)"
fi
build="$(cd "$build" && pwd)"

# The host's own directory: its configuration, services, log and images.
run="$build/run"
rm -rf "$run"
mkdir -p "$run/install/bin" "$run/images" "$run/extract-tmp"
# A user of the host who publishes into the metadata catalogue, with a
# fresh password kept in a curl configuration file of this user alone.
publisher_password="$(od -An -tx1 -N12 /dev/urandom | tr -d ' \n')"
publisher_hash="$(printf '%s\n' "$publisher_password" | "$build/bin/kellhost" --hash-password)"
(umask 077 && printf 'user = "publisher:%s"\n' "$publisher_password" > "$run/publisher.curl")
data="$here/VurEvered/RequestModel/tests/fixtures"
legend=""
[ -f "$build/bin/kelllgnd.dll" ] && legend="    <PARAMETER name=\"legend\" value=\"$build/bin/kelllgnd.dll\" />"
cat > "$run/host.xml" <<XML
<KELLHOST>
  <PATHS install="install/bin" output="images" services="services" />
  <LOG file="kellhost.log" levels="7" />
  <HTTP port="${ORU_RUN_PORT:-0}" />
  <ADMIN port="0" />
  <USER name="publisher" role="metadata_publisher" passwordhash="$publisher_hash" />
  <COMPONENT name="MapServer" library="$build/lib/libkellmapsvc.so" workers="2">
$legend
    <SETTING name="AllowResponsePath" value="false" />
  </COMPONENT>
  <COMPONENT name="FeatureServer" library="$build/lib/libkellfssvc.so" workers="2" />
  <COMPONENT name="GeocodeServer" library="$build/lib/libkellgcsvc.so" workers="2" />
  <COMPONENT name="ExtractServer" library="$build/lib/libkellexsvc.so" workers="2">
    <PARAMETER name="tempdirectory" value="$run/extract-tmp" />
  </COMPONENT>
  <COMPONENT name="MetadataServer" library="$build/lib/libkellmd.so" workers="1" />
  <COMPONENT name="MapDocServer" library="$build/lib/libkellvmsrv.so" workers="1">
$legend
  </COMPONENT>
</KELLHOST>
XML
sed -e "s|@DATA@|$data|" -e "s|@OUTPUT@|$run/images|" -e "s|@URL@|http://127.0.0.1/output|" \
  scripts/sample/world-service.xml > "$run/world-service.xml"
# The same layers as zipped shapefiles, written where the host serves them.
sed -e 's|name="world"|name="world-extract"|' -e 's|<IMAGE type="PNG"|<ZIP|' \
  "$run/world-service.xml" > "$run/world-extract.xml"
# The geocoding styles (over the matching engine's US rules) below the
# installation, and the indexes of the census streets made by kellindxb.
styles="$run/install/ext/GeocodeServer/Styles"
mkdir -p "$styles" "$run/geoindex"
cp GeocodeServer/Styles/* ssa/location/mtch/rules/* "$styles/"
sed -e "s|@CENSUS@|$here/ORUFrameworks/KellINS/tests/fixtures|" -e "s|@INDEX@|$run/geoindex|" \
  scripts/sample/census-streets.xml > "$run/census-streets.xml"
"$build/bin/kellindxb" "$run/census-streets.xml" streets > "$run/kellindxb.out" 2>&1 || {
  cat "$run/kellindxb.out"; exit 1; }
sed -e 's|<CONFIG>|<ADMIN><ADDSERVICE name="streets"><CONFIG>|' \
  -e 's|</CONFIG>|</CONFIG></ADDSERVICE></ADMIN>|' "$run/census-streets.xml" \
  > "$run/streets-service.xml"

# The engine instance on the listener port ORU_ENGINE_PORT (default 5151),
# stopped on every way out, and the layers loaded into it. The instance
# owner's password stays in the cluster's private env file and reaches
# zellayer through its environment, never a command line.
engine_port="${ORU_ENGINE_PORT:-5151}"
hostpid=""
cleanup() {
  [ -n "$hostpid" ] && kill "$hostpid" 2>/dev/null || true
  ORU_ENGINE_BUILD_DIR="$build" bash "$here/scripts/engine-instance.sh" stop >/dev/null 2>&1 || true
}
trap cleanup EXIT
ORU_ENGINE_BUILD_DIR="$build" ORU_ENGINE_PORT="$engine_port" \
  bash scripts/engine-instance.sh start > "$run/engine-instance.out" 2>&1 || {
  cat "$run/engine-instance.out"; exit 1; }
engine_password="$(source "$build/engine/pg/env" && printf '%s' "$ORA_TEST_ZEL_PASSWORD")"
zellayer() {
  ZELPASSWORD="$engine_password" "$build/bin/zellayer" -i "port:$engine_port" "$@"
}
# A shape the engine's shape library refuses (a ring crossing itself in the
# file) would be loaded without a shape rather than stopping the load.
for layer in countries:naturalearth_lowres lakes:ne_110m_lakes \
  rivers:ne_110m_rivers_lake_centerlines cities:naturalearth_cities; do
  zellayer load "$data/${layer#*:}.shp" "${layer%%:*}" --invalid nil >> "$run/zellayer.out" 2>&1 || {
    cat "$run/zellayer.out"; exit 1; }
done
zellayer load "$here/ORUFrameworks/KellINS/tests/fixtures/meagher_streets.shp" streets \
  >> "$run/zellayer.out" 2>&1 || { cat "$run/zellayer.out"; exit 1; }
engine_streets="$(zellayer search streets -110.95 46.50 -110.80 46.61 --columns FULLNAME 2>/dev/null |
  wc -l)"
# The sample map drawn from the engine's layers (the engine data source
# reads the instance named here). The file holds the instance's password:
# it is made readable by this user alone, and the host never shows it.
(umask 077 && sed -e "s|@SERVER@|localhost|" -e "s|@INSTANCE@|port:$engine_port|" \
  -e "s|@USER@|zel|" -e "s|@PASSWORD@|$engine_password|" \
  -e "s|@OUTPUT@|$run/images|" -e "s|@URL@|http://127.0.0.1/output|" \
  scripts/sample/world-engine-service.xml > "$run/world-engine-service.xml")
# The metadata catalogue: its tables made in the instance by the service's
# ADDSERVICE, its XML index over the documents' titles and keywords.
cat > "$run/metadata-index.txt" <<'TXT'
DESCRIPTION: metadata documents
##TAG
LOCATION PATH: /metadata/idinfo/citation/citeinfo/title
DATA TYPE: STRING
EXCLUSION: FALSE
END
##TAG
LOCATION PATH: /metadata/idinfo/keywords/theme/themekey
DATA TYPE: VARCHAR
END
TXT
(umask 077 && cat > "$run/catalogue-service.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<VELXML version="1.1"><ADMIN><ADDSERVICE name="catalogue">
<IMAGE path="$run/images" url="http://127.0.0.1/output" />
<CONFIG><METADATA_CONFIG><TABLE_NAME prefix="SampleMd" />
<INDEX_DEFINITION index_file="$run/metadata-index.txt" />
<WORKSPACES><ZELWORKSPACE name="catalogue" server="localhost" instance="port:$engine_port"
 user="zel" password="$engine_password" /></WORKSPACES>
</METADATA_CONFIG></CONFIG></ADDSERVICE></ADMIN></VELXML>
XML
)

cd "$run"
# The sample service, added through the host's command line (kept as a
# file that the host replays when it starts).
"$build/bin/kellhost" --config host.xml --admin world-service.xml > add-service.txt 2>&1 || {
  cat add-service.txt; exit 1; }
"$build/bin/kellhost" --config host.xml --admin --component GeocodeServer streets-service.xml \
  > add-streets.txt 2>&1 || { cat add-streets.txt; exit 1; }
sed -e 's|name="world"|name="world-features"|' world-service.xml > world-features.xml
"$build/bin/kellhost" --config host.xml --admin --component FeatureServer world-features.xml \
  > add-features.txt 2>&1 || { cat add-features.txt; exit 1; }
"$build/bin/kellhost" --config host.xml --admin world-engine-service.xml > add-engine.txt 2>&1 || {
  cat add-engine.txt; exit 1; }
"$build/bin/kellhost" --config host.xml --admin --component ExtractServer world-extract.xml \
  > add-extract.txt 2>&1 || { cat add-extract.txt; exit 1; }
"$build/bin/kellhost" --config host.xml --admin --component MetadataServer catalogue-service.xml \
  > add-catalogue.txt 2>&1 || { cat add-catalogue.txt; exit 1; }
# The sample map document (the world and Europe, docs/map-documents.md), a
# service of the map-document service.
sed -e "s|@DATA@|$data|" -e "s|@RASTERS@|$here/DataAccess/kellisGDAL/tests/fixtures|" \
  "$here/scripts/sample/natural-earth.pqz" > natural-earth.pqz
sed -e "s|@DOCUMENT@|$run/natural-earth.pqz|" -e "s|@OUTPUT@|$run/images|" \
  -e "s|@URL@|http://127.0.0.1/output|" "$here/scripts/sample/natural-earth-service.xml" \
  > natural-earth-service.xml
"$build/bin/kellhost" --config host.xml --admin --component MapDocServer natural-earth-service.xml \
  > add-document.txt 2>&1 || { cat add-document.txt; exit 1; }
"$build/bin/kellhost" --config host.xml --port-file ports > kellhost.out 2>&1 &
hostpid=$!
for _ in $(seq 1 300); do
  [ -s ports ] && break
  kill -0 $hostpid 2>/dev/null || { cat kellhost.out; exit 1; }
  sleep 0.1
done
port="$(awk '{print $1; exit}' ports)"
url="http://127.0.0.1:$port"
response="$(curl -s --data-binary @"$here/scripts/sample/get-image.xml" \
  "$url/velxml?ServiceName=world")"
echo "$response"
image="$(echo "$response" | sed -n 's|.*/output/\([^"]*\)".*|\1|p' | head -n1)"
if [ -z "$image" ] || [ ! -f "$run/images/$image" ]; then
  echo "No map was drawn (see $run/kellhost.log)." >&2
  exit 1
fi
engine_response="$(curl -s --data-binary @"$here/scripts/sample/get-image.xml" \
  "$url/velxml?ServiceName=world-engine")"
engine_image="$(echo "$engine_response" | sed -n 's|.*/output/\([^"]*\)".*|\1|p' | head -n1)"
if [ -z "$engine_image" ] || [ ! -f "$run/images/$engine_image" ]; then
  echo "$engine_response"
  echo "No map was drawn from the engine (see $run/kellhost.log)." >&2
  exit 1
fi
# The sample map document: its default data frame (the world) and its page
# layout, drawn by the map-document service.
document_map="$(curl -s --data-binary @- "$url/velxml?ServiceName=natural-earth" <<'XML' |
<?xml version="1.0" encoding="UTF-8"?>
<VELXML version="1.1"><REQUEST><GET_IMAGE><PROPERTIES><IMAGESIZE width="800" height="400" />
<OUTPUT type="png" /></PROPERTIES></GET_IMAGE></REQUEST></VELXML>
XML
  sed -n 's|.*/output/\([^"]*\)".*|\1|p' | head -n1)"
document_layout="$(curl -s --data-binary @- "$url/velxml?ServiceName=natural-earth" <<'XML' |
<?xml version="1.0" encoding="UTF-8"?>
<VELXML version="1.1"><REQUEST><GET_LAYOUT><PROPERTIES><OUTPUT type="png" /></PROPERTIES>
</GET_LAYOUT></REQUEST></VELXML>
XML
  sed -n 's|.*/output/\([^"]*\)".*|\1|p' | head -n1)"
if [ -z "$document_map" ] || [ ! -f "$run/images/$document_map" ] || [ -z "$document_layout" ] ||
  [ ! -f "$run/images/$document_layout" ]; then
  echo "The map document was not drawn (see $run/kellhost.log)." >&2
  exit 1
fi
features="$(curl -s --data-binary @"$here/scripts/sample/get-features.xml" \
  "$url/velxml?ServiceName=world-features")"
count="$(echo "$features" | grep -o '<FEATURECOUNT[^>]*>' || true)"
if [ -z "$count" ]; then
  echo "$features"
  echo "No features were returned (see $run/kellhost.log)." >&2
  exit 1
fi
geocode="$(curl -s --data-binary @"$here/scripts/sample/get-geocode.xml" \
  "$url/velxml?ServiceName=streets")"
point="$(echo "$geocode" | grep -o '<POINT [^>]*>' | head -n1 || true)"
if [ -z "$point" ]; then
  echo "$geocode"
  echo "No address was found (see $run/kellhost.log)." >&2
  exit 1
fi
found="$(echo "$geocode" | grep -o 'FIELDVALUE valuestring="[^"]*"' | sed -n 2p |
  sed 's|.*valuestring="||; s|"$||')"
extract="$(curl -s --data-binary @- "$url/velxml?ServiceName=world-extract" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<VELXML version="1.1"><REQUEST><GET_EXTRACT><PROPERTIES>
<ENVELOPE minx="5" miny="45" maxx="15" maxy="55" />
</PROPERTIES></GET_EXTRACT></REQUEST></VELXML>
XML
)"
archive="$(echo "$extract" | sed -n 's|.*/output/\([^"]*\)".*|\1|p' | head -n1)"
if [ -z "$archive" ] || [ ! -f "$run/images/$archive" ]; then
  echo "$extract"
  echo "No archive was extracted (see $run/kellhost.log)." >&2
  exit 1
fi
# One document published into the catalogue by the publisher.
published="$(curl -s -K "$run/publisher.curl" --data-binary @- \
  "$url/velxml?ServiceName=catalogue" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<VELXML version="1.1"><REQUEST><PUBLISH_METADATA>
<PUT_METADATA docid="{5A3C1E00-0000-4000-8000-000000000001}" name="Natural Earth countries"
 servicetype="feature"><ENVELOPE minx="-180" miny="-90" maxx="180" maxy="90" />
<!--<metadata><idinfo><citation><citeinfo><title>Natural Earth countries</title></citeinfo>
</citation><keywords><theme><themekey>boundaries</themekey></theme></keywords></idinfo>
</metadata>--></PUT_METADATA></PUBLISH_METADATA></REQUEST></VELXML>
XML
)"
case "$published" in
  *"<METADATA_ACTION>"*OK*) ;;
  *)
    echo "$published"
    echo "No document was published (see $run/kellhost.log)." >&2
    exit 1
    ;;
esac
echo
echo "The map: $run/images/$image"
echo "The host serves it at $url/output/$image"
echo "The same map drawn from the engine's layers: $run/images/$engine_image"
echo "The sample map document's world frame: $run/images/$document_map"
echo "Its page layout: $run/images/$document_layout"
echo "250 Main St, 59053 from the geocoding service: $found at $point"
echo "Geocoding requests: $url/velxml?ServiceName=streets"
echo "African countries from the feature service: $count"
echo "Shapefiles within 5-15 E, 45-55 N from the extract service: $url/output/$archive"
echo "Metadata requests: $url/velxml?ServiceName=catalogue (one document published" \
  "by the user publisher, whose curl configuration is $run/publisher.curl)"
echo "Requests: $url/velxml?ServiceName=world (images)," \
  "$url/velxml?ServiceName=world-features (features)"
echo "The engine instance (listener port $engine_port) holds the layers:"
zellayer list
echo "Streets of the engine's layer in a box around White Sulphur Springs: $engine_streets"
echo "Search it: ZELPASSWORD=... $build/bin/zellayer -i port:$engine_port search streets" \
  "-110.95 46.50 -110.80 46.61 --columns FULLNAME,ZIPL"
if [ "$once" = 1 ]; then
  exit 0
fi
echo "Serving until interrupted (Ctrl-C)."
wait $hostpid
