#!/usr/bin/env bash
# Shakes out flaky tests before CI meets them: runs the chosen labels N times
# over in a built tree (the sanitizer build unless told otherwise) while one
# busy process per core keeps the machine loaded, and lists every test that
# failed at least once, with the file holding its output of each failed pass.
# Every pass runs every test: a test that fails early is still run again, so
# one run finds all the unsteady tests, not only the first.
#
#   scripts/stress-tests.sh [-n N] [-b BUILD] [-j JOBS] [-l BUSY] [-o OUT]
#                           [-L LABEL]... [-E EXCLUDE_REGEX] [-R REGEX]
#     -n N        passes (default 5)
#     -b BUILD    build tree (default build/sanitize; it must be built)
#     -j JOBS     tests run at once (default 4)
#     -l BUSY     busy processes kept running (default: one per core)
#     -o OUT      folder for the report and the failures' output
#                 (default BUILD/stress-<time>)
#     -L LABEL    a ctest label to run; repeatable (default: every test)
#     -E REGEX    leave out tests whose name matches
#     -R REGEX    run only tests whose name matches
# Exit status: 0 when no test failed, 1 when one did, 2 on a usage error.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

passes=5 build=$root/build/sanitize jobs=4 busy=$(nproc) out="" exclude="" include=""
labels=()
while getopts "n:b:j:l:o:L:E:R:h" opt; do
  case $opt in
    n) passes=$OPTARG ;;
    b) build=$(cd "$OPTARG" && pwd) || exit 2 ;;
    j) jobs=$OPTARG ;;
    l) busy=$OPTARG ;;
    o) out=$OPTARG ;;
    L) labels+=("$OPTARG") ;;
    E) exclude=$OPTARG ;;
    R) include=$OPTARG ;;
    *) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
[ -f "$build/CTestTestfile.cmake" ] || { echo "no built tree at $build (build it first; see the README)" >&2; exit 2; }
[ -n "$out" ] || out=$build/stress-$(date +%Y%m%d-%H%M%S)
mkdir -p "$out" && out=$(cd "$out" && pwd)

# The sanitizer options of scripts/test.sh.
source "$root/scripts/sanitizer-env.sh"

selection=()
# Several labels: a test carrying any of them (ctest ANDs repeated -L, so
# the labels become one alternation).
if [ ${#labels[@]} -gt 0 ]; then
  selection+=(-L "^($(IFS='|'; echo "${labels[*]}"))\$")
fi
[ -n "$exclude" ] && selection+=(-E "$exclude")
[ -n "$include" ] && selection+=(-R "$include")

# The load: busy processes, stopped however this script ends.
load=()
stop_load() { [ ${#load[@]} -gt 0 ] && kill "${load[@]}" 2>/dev/null; wait "${load[@]}" 2>/dev/null; load=(); }
trap 'stop_load' EXIT
trap 'stop_load; exit 130' INT TERM
for _ in $(seq "$busy"); do (exec sh -c 'while :; do :; done') & load+=($!); done

# Copies one test's block out of a pass's LastTest.log.
extract() {  # log, test name
  awk -v name="$2" '
    $0 ~ /^[0-9]+\/[0-9]+ Testing: / { sub(/^[0-9]+\/[0-9]+ Testing: /, ""); on = ($0 == name) }
    on { print }
    on && index($0, "\"" name "\" end time:") == 1 { on = 0 }' "$1"
}

declare -A failures=()  # test -> how many passes it failed
declare -A outputs=()   # test -> its output files
for pass in $(seq "$passes"); do
  log=$out/pass-$pass.log
  rm -f "$build/Testing/Temporary/LastTestsFailed.log"
  (cd "$build" && ctest "${selection[@]}" -j "$jobs" --timeout 600 >"$log" 2>&1)
  failed=$(sed -n 's/^[0-9]*:\(.*\)$/\1/p' "$build/Testing/Temporary/LastTestsFailed.log" 2>/dev/null)
  summary=$(grep -E 'tests passed|No tests were found' "$log" | tail -n 1)
  echo "pass $pass/$passes: ${summary:-see $log}"
  [ -n "$failed" ] || continue
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    file=$out/$(printf '%s' "$name" | tr -c 'A-Za-z0-9._-' '_').pass-$pass.txt
    extract "$build/Testing/Temporary/LastTest.log" "$name" >"$file"
    [ -s "$file" ] || cp "$log" "$file"  # a crash before the test's block: the pass's own output
    failures[$name]=$(( ${failures[$name]:-0} + 1 ))
    outputs[$name]="${outputs[$name]:-}${outputs[$name]:+ }$file"
    echo "  failed: $name"
  done <<<"$failed"
done
stop_load

report=$out/report.txt
{
  echo "stress run: $passes passes of ${labels[*]:-every label} in $build, $busy busy processes, -j $jobs"
  if [ ${#failures[@]} -eq 0 ]; then
    echo "no test failed"
  else
    for name in $(printf '%s\n' "${!failures[@]}" | sort); do
      echo "$name failed ${failures[$name]}/$passes: ${outputs[$name]}"
    done
  fi
} >"$report"
echo
cat "$report"
echo "(report: $report)"
[ ${#failures[@]} -eq 0 ]
