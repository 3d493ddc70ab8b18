#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once as a normal
# build, then again built with AddressSanitizer and UndefinedBehaviorSanitizer.
# VELMORA_NO_SANITIZE=1 skips the second run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
jobs=$(nproc)

run_suite() {  # build-dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # Most tests spend their time waiting on the processes they start, so on a
  # small machine a few more run at once than there are cores.
  (cd "$dir" && ctest --output-on-failure -j "$((jobs < 4 ? 4 : jobs))" --timeout 600)
}

# The release build holds the tree at zero warnings.
run_suite build/release -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON
if [ "${VELMORA_NO_SANITIZE:-0}" != 1 ]; then
  source "$root/scripts/sanitizer-env.sh"
  # -O1 -g1 keeps the instrumented build quick while its reports still name lines.
  run_suite build/sanitize -DVELMORA_SANITIZE=ON -DVELMORA_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=None \
    "-DCMAKE_CXX_FLAGS=-O1 -g1" "-DCMAKE_C_FLAGS=-O1 -g1"
fi
