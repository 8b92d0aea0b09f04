#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run need.
# Does nothing when every package is already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache lld clang-format
  clang libclang-rt-14-dev
  libicu-dev icu-devtools
  libxerces-c-dev
  zlib1g-dev libminizip-dev libdeflate-dev libopenjp2-7-dev
  libjpeg-dev libpng-dev libgif-dev libimagequant-dev
  libtirpc-dev
  libgeos-dev
  libproj-dev proj-data
  libcairo2-dev libfreetype-dev fonts-dejavu-core
  libgdal-dev gdal-bin
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libmicrohttpd-dev libfmt-dev
  postgresql-15 postgresql-15-orafce postgresql-15-postgis-3 libpq-dev
  unixodbc-dev odbc-postgresql
  curl unzip
)
# With --bench: MapServer beside the image service in the map benchmarks.
# Only the benchmark scripts ask for these; builds and tests do not need them.
# (PostGIS, which the layer benchmarks also use, is in the list above: the
# test database's geometry type runs on it.)
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(mapserver-bin cgi-mapserver libmapserver-dev spawn-fcgi nginx-light)
  PACKAGES+=(wrk)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
