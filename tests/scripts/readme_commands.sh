#!/bin/bash
# The README's commands, run as a first-time user would run them in a fresh clone, twice in a
# row: every one must succeed both times (nothing left by the first run may stop the second).
# Runnable commands are the indented lines starting with `scripts/`, `build/release/` or
# `cd sample`; a line ending in `\` goes on with the next. `scripts/start` and `scripts/test`
# install and build, which the build under test has done: in their place the clone gets the
# built programs and `scripts/start`'s sample directory.
# Usage: readme_commands.sh PATH-TO-HUEWARP
set -euo pipefail

huewarp=$(realpath "$1")
built=$(dirname "$huewarp")
source_dir=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# A fresh clone: the files the repository tracks, as they are in the working tree.
clone="$work/huewarp"
mkdir "$clone"
if git -C "$source_dir" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z | xargs -0 tar -cf - --no-recursion 2> /dev/null) |
        tar -xf - -C "$clone"
else
    (cd "$source_dir" && tar -cf - --exclude=./build --exclude=./sample .) | tar -xf - -C "$clone"
fi
[[ -f $clone/README.md ]] || fail "the clone has no README.md"
[[ ! -e $clone/sample ]] || fail "the clone already has a sample directory"
mkdir -p "$clone/build/release/tools"
ln -s "$huewarp" "$clone/build/release/huewarp"
for tool in huewarp-export huewarp-samples huewarp-prepare; do
    [[ -x $built/tools/$tool ]] || fail "$built/tools/$tool was not built"
    ln -s "$built/tools/$tool" "$clone/build/release/tools/$tool"
done

# The commands, one per line, continuation lines joined.
mapfile -t commands < <(awk '
    /^    / {
        line = substr($0, 5)
        if (pending != "") { line = pending " " line; pending = "" }
        if (line ~ /\\$/) { pending = substr(line, 1, length(line) - 1); next }
        if (line ~ /^(scripts\/|build\/release\/|cd sample)/) print line
        next
    }
    { pending = "" }' "$clone/README.md")
(( ${#commands[@]} >= 6 )) || fail "only ${#commands[@]} commands found in README.md"

export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
for round in 1 2; do
    for command in "${commands[@]}"; do
        case $command in
            scripts/test*) continue ;;
            # The web page's commands install, build and serve it: scripts/test-web runs them.
            scripts/*web*) continue ;;
            scripts/start*)
                # What scripts/start does after building, headless instead of on a screen.
                command="mkdir -p sample && build/release/tools/huewarp-samples sample > /dev/null && cd sample && ../build/release/huewarp --display=headless --keys=' Q{Enter}'"
                ;;
        esac
        set +e
        (cd "$clone" && bash -c "set -euo pipefail; $command") > "$work/out.txt" 2> "$work/err.txt"
        status=$?
        set -e
        if [[ $status != 0 ]]; then
            echo "--- stderr:"
            cat "$work/err.txt"
            fail "round $round: status $status from: $command"
        fi
    done
done

# What the commands were to leave behind.
for file in sample/PIC.BLD sample/PIC.PLT sample/PICE.BLD sample/PICX.BLD sample/PICV.BLD \
    sample/MVGASCRN.RAW sample/MVGASCRN.PLT pic.png compare.png big.png mvgascrn.png pic.gpl \
    photo.png sample/photo.gif sample/screen.txt; do
    [[ -s $clone/$file ]] || fail "$file was not written"
done
[[ $(stat -c %s "$clone/sample/MVGASCRN.RAW") == 480000 ]] || fail "MVGASCRN.RAW is not 800x600"

echo "PASS: ${#commands[@]} README commands, run twice in a fresh clone"
