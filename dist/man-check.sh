#!/bin/sh
# The manual pages and --help agree: every page, English (man1) and Italian
# (it/man1), lists exactly the options that its program's --help lists; for
# discario-cli, the commands of its --help, each with exactly the options of
# its own --help. Runs the built programs without a display.
#
#   man-check.sh MANDIR DISCARIO DISCARIO-CLI QKREGISTER
#
# In a page, an option is a dash word on the tag line of a .TP paragraph in
# the options or commands section; a .SS heading there names a command of
# discario-cli, whose options follow it.
set -eu
set -f  # "-?" is an option here, never a pattern
mandir=$1 discario=$2 cli=$3 qkregister=$4
failed=0
fail() { echo "man check: $*" >&2; failed=1; }

# The options of a --help text (on stdin): the dash words that open its lines.
help_options() {
  grep -E '^ +-' | while read -r line; do
    for word in $line; do
      case $word in -*) echo "${word%,}" ;; *) break ;; esac
    done
  done | sort -u
}

# The options of PAGE listed before any .SS heading (COMMAND empty) or under
# the .SS heading COMMAND.
page_options() {
  awk -v want="$2" '
    /^\.SH/ { listed = ($0 ~ /OPTIONS|OPZIONI|COMMANDS|COMANDI/); command = ""; tag = 0; next }
    /^\.SS/ { command = $2; next }
    /^\.TP/ { tag = listed; next }
    tag { tag = 0; if (command == want) print }' "$1" |
    sed 's/\\f[BIRP]//g; s/\\-/-/g; s/"/ /g' | tr ' ,' '\n\n' | grep -E '^--?[a-z?][a-z-]*$' | sort -u || true
}

# The .SS headings of PAGE's commands section.
page_commands() {
  awk '/^\.SH/ { listed = ($0 ~ /COMMANDS|COMANDI/) } listed && /^\.SS/ { print $2 }' "$1" | sort
}

same() { # WHAT EXPECTED ACTUAL
  [ "$2" = "$3" ] || fail "$1 differ: --help has [$(echo $2)], the page [$(echo $3)]"
}

run() { env -u DISPLAY -u WAYLAND_DISPLAY "$@" 2>&1; }

for lang in "" it/; do
  for program in discario qkregister; do
    page=$mandir/${lang}$program.1
    binary=$discario; [ $program = qkregister ] && binary=$qkregister
    same "$page: the options" "$(run "$binary" --help | help_options)" "$(page_options "$page" "")"
  done

  page=$mandir/${lang}discario-cli.1
  general=$(run "$cli" --help)
  same "$page: the general options" "$(echo "$general" | tr ' ;' '\n\n' | grep -E '^--?[a-z]' | sort -u)" \
    "$(page_options "$page" "")"
  commands=$(echo "$general" | sed -n 's/^  \([a-z][a-z]*\)  .*/\1/p' | sort)
  same "$page: the commands" "$commands" "$(page_commands "$page")"
  for command in $commands; do
    same "$page: the options of $command" "$(run "$cli" "$command" --help | help_options)" \
      "$(page_options "$page" "$command")"
  done
done
[ $failed = 0 ] && echo "man check: every page lists what --help lists"
exit $failed
