// Key scripts come from the command line and from files: any text must parse or be refused.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto script =
            host::KeyScript::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
        for (int polls = 0; !script.Empty() && polls < 100000; ++polls) script.Poll();
    } catch (const host::KeyScriptError&) {
    }
    return 0;
}
