#!/usr/bin/env bash
# Does the main job with the keyboard alone while a screen reader's view of
# the program is read from the accessibility bus: change category, find, add
# an entry, answer a question. Prints what has the focus after each step and
# leaves screenshots (to check the focus marks), the trees and the events a
# screen reader hears of (events.txt: the last focus event is what it speaks)
# in the output folder.
#   dbus-run-session -- tools/accessibility-check.sh <build folder> <output folder>
# Needs: xvfb, xdotool, imagemagick, at-spi2-core, python3-pyatspi.
set -euo pipefail
build=$(realpath "$1"); mkdir -p "$2"; out=$(realpath "$2")
tools=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
app=; xvfb=; events=
trap 'kill $events $app $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/tools/makecatalogue" "$work" 30 >/dev/null
export QUIETKEY_REGISTRY="$work/registry.ini"
"$build/quietkey/qkregister" "$build/quietkey/libQuietkey.so" >/dev/null
export DISPLAY=:78
Xvfb :78 -screen 0 900x620x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1.5
atspi() { /usr/bin/python3 "$tools/atspi-tree.py" "$@"; }
atspi tree >/dev/null 2>&1 || true   # starts the accessibility bus before the program
cd "$work"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$build/src/discario" >/dev/null 2>&1 &
app=$!
sleep 2
xdotool mousemove 450 310 click 1; sleep 2     # past the splash
win=$(xdotool search --name "L'indice di ZEFIRO PLAY" | head -1)
# Without a window manager the focus does not come back to the main window by itself.
xdotool windowfocus --sync "$win"; sleep 0.4
step() {  # step NAME KEYS...: presses the keys, shows the focus, takes a screenshot
  local name=$1; shift
  for k in "$@"; do xdotool key "$k"; sleep 0.4; done
  sleep 0.5
  echo "== $name"
  atspi focus | grep -v "list item" || true
  import -window root "$out/$name.png"
}
atspi tree >"$out/tree-main.txt"
atspi events 60 >"$out/events.txt" 2>&1 &
events=$!
sleep 1
step 01-find-box Tab
step 02-tab-strip shift+Tab
step 03-next-tab Right
step 04-find-box-again Tab
step 05-ctrl-tab ctrl+Tab
step 06-ctrl-shift-tab ctrl+shift+Tab
step 07-ctrl-page-up ctrl+Page_Up
xdotool type "nebbie"
step 08-found Return
step 09-list Tab Tab Tab Down
step 10-question alt+m
atspi tree | grep -A6 "^alert" >"$out/tree-question.txt" || true
step 11-no Escape
xdotool windowfocus --sync "$win"; sleep 0.4
step 12-entry-dialog alt+a
atspi tree >"$out/tree-entry-dialog.txt"
xdotool type "Nuovo gioco"
step 13-number Tab
xdotool type "12"
step 14-vote Tab
xdotool type "4"
step 15-publisher Tab
step 16-note Tab
step 17-check-box Tab
step 18-added alt+k
