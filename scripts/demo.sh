#!/usr/bin/env bash
# The demo: installs what is missing, builds, installs the app folder into
# ./app, registers its modules, starts the local test service, puts a sample
# card into a software token (SoftHSM2) and starts the dorvale front end
# against them. Without a display it says so, walks the main road of the
# system through the modules instead and writes the front end's windows as
# pictures into ./screenshots.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
cmake --install build/release --prefix "$root/app" >/dev/null

app="$root/app"
card="${1:-1234567890123456}"
export VELMORA_REGISTRY="$app/registry.ini"
"$app/regsvr" "$app/Interface.so" "$app/Initiator.so" >/dev/null

# The local test service on a free port, playing its default scenario.
scratch=$(mktemp -d)
portfile="$scratch/port"
"$app/testservice/testservice" --scenario "$app/testservice/default-scenario.ini" \
  --port-file "$portfile" >/dev/null &
service=$!
trap 'kill $service 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -s "$portfile" ] && break; sleep 0.1; done
port=$(cat "$portfile")
sed -i "s|^Servicio=.*|Servicio=http://127.0.0.1:$port/service?wsdl|" "$app/Interface.ini"
echo "Test service on 127.0.0.1:$port"

# The sample card: a SoftHSM2 token in a private folder whose public
# "VURN-PUB" object carries the card number after a six-byte header.
softhsm=/usr/lib/softhsm/libsofthsm2.so
mkdir -p "$scratch/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$scratch/tokens" \
  >"$scratch/softhsm2.conf"
export SOFTHSM2_CONF="$scratch/softhsm2.conf"
softhsm2-util --init-token --free --label card --so-pin 12345678 --pin 123456 >/dev/null
printf 'VURN01%s' "$card" >"$scratch/vurn-pub.bin"
pkcs11-tool --module "$softhsm" --login --pin 123456 --write-object "$scratch/vurn-pub.bin" \
  --type data --label VURN-PUB >/dev/null 2>&1
sed -i "s|^ModuloPKCS11=.*|ModuloPKCS11=$softhsm|" "$app/Interface.ini"
echo "Sample card $card in a software token"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting dorvale: click the card icon to read the card; SALIR ends the demo."
  "$app/dorvale"
else
  echo "No display: dorvale needs one to show its window. Walking the main road through the modules instead,"
  echo "and writing the front end's windows as pictures into $root/screenshots."
  "$app/demo" "$app/demo.pdf" "$card"
  if [ -x build/release/tests/frontend/dorvale-screenshots ]; then
    build/release/tests/frontend/dorvale-screenshots "$root/screenshots" >/dev/null && echo "Pictures in $root/screenshots"
  fi
fi
