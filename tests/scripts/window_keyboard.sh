#!/bin/bash
# Keys typed into the window (through the X server's test extension, as a person would type
# them) reach the program: any key leaves the title, Q opens the quit question, a refused answer
# beeps and asks again, Shift+Y answers it and the program ends with status 0.
# Usage: window_keyboard.sh PATH-TO-HUEWARP
set -euo pipefail

huewarp=$(realpath "$1")
for tool in xvfb-run xauth python3; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
if ! python3 -c 'import ctypes.util, sys; sys.exit(0 if ctypes.util.find_library("Xtst") else 1)'; then
    echo "SKIP: libXtst is not installed"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
{ printf '\xfd\x00\x00\x00\x00\xc0\x00'; head -c 192 /dev/zero; } > EGA.PLT

# Presses keys by X keysym name; "Shift_L+y" holds Shift for the key.
cat > press.py <<'PY'
import ctypes, ctypes.util, sys, time
x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
for chord in sys.argv[1:]:
    codes = [x11.XKeysymToKeycode(display, x11.XStringToKeysym(k.encode())) for k in chord.split("+")]
    for code in codes:
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
    for code in reversed(codes):
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XFlush(display)
    time.sleep(0.3)
PY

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
echo "PASS: keys typed into the window reached the program"
