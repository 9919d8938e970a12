#!/bin/bash
# The README's pictures and colour counts are what the programs make now: the check of
# scripts/readme-pictures, with the programs of the build under test.
# Usage: readme_pictures.sh PATH-TO-HUEWARP
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
require_tools compare
build=$(dirname "$(realpath "$1")")
exec "$(dirname "${BASH_SOURCE[0]}")/../../scripts/readme-pictures" --check "$build"
