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

# EGA.PLT in the current directory: a memory image of 192 bytes (FDh, segment, offset,
# length), all colours black; the program only needs it to exist.
write_ega_plt() {
    { printf '\xfd\x00\x00\x00\x00\xc0\x00'; head -c 192 /dev/zero; } > EGA.PLT
}
