#!/bin/bash
# SDL2 is loaded only by the window: the executable does not link it, and a headless or
# terminal run never maps it (the dynamic loader's own log of every library it opens says so);
# a window run does load it.
# Usage: sdl_on_demand.sh PATH-TO-HUEWARP
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

huewarp=$(realpath "$1")
enter_scratch "huewarp-sdl-$$"
# Every library the loader opened, dlopen included, from its log ("file=NAME [0]; ..." lines
# in PREFIX.PID).
loaded() {
    cat "$1".* | grep -E '^[[:space:]]*[0-9]+:[[:space:]]+file=' | sed -E 's/.*file=([^ ]*).*/\1/' |
        sort -u
}

if command -v ldd > /dev/null; then
    ! ldd "$huewarp" | grep -q libSDL2 || fail "the executable links SDL2"
fi

# Headless, to the title screen: the key script is used up there (status 3).
set +e
LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld-headless" "$huewarp" --display=headless --no-delay \
    --keys= --dump-screen=screen.txt > /dev/null 2>&1
status=$?
set -e
[[ $status == 3 ]] || fail "headless run ended with status $status, expected 3"
grep -qF "HUEWARP v4.0" screen.txt || fail "the headless run did not draw the title screen"
loaded ld-headless | grep libc.so > /dev/null || fail "the loader's log is empty: nothing to check"
! loaded ld-headless | grep -q libSDL2 || fail "a headless run loaded SDL2"

# The terminal, asked for by name.
if command -v tmux > /dev/null; then
    status=$(title_then_ctrl_c \
        "LANG=C.UTF-8 LD_DEBUG=files LD_DEBUG_OUTPUT='$work/ld-terminal' '$huewarp' --display=terminal")
    [[ $status != none ]] || fail "the terminal run did not show the title screen"
    [[ $status == 4 ]] || fail "Ctrl-C in the terminal ended with status $status, expected 4"
    loaded ld-terminal | grep libc.so > /dev/null || fail "the terminal run's loader log is empty"
    ! loaded ld-terminal | grep -q libSDL2 || fail "a terminal run loaded SDL2"
else
    echo "note: tmux is not installed; the terminal run was not checked"
fi

# A window does load it (so the checks above can see a library opened with dlopen).
if command -v xvfb-run > /dev/null && command -v xauth > /dev/null && command -v import > /dev/null; then
    cat > inside.sh << 'INSIDE'
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_AUDIODRIVER=dummy \
    LD_DEBUG=files LD_DEBUG_OUTPUT="$2/ld-window" "$1" --display=window > /dev/null 2>&1 &
pid=$!
for _ in $(seq 1 300); do
    sleep 0.2
    # (import grabs the X server; caught as the program sets up its window, it can wait for ever.)
    timeout 10 import -window "HUEWARP v4.0" window.png 2> /dev/null && touch window.found && break
done
kill -TERM "$pid"
wait "$pid"
echo $? > window.status
INSIDE
    xvfb-run -a -s "-screen 0 1024x768x24" bash inside.sh "$huewarp" "$work"
    [[ -e window.found ]] || fail "no window was shown"
    [[ $(cat window.status) == 4 ]] || fail "window run ended with status $(cat window.status)"
    loaded ld-window | grep libSDL2 > /dev/null || fail "a window run did not load SDL2"
else
    echo "note: no X server tools; the window run was not checked"
fi

echo "PASS: SDL2 only with the window"
