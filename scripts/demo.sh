#!/usr/bin/env bash
# The demo: installs what is missing, builds, installs the app folder into
# ./app, registers its modules, starts the local test service and walks the
# main road of the system against it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
cmake --install build/release --prefix "$root/app" >/dev/null

app="$root/app"
export VELMORA_REGISTRY="$app/registry.ini"
"$app/regsvr" "$app/Interface.so" "$app/Initiator.so" >/dev/null

# The local test service on a free port, playing its default scenario.
portfile=$(mktemp)
"$app/testservice/testservice" --scenario "$app/testservice/default-scenario.ini" \
  --port-file "$portfile" >/dev/null &
service=$!
trap 'kill $service 2>/dev/null || true; rm -f "$portfile"' EXIT
for _ in $(seq 100); do [ -s "$portfile" ] && break; sleep 0.1; done
port=$(cat "$portfile")
sed -i "s|^Servicio=.*|Servicio=http://127.0.0.1:$port/service?wsdl|" "$app/Interface.ini"
echo "Test service on 127.0.0.1:$port"

"$app/demo" "$app/demo.pdf" "${1:-1234567890123456}"
