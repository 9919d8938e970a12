#!/bin/bash
# The terminal backend inside tmux: the main menu in code page 437 and colours, keys read raw
# (arrows and a lone Esc in the file picker), a whole E conversion on a terminal of exactly
# 80x24 (the 25-row screen with a row folded away), a terminal too small gets a notice until it
# is enlarged (keys typed meanwhile are dropped and counted), TERM=dumb is refused in one line,
# Ctrl-C ends with status 4, and on every way out (the quit, a fatal message, Ctrl-C, SIGTERM,
# SIGHUP, a second interrupt on the way out, a crash) the terminal is given back: its settings
# as they were, the alternate screen off and the cursor shown.
# Usage: terminal_backend.sh PATH-TO-HUEWARP
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

huewarp=$(realpath "$1")
require_tools tmux python3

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
# Waits until some row of the pane contains $1.
wait_shown() {
    for _ in $(seq 1 300); do
        if screen | grep -qF -- "$1"; then return 0; fi
        sleep 0.1
    done
    fail "the screen never showed '$1'"
}
# Runs the program in a new pane of the given size (and environment settings). When it ends,
# the pane saves the terminal settings, prints "ENDED <status>" and only then writes the status
# file (whole, by a rename): once the file is there, the settings are saved, and once the pane
# shows the mark, tmux has taken in every byte the program sent before it.
runs=0
start() {
    rm -f status before after pid
    # Each run gets a tmux server of its own: a server whose last session was killed may still
    # be shutting down when the next session asks it for a window.
    tmx kill-server 2> /dev/null || true
    runs=$((runs + 1))
    socket="huewarp-test-$$-$runs"
    tmx new-session -d -s hw -x "$1" -y "$2" \
        "cd '$work'; ulimit -c 0; stty -g > before; LANG=C.UTF-8 ${3:-} sh -c 'echo \$\$ > pid; exec \"\$0\" --display=terminal' '$huewarp'; rc=\$?; stty -g > after; printf '\\nENDED %s\\n' \$rc; echo \$rc > status.new; mv status.new status; sleep 60"
}
# Waits for the program to end; its exit status must be $1.
wait_status() {
    for _ in $(seq 1 300); do
        [[ -s status ]] && break
        sleep 0.1
    done
    [[ -s status ]] || fail "the program did not end"
    local rc
    rc=$(cat status)
    for _ in $(seq 1 300); do
        screen | grep -qx "ENDED $rc" && break
        sleep 0.1
    done
    screen | grep -qx "ENDED $rc" || fail "the pane never showed the end mark"
    [[ $rc == "$1" ]] || fail "$2 ended with status $rc, expected $1"
}
# The terminal as the program found it after the way out $1: the same settings, the alternate
# screen off, the cursor shown.
check_given_back() {
    cmp -s before after || fail "terminal settings were not restored after $1"
    [[ $(tmx display-message -p -t hw '#{alternate_on}') == 0 ]] ||
        fail "the alternate screen is still on after $1"
    [[ $(tmx display-message -p -t hw '#{cursor_flag}') == 1 ]] ||
        fail "the cursor is still hidden after $1"
}
# Waits until the program has read every byte typed into the pane so far: the input queue of
# the pane's terminal is empty.
wait_input_taken() {
    local tty
    tty=$(tmx display-message -p -t hw '#{pane_tty}')
    python3 - "$tty" <<'PY' || fail "the program did not read the keys typed"
import array, fcntl, os, sys, termios, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
waiting = array.array("i", [0])
for _ in range(300):
    fcntl.ioctl(fd, termios.FIONREAD, waiting)
    if waiting[0] == 0:
        sys.exit(0)
    time.sleep(0.01)
sys.exit(1)
PY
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
wait_status 0 "the quit"
check_given_back "the quit"

# --- The ways out at a prompt: an interrupt typed or sent ends with status 4, a crash as the
# signal would; the terminal is given back every time.
# A second interrupt while the first is on its way out: both are held while the program is
# stopped and arrive together when it goes on.
interrupt_twice() {
    kill -STOP "$(cat pid)"
    kill -INT "$(cat pid)"
    kill -TERM "$(cat pid)"
    kill -CONT "$(cat pid)"
}
for way in "Ctrl-C" "SIGTERM" "SIGHUP" "a second interrupt" "SIGSEGV"; do
    start 100 30
    wait_for 23 "Press any key."
    case $way in
        Ctrl-C) tmx send-keys -t hw C-c ;;
        SIGTERM) kill -TERM "$(cat pid)" ;;
        SIGHUP) kill -HUP "$(cat pid)" ;;
        "a second interrupt") interrupt_twice ;;
        SIGSEGV) kill -SEGV "$(cat pid)" ;;
    esac
    if [[ $way == SIGSEGV ]]; then wait_status 139 "$way"; else wait_status 4 "$way"; fi
    check_given_back "$way"
done

# --- A fatal message (EGA.PLT missing), answered with a key: status 1.
mv EGA.PLT EGA.KEEP
start 100 30
wait_for 14 "EGA.PLT file missing."
tmx send-keys -t hw ' '
wait_status 1 "the fatal message"
check_given_back "the fatal message"
mv EGA.KEEP EGA.PLT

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
wait_status 4 "Ctrl-C in the picker"
check_given_back "Ctrl-C in the picker"
rm -f EGA350SC.00? EGAPAL16.00?

# --- A terminal smaller than 80x24 shows a notice until it is made larger; a key typed
# meanwhile would answer a prompt the person cannot see, so it is dropped and counted (here
# "Press any key." is still waiting after the resize); Ctrl-C still ends the program.
start 70 20
wait_for 1 "needs a terminal of at least 80x24"
wait_for 2 "this one is 70x20"
wait_for 4 "(0 so far)"
tmx send-keys -t hw ' '
wait_for 4 "(1 so far)"
tmx send-keys -t hw 'q'
wait_for 4 "(2 so far)"
tmx resize-window -t hw -x 90 -y 26
wait_for 23 "Press any key."
sleep 0.5
[[ $(row 9) != *"Select Input File Type"* ]] || fail "a key typed while too small answered a prompt"
tmx send-keys -t hw ' '
wait_for 9 "Select Input File Type"
tmx resize-window -t hw -x 60 -y 20
wait_for 1 "needs a terminal of at least 80x24"
tmx send-keys -t hw C-c
wait_status 4 "Ctrl-C while too small"
check_given_back "Ctrl-C while too small"

# --- Exactly 80x24, the terminal's usual size: a whole E conversion. The 25-row screen shows
# with a blank row folded away (or, with none, the cursor's row kept in view), so every prompt
# is seen where the program waits at it.
head -c 224000 /dev/zero | tr '\0' '\3' > EGA350SC.001
printf '\0\1\2\3\4\5\24\7\70\71\72\73\74\75\76\77\0' > EGAPAL16.001
rm -f PIC.BLD PIC.PLT
start 80 24
[[ $(tmx display-message -p -t hw '#{pane_width}x#{pane_height}') == 80x24 ]] ||
    fail "the pane is not 80x24"
wait_shown "Press any key."
# The title's frame keeps its first row: the row folded away is a blank one further down.
[[ $(row 1) == "╔═══"*"═══╗"* ]] || fail "row 1 is not the title frame at 80x24"
tmx send-keys -t hw ' '
wait_shown "Select Input File Type"
wait_shown "[Q]uit to DOS"
tmx send-keys -t hw e
wait_shown "<Return> to accept."
tmx send-keys -t hw Enter
wait_shown "FILEname:"
tmx send-keys -t hw 'PIC' Enter
wait_shown "Match Cutoff"
tmx send-keys -t hw '40' Enter
wait_shown "Matrix"
tmx send-keys -t hw 'a' Enter
wait_shown "Correct? [Y/n] or [Esc]"
tmx send-keys -t hw 'y'
# No preview on a terminal: the passes count their rows, then the secondary menu.
wait_shown "Secondary MVGA/SVGA Processing Options"
wait_shown "[Q]uit"
tmx send-keys -t hw 'q'
wait_shown "Delete TEMP files ? [Y/n]"
tmx send-keys -t hw 'y'
wait_status 0 "the E conversion at 80x24"
check_given_back "the E conversion at 80x24"
[[ $(stat -c %s PIC.BLD) == 64007 && $(stat -c %s PIC.PLT) == 784 ]] ||
    fail "the E conversion at 80x24 did not save PIC.BLD and PIC.PLT"
rm -f PIC.BLD PIC.PLT EGA350SC.001 EGAPAL16.001

# --- TERM=dumb cannot place the cursor: one line naming the headless display, no escape
# codes, the terminal untouched.
start 100 30 TERM=dumb
wait_status 64 "TERM=dumb"
# -J joins the line the pane wrapped.
tmx capture-pane -p -J -t hw | grep -qxF "huewarp: cannot use the terminal (TERM=dumb cannot move the cursor to draw the screen); use --display=headless" ||
    fail "TERM=dumb did not get its one line"
check_given_back "TERM=dumb"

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
wait_status 4 "Ctrl-C without colours"
check_given_back "Ctrl-C without colours"

echo "PASS: terminal backend"
