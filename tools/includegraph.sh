#!/usr/bin/env bash
# Which source folder includes which, read off the #include "folder/..." lines.
#
#   tools/includegraph.sh          prints one line per folder with the folders it
#                                  includes, checks them against the allowed
#                                  direction and for cycles; exit 1 on a fault
#   tools/includegraph.sh --dot    the same graph for Graphviz (dot -Tpng)
#
# The folders stand in one line, each allowed to include only those after it:
#   app -> browse -> edit -> dialogs -> presentation, quietkey, wording -> store
# The command-line companion (cli) stands on the wording and the store alone,
# and quietkey links nothing of the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

declare -A allowed=(
  [app]="browse edit dialogs presentation quietkey wording store"
  [browse]="edit dialogs presentation quietkey wording store"
  [edit]="dialogs presentation quietkey wording store"
  [dialogs]="presentation quietkey wording store"
  [presentation]="store"
  [quietkey]=""
  [wording]="store"
  [store]=""
  [cli]="wording store"
)
known=" ${!allowed[*]} "

# "from to" pairs, one per include line that crosses folders.
edges() {
  local dir from
  for dir in src/* quietkey; do
    [ -d "$dir" ] || continue
    from=$(basename "$dir")
    [[ $known == *" $from "* ]] || continue
    grep -rhoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$dir" \
        --include='*.h' --include='*.cpp' 2>/dev/null |
      sed -E 's/.*"([^"]+)".*/\1/; s#^(\.\./)+##' |
      awk -F/ -v from="$from" -v known="$known" \
        'NF > 1 && index(known, " " $1 " ") && $1 != from { print from, $1 }'
  done | sort -u
}

pairs=$(edges)

if [ "${1:-}" = "--dot" ]; then
  echo 'digraph includes {'
  echo '  rankdir=TB; node [shape=box];'
  while read -r a b; do [ -n "$a" ] && echo "  \"$a\" -> \"$b\";"; done <<<"$pairs"
  echo '}'
  exit 0
fi

status=0
for from in app browse edit dialogs presentation quietkey wording store cli; do
  [ -d "src/$from" ] || [ "$from" = quietkey ] || continue
  tos=$(awk -v f="$from" '$1 == f { printf "%s ", $2 }' <<<"$pairs")
  printf '%-13s -> %s\n' "$from" "${tos:-(nothing)}"
  for to in $tos; do
    if [[ " ${allowed[$from]} " != *" $to "* ]]; then
      echo "  not allowed: $from includes $to" >&2
      status=1
    fi
  done
done

if [ -n "$pairs" ] && ! tsort <<<"$pairs" >/dev/null 2>&1; then
  echo "the folders include each other in a cycle" >&2
  status=1
fi
[ $status -eq 0 ] && echo "no cycle; every include points down"
exit $status
