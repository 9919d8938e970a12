// huewarp-prepare in the web page: the same command line and the same files, but the picture
// comes decoded by the browser (which reads more kinds than the command's decoders, and reads
// them as the page shows them). The page hands it over through huewarp_prepare_picture, then
// runs main with the command line, the picture's own name standing where the command takes its
// file.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "prepare_error.h"
#include "prepare_run.h"

namespace {

// The picture handed over for the next run of main, or why it was refused.
prepare::RgbaPicture handed;
std::optional<prepare::PrepareError> refused;

prepare::DecodedPicture TakeHandedPicture(const std::string& name) {
    if (refused) throw prepare::InputError(name + ": " + refused->what());
    if (handed.rgba.empty()) throw prepare::InputError(name + ": no picture was handed over");
    prepare::DecodedPicture decoded;
    decoded.seen = handed.Size();
    decoded.picture = std::move(handed);
    handed = {};
    prepare::NoteTransparency(decoded);
    return decoded;
}

void Prepare(const prepare::PrepareRequest& request) {
    const prepare::Destination destination =
        prepare::ResolveDestination(request.output, request.settings.kind);
    prepare::PrepareAndPlace(request, destination, TakeHandedPicture(request.input));
}

}  // namespace

// Room for a picture of width x height RGBA pixels (8-bit sRGB, not premultiplied, top row
// first), which the page fills before it runs main; null when the picture is refused (empty,
// or more pixels than the command takes), which main then says.
extern "C" EMSCRIPTEN_KEEPALIVE std::uint8_t* huewarp_prepare_picture(int width, int height) {
    handed = {};
    refused.reset();
    try {
        prepare::CheckDeclaredSize(static_cast<std::uint64_t>(std::max(width, 0)),
                                   static_cast<std::uint64_t>(std::max(height, 0)));
        handed = prepare::RgbaPicture(width, height);
        return handed.rgba.data();
    } catch (const prepare::PrepareError& error) {
        refused = error;
    } catch (const std::bad_alloc&) {
        refused = prepare::InputError("out of memory");
    }
    return nullptr;
}

int main(int argc, char** argv) {
    return prepare::RunPrepareCommand(std::vector<std::string>(argv + 1, argv + argc), Prepare);
}
