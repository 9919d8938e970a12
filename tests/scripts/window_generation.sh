#!/bin/bash
# The 320x200 256-colour picture in the window: a VGA capture of 16 colour bands converted from
# the main menu, shown through the colour registers at 4:3. A second run raises the red of
# colour 1 in the palette editor; the band drawn in that colour must come out redder.
# Usage: window_generation.sh PATH-TO-HUEWARP
set -euo pipefail

huewarp=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
require_tools xvfb-run xauth import /usr/bin/convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Byte helpers: octal escapes work in every printf.
byte() { printf "\\$(printf %03o "$1")"; }
make_source() {
    { byte 0xfd; byte 0; byte 0; byte 0; byte 0; byte 0xc0; byte 0; head -c 192 /dev/zero; } > EGA.PLT
    # VGA480SC.001: 480 rows of 640 pixels, colour x/40: sixteen bands.
    local row="" x y
    for ((x = 0; x < 640; x++)); do row+=$(printf '\\%03o' $((x / 40))); done
    printf "$row" > row.bin
    for ((y = 0; y < 480; y++)); do cat row.bin; done > VGA480SC.001
    rm row.bin
    # VGAPAL16.001: 16 bytes not read, then the 16 text colours as 6-bit red, green, blue.
    {
        head -c 16 /dev/zero
        for v in 0 0 0 0 0 42 0 42 0 0 42 42 42 0 0 42 0 42 42 21 0 42 42 42 \
            21 21 21 21 21 63 21 63 21 21 63 63 63 21 21 63 21 63 63 63 21 63 63 63; do
            byte "$v"
        done
    } > VGAPAL16.001
}

# Runs inside the X server: one conversion per key script, stopped at "Save and Exit [Y/n]".
cat > inside.sh <<'INSIDE'
set -u
huewarp=$1
run() {
    local name=$1 keys=$2
    mkdir "$name"
    cp EGA.PLT VGA480SC.001 VGAPAL16.001 "$name/"
    (
        cd "$name"
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_AUDIODRIVER=dummy \
            "$huewarp" --display=window --keys="$keys" --dump-screen=screen.txt \
            --dump-image=dump.png > program.out 2> program.err &
        pid=$!
        for _ in $(seq 1 150); do
            sleep 0.2
            # The passes draw the picture's last row last; the end prompt follows it at once.
            # (import grabs the X server; caught as the program sets up its window, it can wait for ever.)
            if timeout 10 import -window "HUEWARP v4.0" window.png 2> /dev/null &&
                [[ $(/usr/bin/convert window.png -crop 640x1+0+479 +repage -format %k info:-) -gt 8 ]] &&
                [[ $(/usr/bin/convert window.png -crop 640x16+0+0 +repage -format %k info:-) -gt 1 ]]; then
                sleep 0.5
                timeout 10 import -window "HUEWARP v4.0" window.png
                break
            fi
        done
        kill -TERM "$pid"
        wait "$pid"
        echo $? > status
    )
}
# Any key, V, the picker's first file, output name, cutoff 40, matrix A, confirm; Esc stops the
# preview; the editor: Esc at once, or space (colour 1) and twenty times + on red.
run plain ' V{Enter}PIC{Enter}40{Enter}A{Enter}Y{Esc}{Esc}'
run edited " V{Enter}PIC{Enter}40{Enter}A{Enter}Y{Esc} $(printf '+%.0s' $(seq 1 20)){Esc}"
INSIDE

make_source
xvfb-run -a -s "-screen 0 1024x768x24" bash inside.sh "$huewarp"

fail() {
    echo "FAIL: $*"
    for d in plain edited; do
        echo "--- $d:"
        cat "$d/program.err" 2> /dev/null || true
        cat "$d/screen.txt" 2> /dev/null || true
    done
    exit 1
}
pixel() { /usr/bin/convert "$1" -crop "1x1+$2+$3" +repage -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:-; }

for d in plain edited; do
    [[ -f $d/window.png ]] || fail "$d: no picture of the window"
    [[ $(cat "$d/status") == 4 ]] || fail "$d: closing ended with status $(cat "$d/status")"
    grep -q "Colors Used.  Save and Exit" "$d/screen.txt" || fail "$d: not at the end prompt"
    [[ $(identify -format %wx%h "$d/window.png") == 640x480 ]] || fail "$d: window is not 640x480"
    [[ $(identify -format %wx%h "$d/dump.png") == 320x200 ]] || fail "$d: dump is not 320x200"
done

# Output column x shows at window column 2x; output row y at window row 2.4y.
# Band 1 (output columns 20-39): blue, and with the edit red 20 of 63 added.
[[ $(pixel plain/window.png 60 240) == "0,0,170" ]] || fail "band 1 is $(pixel plain/window.png 60 240)"
[[ $(pixel edited/window.png 60 240) == "81,0,170" ]] ||
    fail "edited band 1 is $(pixel edited/window.png 60 240), expected 81,0,170"
# Band 2 (green) is the same in both.
[[ $(pixel plain/window.png 100 240) == "0,170,0" ]] || fail "band 2 is $(pixel plain/window.png 100 240)"
[[ $(pixel edited/window.png 100 240) == "0,170,0" ]] || fail "edited band 2 changed"
# The window shows what --dump-image saves.
for d in plain edited; do
    for x in 30 50 110 170 250; do
        w=$(pixel "$d/window.png" $((2 * x)) 240)
        p=$(pixel "$d/dump.png" "$x" 100)
        [[ $w == "$p" ]] || fail "$d: window $w and dump $p differ at column $x"
    done
done

echo "PASS: 320x200 picture shown through the colour registers"
