#!/usr/bin/env bash
# Makes the README's pictures from the real program: cemenu (build/cemenu,
# built if missing) runs on the sample course in xterm on a virtual X
# display; keys go in through xdotool and xwd takes the window.
#   docs/title.png  the title screen
#   docs/main.png   the main screen after "d" was pressed
# Run by hand after a change to what the screens show.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

packages=(xvfb xterm x11-apps imagemagick xdotool fonts-dejavu-core)
scripts/install_missing.sh "${packages[@]}"

if [ ! -x build/cemenu ]; then
    scripts/deps.sh run
    cmake --preset default >/dev/null
    cmake --build --preset default --target cemenu
fi

# A display number no other X server holds.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
export DISPLAY=":$display"

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done

title=cemenu-screenshot
(
    cd "$root/course"
    exec env LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -T "$title" -geometry 80x25 -tn xterm-256color \
        -fa 'DejaVu Sans Mono' -fs 12 -bg black -fg gray80 -u8 -e "$root/build/cemenu"
) &
pids+=($!)

window=$(timeout 20 xdotool search --sync --name "^$title\$" | head -n 1) || true
if [ -z "$window" ]; then
    echo "xterm did not open its window" >&2
    exit 1
fi
xdotool windowfocus --sync "$window"

shot() {
    sleep 1  # the program has painted and xterm has drawn it
    xwd -silent -id "$window" | convert xwd:- -strip "png:$1"
    echo "wrote $1"
}

shot docs/title.png
xdotool key space
sleep 0.5
xdotool key d
shot docs/main.png

# Take the pick back and quit through the menu, as a user would.
xdotool key Escape
sleep 0.5
xdotool key q
sleep 0.3
xdotool key Return
