#!/bin/bash
# The terminal backend inside tmux: the main menu in code page 437 and colours, keys read raw
# (arrows and a lone Esc in the file picker), a terminal too small gets a message until it is
# enlarged (keys typed meanwhile are kept), Ctrl-C ends with status 4, and the terminal settings
# come back as they were.
# Usage: terminal_backend.sh PATH-TO-HUEWARP
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

huewarp=$(realpath "$1")
if ! command -v tmux > /dev/null; then
    echo "SKIP: tmux is not installed"
    exit 77
fi

work=$(mktemp -d)
socket="huewarp-test-$$"
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
    tmx kill-server 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
write_ega_plt

fail() {
    echo "FAIL: $*"
    echo "--- screen:"
    tmx capture-pane -p -t hw 2> /dev/null || true
    exit 1
}
screen() { tmx capture-pane -p -t hw; }
row() { screen | sed -n "${1}p"; }
# Waits until row $1 of the pane contains $2.
wait_for() {
    for _ in $(seq 1 300); do
        if row "$1" | grep -qF -- "$2"; then return 0; fi
        sleep 0.1
    done
    fail "row $1 never showed '$2'"
}
wait_status() {
    for _ in $(seq 1 300); do
        [[ -s status ]] && return 0
        sleep 0.1
    done
    fail "the program did not end"
}
# Runs the program in a new pane of the given size (and environment settings); the status and
# the terminal settings before and after are written to files.
runs=0
start() {
    rm -f status before after pid
    # Each run gets a tmux server of its own: a server whose last session was killed may still
    # be shutting down when the next session asks it for a window.
    tmx kill-server 2> /dev/null || true
    runs=$((runs + 1))
    socket="huewarp-test-$$-$runs"
    tmx new-session -d -s hw -x "$1" -y "$2" \
        "cd '$work'; stty -g > before; LANG=C.UTF-8 ${3:-} sh -c 'echo \$\$ > pid; exec \"\$0\" --display=terminal' '$huewarp'; echo \$? > status; stty -g > after; sleep 60"
}

# --- The main menu, then Q and Y: the quit routine ends with status 0.
start 100 30
wait_for 23 "Press any key."
[[ $(row 1) == "╔═══"*"═══╗"* ]] || fail "row 1 is not the title frame in box characters"
wait_for 2 "HUEWARP v4.0"
tmx send-keys -t hw ' '
wait_for 9 "Select Input File Type"
[[ $(row 9) == "                            Select Input File Type"* ]] ||
    fail "the menu title is not at column 29"
# The band cleared around the menu holds frame characters drawn black on black: they must not
# show up as text.
if screen | sed -n '8,25p' | grep -q '[║═╔╗╚╝]'; then fail "hidden frame characters were sent"; fi
# Colour 2 for the menu title, colour 10 (bright green) for the program name.
tmx capture-pane -p -e -t hw | sed -n 9p | grep -qF $'\e[32m' || fail "row 9 is not green"
tmx capture-pane -p -e -t hw | sed -n 2p | grep -qF $'\e[92m' || fail "row 2 is not bright green"
tmx send-keys -t hw 'q'
wait_for 14 "Delete TEMP files ? [Y/n]"
tmx send-keys -t hw 'y'
wait_status
[[ $(cat status) == 0 ]] || fail "quit ended with status $(cat status)"
cmp -s before after || fail "terminal settings were not restored after quitting"

# --- Ctrl-C at a prompt: status 4, settings restored.
start 100 30
wait_for 23 "Press any key."
tmx send-keys -t hw C-c
wait_status
[[ $(cat status) == 4 ]] || fail "Ctrl-C ended with status $(cat status), expected 4"
cmp -s before after || fail "terminal settings were not restored after Ctrl-C"

# --- The file picker answers the arrows: the red bar moves over the names; Esc alone (no
# sequence after it) leaves the picker for the main menu.
for n in 1 2 3; do
    head -c 224000 /dev/zero > "EGA350SC.00$n"
    head -c 17 /dev/zero > "EGAPAL16.00$n"
done
# Row 10 with the bar (red background) marked as <BAR> and every other attribute dropped.
bar_row() {
    tmx capture-pane -p -e -t hw | sed -n 10p |
        sed -E $'s/\x1b\\[[0-9;]*41[0-9;]*m/<BAR>/g; s/\x1b\\[[0-9;]*m//g'
}
wait_bar() {
    for _ in $(seq 1 300); do
        [[ $(bar_row) == *"$1"* ]] && return 0
        sleep 0.1
    done
    fail "the bar is not where expected ('$1'): $(bar_row)"
}
start 100 30
wait_for 23 "Press any key."
tmx send-keys -t hw ' '
wait_for 9 "Select Input File Type"
tmx send-keys -t hw e
wait_for 22 "<Return> to accept."
wait_for 10 "MORE"
# The names in the order the directory gives them.
read -r -a names <<< "$(row 10)"
(( ${#names[@]} == 4 )) || fail "row 10 is '$(row 10)', expected three names and ««MORE»»"
wait_bar "<BAR>${names[0]}"
tmx send-keys -t hw Right
wait_bar "<BAR>${names[1]}"
tmx send-keys -t hw Right
wait_bar "<BAR>${names[2]}"
tmx send-keys -t hw Left
wait_bar "<BAR>${names[1]}"
tmx send-keys -t hw Down
wait_bar "${names[0]}    ${names[1]}    ${names[2]}"
[[ $(bar_row) != *"<BAR>"* ]] || fail "the bar stayed on row 10 after Down"
tmx send-keys -t hw Up
wait_bar "<BAR>${names[1]}"
tmx send-keys -t hw Escape
wait_for 9 "Select Input File Type"
tmx send-keys -t hw C-c
wait_status
[[ $(cat status) == 4 ]] || fail "Ctrl-C ended with status $(cat status), expected 4"
rm -f EGA350SC.00? EGAPAL16.00?

# --- SIGTERM (a shutdown, a kill): status 4, settings restored.
start 100 30
wait_for 23 "Press any key."
kill -TERM "$(cat pid)"
wait_status
[[ $(cat status) == 4 ]] || fail "SIGTERM ended with status $(cat status), expected 4"
cmp -s before after || fail "terminal settings were not restored after SIGTERM"

# --- A terminal smaller than 80x25 shows a message until it is made larger; a key typed
# meanwhile is kept for the program (here it answers "Press any key.").
start 70 20
wait_for 1 "needs a terminal of at least 80x25"
wait_for 2 "this one is 70x20"
tmx send-keys -t hw ' '
sleep 0.3
tmx resize-window -t hw -x 90 -y 26
wait_for 9 "Select Input File Type"
tmx send-keys -t hw C-c
wait_status
[[ $(cat status) == 4 ]] || fail "Ctrl-C ended with status $(cat status), expected 4"

# --- NO_COLOR: shown as a monochrome adapter, so no colour is sent; bright text is bold.
start 100 30 NO_COLOR=1
wait_for 2 "HUEWARP v4.0"
tmx send-keys -t hw ' '
wait_for 9 "Select Input File Type"
if tmx capture-pane -p -e -t hw | grep -qE $'\e\\[[0-9;]*(3[0-7]|9[0-7]|4[0-7])m'; then
    fail "colours were sent to a terminal without colours"
fi
tmx capture-pane -p -e -t hw | sed -n 11p | grep -qF $'\e[1m' || fail "bright text is not bold"
tmx send-keys -t hw C-c
wait_status

echo "PASS: terminal backend"
