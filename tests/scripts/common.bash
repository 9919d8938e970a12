# Shared by the screen test scripts (sourced, not a test of its own).

# Skips the test (status 77) when one of the named tools is missing.
require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" > /dev/null; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
}

# Skips the test (status 77) when the X server's test extension library, through which the
# scripts type keys, is missing.
require_xtst() {
    if ! python3 -c 'import ctypes.util, sys; sys.exit(0 if ctypes.util.find_library("Xtst") else 1)'; then
        echo "SKIP: libXtst is not installed"
        exit 77
    fi
}

# EGA.PLT in the current directory: a memory image of 192 bytes (FDh, segment, offset,
# length), all colours black; the program only needs it to exist.
write_ega_plt() {
    { printf '\xfd\x00\x00\x00\x00\xc0\x00'; head -c 192 /dev/zero; } > EGA.PLT
}

# Writes a Python script to $1 that presses keys in the X server through its test extension, as
# a person would type them: one argument per key by X keysym name, "Shift_L+y" holds Shift.
write_key_presser() {
    cat > "$1" <<'PY'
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
}

# A scratch directory holding EGA.PLT becomes the current directory ($work); it is removed on
# exit, with the tmux server on socket $1 that the script may start there.
enter_scratch() {
    work=$(mktemp -d)
    scratch_socket=$1
    trap 'tmux -L "$scratch_socket" kill-server 2> /dev/null || true; rm -rf "$work"' EXIT
    cd "$work"
    write_ega_plt
}

fail() {
    echo "FAIL: $*"
    exit 1
}

# Runs the shell command $1 in a 100x30 tmux pane on socket $scratch_socket until the title
# screen shows, then presses Ctrl-C; prints the command's exit status ("none" when it did not
# show the title or did not end). The command runs in $work.
title_then_ctrl_c() {
    local tmx=(tmux -L "$scratch_socket" -f /dev/null)
    rm -f "$work/tmux.status"
    "${tmx[@]}" new-session -d -s hw -x 100 -y 30 \
        "cd '$work'; $1; echo \$? > tmux.status; sleep 60"
    local _
    for _ in $(seq 1 300); do
        "${tmx[@]}" capture-pane -p -t hw | grep -qF "HUEWARP v4.0" && break
        sleep 0.1
    done
    if ! "${tmx[@]}" capture-pane -p -t hw | grep -qF "HUEWARP v4.0"; then
        "${tmx[@]}" kill-server 2> /dev/null || true
        echo none
        return
    fi
    "${tmx[@]}" send-keys -t hw C-c
    for _ in $(seq 1 300); do
        [[ -s "$work/tmux.status" ]] && break
        sleep 0.1
    done
    "${tmx[@]}" kill-server 2> /dev/null || true
    cat "$work/tmux.status" 2> /dev/null || echo none
}
