#!/usr/bin/env bash
# The demo: installs what is missing, builds, installs the app folder into
# ./app, registers its modules, starts the local test service, puts a sample
# card's certificate into a private certificate store beside a software token
# (SoftHSM2) and starts the dorvale front end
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

# The card reader looks at the token first: a SoftHSM2 token in a private
# folder stands for the reader's chip. It holds no public card number
# ("VURN-PUB"), as a card whose chip gives none, so the reader goes on to the
# user's certificate store, where the card's certificate gives the number and
# the holder's name: without a name the front end keeps the recipe closed.
softhsm=/usr/lib/softhsm/libsofthsm2.so
mkdir -p "$scratch/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$scratch/tokens" \
  >"$scratch/softhsm2.conf"
export SOFTHSM2_CONF="$scratch/softhsm2.conf"
softhsm2-util --init-token --free --label card --so-pin 12345678 --pin 123456 >/dev/null
sed -i "s|^ModuloPKCS11=.*|ModuloPKCS11=$softhsm|" "$app/Interface.ini"

# The card's certificate in a private certificate store, issued by a demo
# CA whose name the card reader accepts ("velmora").
holder="GARCIA LOPEZ MARIA"
store="$scratch/store"
mkdir -m 700 "$store"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj "/C=ES/O=Velmora/CN=Velmora Tarjetas Sanitarias" -keyout "$scratch/ca.key" -out "$scratch/ca.pem" 2>/dev/null
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -utf8 \
  -subj "/C=ES/O=Velmora/CN=$holder -TIS $card" -keyout "$scratch/card.key" -out "$scratch/card.csr" 2>/dev/null
openssl x509 -req -days 2 -in "$scratch/card.csr" -CA "$scratch/ca.pem" -CAkey "$scratch/ca.key" \
  -set_serial 1 -out "$store/card.pem" 2>/dev/null
chmod 600 "$store/card.pem"
sed -i "s|^AlmacenCertificados=.*|AlmacenCertificados=$store|" "$app/Interface.ini"
sed -i "s|^InsercionTarjetaTimeOut=.*|InsercionTarjetaTimeOut=5|" "$app/Interface.ini"
echo "Sample card $card of $holder in a certificate store beside a software token"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting dorvale: click the card icon to read the card (once: the reader takes the"
  echo "certificate from the store); SALIR ends the demo."
  "$app/dorvale"
else
  echo "No display: dorvale needs one to show its window. Walking the main road through the modules instead,"
  echo "and writing the front end's windows as pictures into $root/screenshots."
  "$app/demo" "$app/demo.pdf" "$card"
  # Qt wants a private runtime folder; a session without a display may lack one.
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$scratch/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
  fi
  if [ -x build/release/tests/frontend/dorvale-screenshots ]; then
    build/release/tests/frontend/dorvale-screenshots "$root/screenshots" >/dev/null && echo "Pictures in $root/screenshots"
  fi
fi
