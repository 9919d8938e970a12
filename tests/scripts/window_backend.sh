#!/bin/bash
# The window backend on a virtual X server: the program reaches its main menu from a key script
# and the window shows it in the text colours; closing ends the run with status 4.
# Usage: window_backend.sh PATH-TO-HUEWARP
set -euo pipefail

huewarp=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
require_tools xvfb-run xauth import /usr/bin/convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
write_ega_plt

# Runs inside the X server: start the program, wait for the menu, take the pictures, close.
cat > inside.sh <<'INSIDE'
set -u
huewarp=$1
# SDL's D-Bus connection, made through a library SDL loads and unloads by itself, is never
# freed: leak reports of a sanitizer build would change the exit status.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_AUDIODRIVER=dummy "$huewarp" --display=window --keys=' ' --dump-image=dump.png \
    > program.out 2> program.err &
pid=$!
# Colours of the pixels in a region of a picture, one "count: (r,g,b)" per line.
colours() { /usr/bin/convert "$1" -crop "$2" +repage -format %c histogram:info:- ; }
for _ in $(seq 1 100); do
    sleep 0.2
    # (import grabs the X server; caught as the program sets up its window, it can wait for ever.)
    if timeout 10 import -window "HUEWARP v4.0" window.png 2> /dev/null &&
        colours window.png 176x18+224+155 | grep -q '(0,170,0)'; then
        break
    fi
done
kill -TERM "$pid"
wait "$pid"
echo $? > status
INSIDE

xvfb-run -a -s "-screen 0 1024x768x24" bash inside.sh "$huewarp"

fail() {
    echo "FAIL: $*"
    cat program.err || true
    exit 1
}
colours() { /usr/bin/convert "$1" -crop "$2" +repage -format %c histogram:info:- ; }
pixels_of() { colours "$1" "$2" | awk -v c="$3" 'index($0, c) { sum += $1 } END { print sum + 0 }'; }
others_than() {
    colours "$1" "$2" | awk -v a="$3" -v b="$4" '!index($0, a) && !index($0, b) { sum += $1 } END { print sum + 0 }'
}

[[ -f window.png ]] || fail "no picture of the window was taken"
[[ $(identify -format %wx%h window.png) == 640x480 ]] || fail "window is not 640x480"

# The window shows the 640x400 text screen on a 4:3 canvas: a text row is 19.2 pixels high.
# Row 9, columns 29-50: "Select Input File Type" in colour 2 (green) on black.
green=$(pixels_of window.png 176x18+224+155 '(0,170,0)')
stray=$(others_than window.png 176x18+224+155 '(0,170,0)' '(0,0,0)')
(( green > 300 )) || fail "row 9 has $green green pixels, expected the menu title"
(( stray == 0 )) || fail "row 9 has $stray pixels neither green nor black"
# Row 2, "HUEWARP v4.0" in colour 10 (light green).
light=$(pixels_of window.png 100x18+272+20 '(85,255,85)')
(( light > 100 )) || fail "row 2 has $light light green pixels, expected the program name"
# The empty rows 21-22 and the corners are black.
for region in 640x36+0+386 8x8+0+0 8x8+632+472; do
    lit=$(others_than window.png "$region" '(0,0,0)' '(0,0,0)')
    (( lit == 0 )) || fail "region $region is not black ($lit pixels)"
done

status=$(cat status)
[[ $status == 4 ]] || fail "closing the window ended with status $status, expected 4"

# --dump-image renders the same screen at the text mode's own 640x400.
[[ $(identify -format %wx%h dump.png) == 640x400 ]] || fail "dump is not 640x400"
green=$(pixels_of dump.png 176x16+224+128 '(0,170,0)')
(( green > 300 )) || fail "the dump's row 9 has $green green pixels"

echo "PASS: main menu shown in the window ($green green pixels on row 9)"
