// Linked into every program of the web build (cmake/web.cmake). Emscripten's C library starts
// with every permission masked, so a file given "the permissions a new file would get" (the
// PNG writer's, the samples') would be unreadable, in the page's memory as on a real disk.
// The usual mask is set before main runs.
#include <sys/stat.h>

namespace {

[[gnu::constructor]] void SetUsualMask() {
    ::umask(022);
}

}  // namespace
