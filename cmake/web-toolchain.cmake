# Cross build for the web page with Debian's emscripten. Used through the `web` preset.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# The libraries built for WebAssembly by scripts/build-web-deps.
set(HUEWARP_WEB_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build/web-deps/prefix CACHE PATH
    "zlib, libpng and giflib built for WebAssembly (scripts/build-web-deps)")
list(APPEND CMAKE_FIND_ROOT_PATH ${HUEWARP_WEB_DEPS})

# Build-time programs run under node. emcmake would add --experimental-wasm-threads, which
# node 20 refuses; node 20 loads a local .wasm only without its fetch.
find_program(HUEWARP_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${HUEWARP_NODE};--no-experimental-fetch CACHE STRING
    "Runs a WebAssembly program at build time" FORCE)

# emscripten's JavaScript tools find Debian's node modules (acorn, ...) only by NODE_PATH when
# node is not Debian's own.
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
