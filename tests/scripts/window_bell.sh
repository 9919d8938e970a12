#!/bin/bash
# Without a sound device a beep is seen: the edge of the window flashes light grey for about
# 100 ms and goes black again. With one, the beep is only heard and the edge stays black.
# Usage: window_bell.sh PATH-TO-HUEWARP
set -euo pipefail

huewarp=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
require_tools xvfb-run xauth import /usr/bin/convert python3
require_xtst

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
write_ega_plt
write_key_presser press.py

# Inside the X server: at the main menu, Z (not a menu key) beeps; pictures of the window are
# taken right after each press. $2 is the sound driver SDL is told to use.
cat > inside.sh <<'INSIDE'
set -u
huewarp=$1
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_AUDIODRIVER=$2 "$huewarp" \
    --display=window --keys=' ' > program.out 2> program.err &
pid=$!
sleep 2
corner() {
    /usr/bin/convert "$1" -crop 1x1+2+2 +repage -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]\n' info:-
}
: > corners
for attempt in 1 2 3 4 5 6 7 8; do
    python3 press.py z &
    presser=$!
    for _ in $(seq 1 25); do
        # (import grabs the X server; caught as the program sets up its window, it can wait for ever.)
        timeout 10 import -window "HUEWARP v4.0" "shot.png" 2> /dev/null && corner shot.png >> corners
        [[ $(tail -n 1 corners) == "170,170,170" ]] && cp shot.png flash.png
    done
    wait "$presser"
    grep -q "170,170,170" corners && break
done
sleep 0.5
timeout 10 import -window "HUEWARP v4.0" after.png
corner after.png > after
kill -TERM "$pid"
wait "$pid"
echo $? > status
INSIDE

fail() {
    echo "FAIL: $*"
    cat program.err 2> /dev/null || true
    exit 1
}

# No sound device: SDL is told to use a sound driver that does not exist.
xvfb-run -a -s "-screen 0 1024x768x24" bash inside.sh "$huewarp" none-such
[[ $(cat status) == 4 ]] || fail "closing ended with status $(cat status)"
grep -q "170,170,170" corners || fail "no beep was seen: corners $(sort -u corners | tr '\n' ' ')"
[[ $(cat after) == "0,0,0" ]] || fail "the edge stayed $(cat after) after the flash"
# The flash is a band along the edge: the program's name on row 2 is still there. (The menu
# below may be caught half redrawn: Z redraws it.)
[[ $(/usr/bin/convert flash.png -crop 100x18+272+20 +repage -format %c histogram:info:-) == *"(85,255,85)"* ]] ||
    fail "the flash covered the screen"

# A sound device (SDL's silent one): the beep is not shown.
xvfb-run -a -s "-screen 0 1024x768x24" bash inside.sh "$huewarp" dummy
[[ $(cat status) == 4 ]] || fail "closing ended with status $(cat status) with sound"
if grep -q "170,170,170" corners; then fail "the edge flashed although the beep sounded"; fi

echo "PASS: visual bell without sound"
