#!/bin/bash
# --display=auto: a window where a display opens, else the terminal, else a one-line error that
# names --display=headless.
# Usage: display_choice.sh PATH-TO-HUEWARP
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

huewarp=$(realpath "$1")
enter_scratch "huewarp-choice-$$"
# No display of any kind for SDL to find.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)

# Neither a display nor a terminal.
set +e
"${nodisplay[@]}" "$huewarp" < /dev/null > out.txt 2> err.txt
status=$?
set -e
[[ $status == 64 ]] || fail "status $status without display or terminal, expected 64"
[[ $(wc -l < err.txt) == 1 ]] || fail "the error is not one line: $(cat err.txt)"
grep -qF -- "--display=headless" err.txt || fail "the error does not name --display=headless"
[[ ! -s out.txt ]] || fail "something was written to standard output"

# Asked for a window where there is none.
set +e
"${nodisplay[@]}" "$huewarp" --display=window < /dev/null > out.txt 2> err.txt
status=$?
set -e
[[ $status == 64 ]] || fail "status $status for an impossible window, expected 64"
grep -qF -- "--display=headless" err.txt || fail "the window error does not name --display=headless"

# No display but a terminal: the terminal.
if command -v tmux > /dev/null; then
    status=$(title_then_ctrl_c \
        "LANG=C.UTF-8 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '$huewarp'")
    [[ $status != none ]] || fail "auto without a display did not use the terminal"
    [[ $status == 4 ]] || fail "Ctrl-C in the terminal ended with status $status, expected 4"
else
    echo "note: tmux is not installed; the terminal fallback was not tried"
fi

# A display: the window, even with a terminal at hand.
if command -v xvfb-run > /dev/null && command -v xauth > /dev/null && command -v import > /dev/null; then
    cat > inside.sh <<'INSIDE'
huewarp=$1
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_AUDIODRIVER=dummy "$huewarp" \
    < /dev/null > /dev/null 2> program.err &
pid=$!
found=no
for _ in $(seq 1 300); do
    sleep 0.2
    # (import grabs the X server; caught as the program sets up its window, it can wait for ever.)
    if timeout 10 import -window "HUEWARP v4.0" window.png 2> /dev/null; then
        found=yes
        break
    fi
done
kill -TERM "$pid"
wait "$pid"
echo "$found $?" > result
INSIDE
    xvfb-run -a -s "-screen 0 1024x768x24" bash inside.sh "$huewarp"
    [[ $(cat result) == "yes 4" ]] || fail "auto with a display: $(cat result) (window found, status)"
else
    echo "note: no X server tools; the window choice was not tried"
fi

echo "PASS: display choice"
