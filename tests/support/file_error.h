// What the file calls of a test raise.
#pragma once
#include "host/dos_files.h"

namespace testing_support {

// The number of the FileError that f raises; 0 when it raises none.
template <typename F>
int FileErrorOf(F&& f) {
    try {
        f();
    } catch (const host::FileError& e) {
        return e.Number();
    }
    return 0;
}

}  // namespace testing_support
