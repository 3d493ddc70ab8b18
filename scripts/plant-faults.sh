#!/usr/bin/env bash
# Checks that the tests bite: plants each fault of a list, one at a time, into
# a scratch copy of the tree, rebuilds that copy incrementally, runs the tests
# the fault names, and reports every fault that no test caught (a survivor).
#
#   scripts/plant-faults.sh [-n] [-f FILE] [-w SCRATCH] [-j JOBS] [FAULT_NAME...]
#     -n          only check that every anchor is found once in this tree
#     -f FILE     the fault list (default scripts/faults.txt; its head says
#                 how an entry is written)
#     -w SCRATCH  scratch folder, kept between runs so that a later run only
#                 rebuilds what changed (default build/faults)
#     -j JOBS     build and test jobs (default 4)
#     FAULT_NAME  plant only these faults (default: every fault)
#
# The copy is taken from this tree as it stands (tracked files and new ones
# that git does not ignore), so a new test can be checked before it is
# committed. A fault whose anchor text is no longer in its file (someone has
# changed that line) is reported "stale" and does not count as a survivor.
# Exit status: 0 when every planted fault was caught; 1 when one survived,
# would not build, or the untouched copy already failed its tests; 2 on a
# usage error.
set -uo pipefail
shopt -u patsub_replacement 2>/dev/null || true
root=$(cd "$(dirname "$0")/.." && pwd)

list=$root/scripts/faults.txt scratch=$root/build/faults jobs=4 check_only=0
while getopts "nf:w:j:h" opt; do
  case $opt in
    n) check_only=1 ;;
    f) list=$OPTARG ;;
    w) scratch=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
wanted=("$@")
[ -f "$list" ] || { echo "no fault list $list" >&2; exit 2; }
mkdir -p "$scratch" && scratch=$(cd "$scratch" && pwd)
src=$scratch/src build=$scratch/build logs=$scratch/logs
mkdir -p "$src" "$logs"

# --- the fault list ---------------------------------------------------------
names=() files=() finds=() replaces=() labels=() tests=()
parse() {
  local name="" file="" find="" replace="" label="" test="" key value line
  flush() {
    [ -n "$name" ] || return 0
    if [ -z "$file" ] || [ -z "$find" ] || [ -z "$label" ]; then
      echo "$list: fault '$name' needs file:, find: and labels:" >&2; exit 2
    fi
    names+=("$name") files+=("$file") finds+=("$find") replaces+=("$replace") labels+=("$label") tests+=("$test")
    name="" file="" find="" replace="" label="" test=""
  }
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in
      '#'* | '') [ -z "$line" ] && flush; continue ;;
    esac
    key=${line%%:*} value=${line#*:} value=${value# }
    case $key in
      fault) flush; name=$value ;;
      file) file=$value ;;
      find) find=$value ;;
      replace) replace=$value ;;
      labels) label=$value ;;
      tests) test=$value ;;
      *) echo "$list: unknown key '$key' in fault '$name'" >&2; exit 2 ;;
    esac
  done <"$list"
  flush
}
parse

if [ $check_only = 1 ]; then
  status=0
  for i in "${!names[@]}"; do
    f=$root/${files[$i]}
    n=0
    [ -f "$f" ] && n=$(grep -cF -- "${finds[$i]}" "$f")
    [ "$n" = 1 ] || { echo "${names[$i]}: anchor found $n times in ${files[$i]}"; status=1; }
  done
  echo "${#names[@]} faults checked"
  exit $status
fi

# --- the scratch copy -------------------------------------------------------
# Only files whose content differs are written, each with a fresh time, so the
# build sees every change (a fault of an earlier run included) and nothing else.
sync_copy() {
  local f
  (cd "$root" && git ls-files -z --cached --others --exclude-standard) |
    while IFS= read -r -d '' f; do
      [ -f "$root/$f" ] || continue
      if ! cmp -s "$root/$f" "$src/$f"; then mkdir -p "$(dirname "$src/$f")"; cp "$root/$f" "$src/$f"; fi
    done
}

build_copy() {  # log file
  { cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCHMARKS=OFF && cmake --build "$build" -j "$jobs"; } \
    >"$1" 2>&1
}

# Runs the tests of a fault: 0 when every one passed.
run_tests() {  # labels (blank-separated), test regex or "", log file
  local selection=(-L "^($(echo "$1" | tr ' ,' '||' | sed 's/||*/|/g'))\$")
  [ -n "$2" ] && selection+=(-R "$2")
  (cd "$build" && ctest "${selection[@]}" -j "$jobs" --timeout 300 --stop-on-failure --output-on-failure) >"$3" 2>&1
}

# Reads file $1 whole into the variable named $2, trailing line ends included
# (a command substitution alone would drop them, and the file put back would
# lose its final newline).
slurp() { local -n into=$2; into=$(cat "$1"; printf x); into=${into%x}; }

echo "copying the tree into $src"
sync_copy
echo "building the copy in $build"
build_copy "$logs/baseline-build.log" || { echo "the untouched copy does not build: $logs/baseline-build.log"; exit 1; }

selected=()
for i in "${!names[@]}"; do
  if [ ${#wanted[@]} -eq 0 ] || printf '%s\n' "${wanted[@]}" | grep -qxF "${names[$i]}"; then selected+=("$i"); fi
done
[ ${#selected[@]} -gt 0 ] || { echo "no fault of that name in $list" >&2; exit 2; }

# The tests must pass untouched, or every fault would look caught.
all_labels=$(for i in "${selected[@]}"; do echo "${labels[$i]}"; done | tr ' ,' '\n\n' | sort -u | tr '\n' ' ')
echo "running the untouched copy's tests ($all_labels)"
if ! run_tests "$all_labels" "" "$logs/baseline-tests.log"; then
  echo "the untouched copy already fails its tests: $logs/baseline-tests.log"; exit 1
fi

caught=0 survived=0 stale=0 broken=0
report=$scratch/report.txt
: >"$report"
for i in "${selected[@]}"; do
  name=${names[$i]} file=$src/${files[$i]} find=${finds[$i]} replace=${replaces[$i]}
  log=$logs/$name.log
  if [ ! -f "$file" ]; then verdict="stale (no file ${files[$i]})"; stale=$((stale + 1))
  else
    slurp "$file" original
    sum=$(cksum <"$file")
    rest=${original#*"$find"}
    if [ "$rest" = "$original" ]; then verdict="stale (anchor not found in ${files[$i]})"; stale=$((stale + 1))
    elif [ "${rest#*"$find"}" != "$rest" ]; then verdict="stale (anchor found twice in ${files[$i]})"; stale=$((stale + 1))
    else
      printf '%s' "${original/"$find"/"$replace"}" >"$file"
      if ! build_copy "$log.build"; then verdict="DOES NOT BUILD (see $log.build)"; broken=$((broken + 1))
      elif run_tests "${labels[$i]}" "${tests[$i]}" "$log"; then verdict="SURVIVED (labels ${labels[$i]})"; survived=$((survived + 1))
      else
        first=$(sed -n '/tests FAILED:/,$ s/^[[:space:]]*[0-9][0-9]* - \(.*\) ([A-Za-z ]*)$/\1/p' "$log" | head -n 1)
        verdict="caught by ${first:-a failing test} (see $log)"; caught=$((caught + 1))
      fi
      printf '%s' "$original" >"$file"  # a fresh time: the next build takes it back
      [ "$(cksum <"$file")" = "$sum" ] || { echo "$name: ${files[$i]} was not put back as it was" >&2; exit 1; }
    fi
  fi
  printf '%-40s %s\n' "$name" "$verdict" | tee -a "$report"
done
# Leave the copy built as it stands, ready for the next run.
build_copy "$logs/restore-build.log" >/dev/null 2>&1 || true

echo "caught $caught, survived $survived, stale $stale, did not build $broken (report: $report)"
[ $survived -eq 0 ] && [ $broken -eq 0 ]
