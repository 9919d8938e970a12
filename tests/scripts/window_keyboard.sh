#!/bin/bash
# Keys typed into the window (through the X server's test extension, as a person would type
# them) reach the program: any key leaves the title, Q opens the quit question, a refused answer
# beeps and asks again, Shift+Y answers it and the program ends with status 0. Then + from the
# main keys and the keypad in the palette editor recolour the 640x480 preview; Esc typed during
# the paced passes reaches the abort prompt.
# Usage: window_keyboard.sh PATH-TO-HUEWARP
set -euo pipefail

huewarp=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
require_tools xvfb-run xauth python3
require_xtst

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
write_ega_plt

write_key_presser press.py

cat > inside.sh <<'INSIDE'
set -u
huewarp=$1
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_AUDIODRIVER=dummy "$huewarp" \
    --display=window --dump-screen=screen.txt > program.out 2> program.err &
pid=$!
sleep 2  # the title zoom and "Initializing ..."
python3 press.py space
sleep 0.5
python3 press.py q
sleep 0.5
python3 press.py n   # refused: only Y deletes the work files and ends
sleep 0.5
python3 press.py Shift_L+y
for _ in $(seq 1 50); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2> /dev/null; then
    kill -TERM "$pid"
fi
wait "$pid"
echo $? > status
INSIDE

xvfb-run -a -s "-screen 0 1024x768x24" bash inside.sh "$huewarp"

status=$(cat status)
if [[ $status != 0 ]]; then
    echo "FAIL: the program ended with status $status, expected 0 after Q and Y"
    cat program.err
    [[ -f screen.txt ]] && cat screen.txt
    exit 1
fi

# The palette editor over the 640x480 preview: + from the main keys and from the keypad raise
# the red of colour 0, and every pixel of colour 0 changes with it.
mkdir editor
cd editor
cp ../EGA.PLT ../press.py .
row=""
for ((x = 0; x < 640; x++)); do row+=$(printf '\\%03o' $((x / 40))); done
printf "$row" > row.bin
for ((y = 0; y < 480; y++)); do cat row.bin; done > VGA480SC.001
# The text colours, but colour 0 dark blue so that its pixels show a change of red.
{
    head -c 16 /dev/zero
    for v in 0 0 42 0 0 42 0 42 0 0 42 42 42 0 0 42 0 42 42 21 0 42 42 42 \
        21 21 21 21 21 63 21 63 21 21 63 63 63 21 21 63 21 63 63 63 21 63 63 63; do
        printf "\\$(printf %03o "$v")"
    done
} > VGAPAL16.001

cat > inside.sh <<'INSIDE'
set -u
huewarp=$1
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_AUDIODRIVER=dummy "$huewarp" \
    --display=window --keys=' V{Enter}PIC{Enter}40{Enter}A{Enter}Y' > program.out 2> program.err &
pid=$!
# Wait for the whole preview and the editor's help line on text row 29.
ready=no
for _ in $(seq 1 100); do
    sleep 0.2
    # (import grabs the X server; caught as the program sets up its window, it can wait for ever.)
    if timeout 10 import -window "HUEWARP v4.0" before.png 2> /dev/null &&
        [[ $(/usr/bin/convert before.png -crop 640x16+0+448 +repage -format %k info:-) -gt 1 ]] &&
        [[ $(/usr/bin/convert before.png -crop 1x1+639+340 +repage -format %k info:-) == 1 ]] &&
        [[ $(/usr/bin/convert before.png -crop 1x1+639+340 +repage -format %c histogram:info:-) == *"(255,255,255)"* ]]; then
        ready=yes
        break
    fi
done
echo "$ready" > ready
sleep 0.3
timeout 10 import -window "HUEWARP v4.0" before.png
python3 press.py Shift_L+equal Shift_L+equal Shift_L+equal Shift_L+equal Shift_L+equal \
    KP_Add KP_Add KP_Add KP_Add KP_Add
sleep 0.5
timeout 10 import -window "HUEWARP v4.0" after.png
kill -TERM "$pid"
wait "$pid"
echo $? > status
INSIDE
xvfb-run -a -s "-screen 0 1024x768x24" bash inside.sh "$huewarp"

pixel() { /usr/bin/convert "$1" -crop "1x1+$2+$3" +repage -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:-; }
[[ -f before.png && -f after.png ]] || { echo "FAIL: no pictures of the editor"; cat program.err; exit 1; }
[[ $(cat ready) == yes ]] || { echo "FAIL: the preview and the editor never showed"; exit 1; }
# Colour 0 (the band at x 0-39, all rows of the preview) starts as 0,0,42; ten steps of red
# make it 10,0,42. Colour 2 (the band at x 80-119) is not edited and stays.
checks=("before.png 20 100 0,0,170" "after.png 20 100 40,0,170" "after.png 20 340 40,0,170"
    "before.png 100 100 0,170,0" "after.png 100 100 0,170,0")
for check in "${checks[@]}"; do
    read -r file x y want <<< "$check"
    got=$(pixel "$file" "$x" "$y")
    if [[ $got != "$want" ]]; then
        echo "FAIL: $file at $x,$y is $got, expected $want"
        cat program.err
        exit 1
    fi
done
[[ $(cat status) == 4 ]] || { echo "FAIL: closing the editor ended with status $(cat status)"; exit 1; }

# The passes are paced (about two seconds): Esc typed while they run reaches the abort prompt,
# over the part of the picture formed so far.
cat > inside.sh <<'INSIDE'
set -u
huewarp=$1
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_AUDIODRIVER=dummy "$huewarp" \
    --display=window --keys=' V{Enter}PIC{Enter}40{Enter}A{Enter}Y{await}{Esc}' \
    --dump-screen=abort.txt > program.out 2> program.err &
pid=$!
sleep 1
python3 press.py Escape
sleep 1
timeout 10 import -window "HUEWARP v4.0" abort.png
kill -TERM "$pid"
wait "$pid"
echo $? > status
INSIDE
xvfb-run -a -s "-screen 0 1024x768x24" bash inside.sh "$huewarp"
grep -q "Abort \[Y/n\]" abort.txt || { echo "FAIL: Esc during the passes did not reach the abort prompt"; cat abort.txt; exit 1; }
[[ $(cat status) == 4 ]] || { echo "FAIL: closing at the abort prompt ended with status $(cat status)"; exit 1; }
# Only part of the picture was formed: its last row (pass 4) is still black.
[[ $(/usr/bin/convert abort.png -crop 640x1+0+479 +repage -format %k info:-) == 1 ]] ||
    { echo "FAIL: the picture was complete before the abort prompt"; exit 1; }

echo "PASS: keys typed into the window reached the program, the palette editor and the abort prompt"
