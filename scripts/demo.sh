#!/usr/bin/env bash
# The demo: installs what is missing, builds, installs the app folder into
# ./app, registers its modules and walks the main road of what is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)"
cmake --install build/release --prefix "$root/app" >/dev/null

export VELMORA_REGISTRY="$root/app/registry.ini"
app="$root/app"
"$app/regsvr" "$app/Interface.so" "$app/Initiator.so"

echo "== An error item created by ProgID and called by name"
"$app/automate" Interface.CErrorItem Number=32010 "Description=No se puede conectar con el servicio web" \
  Number Description
echo "== An unknown ProgID"
"$app/automate" Interface.CNoSuchClass || true
