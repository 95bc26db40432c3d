#!/usr/bin/env bash
# Takes the README's screenshots: the program on a coloured desktop under a
# virtual X server, with a made-up sample catalogue.
#   tools/screenshot.sh <build folder> <output folder>
# Needs: xvfb, xdotool, imagemagick, x11-utils.
set -euo pipefail
build=$(realpath "$1"); out=$(realpath "$2")
work=$(mktemp -d)
app=; xvfb=
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/tools/makecatalogue" "$work" 40
"$build/tools/makesound" "$work/Data/discario.wav"
# The case buttons' control library, registered in a registry of this run's own.
export QUIETKEY_REGISTRY="$work/registry.ini"
"$build/quietkey/qkregister" "$build/quietkey/libQuietkey.so" >/dev/null
export DISPLAY=:77
Xvfb :77 -screen 0 900x620x24 >/dev/null 2>&1 &
xvfb=$!
for _ in 1 2 3 4 5 6 7 8 9 10; do xdpyinfo >/dev/null 2>&1 && break; sleep 0.5; done
convert -size 900x620 gradient:'#2e6b3a'-'#9cc28a' "$work/desk.png"
display -window root "$work/desk.png" || true   # a coloured desktop, so the outline shows
cd "$work"
QT_QPA_PLATFORM=xcb "$build/src/discario" >/dev/null 2>&1 &
app=$!
sleep 2
import -window root "$out/splash.png"
xdotool mousemove 450 310 click 1        # a click leaves the splash
sleep 2
# Select the third title of the Review list to show its details.
win=$(xdotool search --name "L'indice di ZEFIRO PLAY" | head -1)
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + 3 + 40)) $((Y + 22 + 75 + 40)) click 1
sleep 1
import -window root "$out/mainwindow.png"

# Without a window manager the keyboard focus does not come back to the main
# window by itself after a dialog closes: give it back before every shortcut.
main() { xdotool windowfocus --sync "$win"; sleep 0.3; }

# The entry dialog (Alt+A).
main; xdotool key alt+a; sleep 1
import -window root "$out/entrydialog.png"
xdotool key Escape; sleep 0.5
# The chooser (Alt+C, then Yes).
main; xdotool key alt+c; sleep 1
xdotool key Return; sleep 1
import -window root "$out/chooser.png"
xdotool key Escape; sleep 0.5
# The search panel (Alt+O), with a search.
main; xdotool key alt+o; sleep 1.5
xdotool type "nebbie"; xdotool key Return; sleep 1
import -window root "$out/search.png"
main; xdotool key alt+o; sleep 1
# The About box.
main; xdotool key alt+b; sleep 1
import -window root "$out/about.png"
