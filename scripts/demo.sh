#!/usr/bin/env bash
# Builds what kelvo-host runs with (no test suites, no benchmarks), runs the demo session on the
# bundled sample parts, printing its transcript, and then lists the files the session wrote.
# Arguments go to kelvo-host, and the exit status is kelvo-host's.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
scripts/build.sh default program

# The session writes beside its script (the examples' copy, for the demo) and into the documents
# folder; the arguments are read as kelvo-host reads them.
folders=(build/bin/examples build/bin/documents)
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --script) folders[0]=$(dirname "${args[i + 1]}"); ((++i)) ;;
    --documents) folders[1]=${args[i + 1]}; ((++i)) ;;
    --addins | --part) ((++i)) ;;
  esac
done

stamp=$(mktemp)
trap 'rm -f "$stamp"' EXIT
status=0
build/bin/kelvo-host "$@" || status=$?

# What kind of result a file is, by its extension; the label of each kind.
kinds=(report picture stl library part fixture other)
declare -A label=([report]="report" [picture]="pictures" [stl]="STL files" [library]="tool library"
  [part]="parts" [fixture]="fixtures" [other]="other files")
kind_of() {
  case "${1##*.}" in
    html) echo report ;;
    png) echo picture ;;
    stl) echo stl ;;
    tooldb) echo library ;;
    kpart) echo part ;;
    smk) echo fixture ;;
    *) echo other ;;
  esac
}
# A path as the caller can open it: relative to where demo.sh was started from, when below it.
shown() { realpath -s --relative-base="$caller" "$1"; }

mapfile -d '' -t written < <(find "${folders[@]}" -type f -newer "$stamp" -print0 2>/dev/null | sort -zu)
declare -A kind count folder_kinds
for file in "${written[@]}"; do
  k=$(kind_of "$file")
  dir=$(dirname "$file")
  kind[$file]=$k
  count[$dir/$k]=$((${count[$dir/$k]:-0} + 1))
  [[ " ${folder_kinds[$dir]:-} " == *" $k "* ]] || folder_kinds[$dir]+="$k "
done

echo
if [ ${#written[@]} -eq 0 ]; then
  echo "The session wrote no files."
  exit "$status"
fi
echo "The session wrote:"
# One line a file; a folder where the session wrote two or more files, all of one kind, is one line.
for k in "${kinds[@]}"; do
  title=${label[$k]}
  declare -A listed=()
  for file in "${written[@]}"; do
    [ "${kind[$file]}" = "$k" ] || continue
    dir=$(dirname "$file")
    if [ "${count[$dir/$k]}" -ge 2 ] && [ "${folder_kinds[$dir]}" = "$k " ]; then
      [ -z "${listed[$dir]:-}" ] || continue
      listed[$dir]=1
      line="$(shown "$dir")/ (${count[$dir/$k]} files)"
    else
      line=$(shown "$file")
    fi
    printf '  %-13s %s\n' "$title" "$line"
    title=
  done
  unset listed
done
exit "$status"
