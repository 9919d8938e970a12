/*
 * Maps a file name to the kind of picture it holds and dispatches loading to that kind's loader.
 * SourceFromName fills only kind, picture and, where the name tells them, tempRaw and captureKind;
 * the other fields keep their defaults for the caller to set before LoadPicture.
 */
#include "picture_source.h"

#include "file_access.h"
#include "gif_picture.h"
#include "result_pictures.h"
#include "temp_files.h"
#include "tool_error.h"

namespace tools {

std::optional<PictureSource> SourceFromName(const std::string& path) {
    PictureSource source;
    source.picture = path;
    const std::string extension = UpperExtensionOf(path);
    // Order matters: the directory and TEMP.RAW tests come before the extension tests, or TEMP.RAW
    // would be taken as an ordinary raw picture.
    if (IsDirectory(path)) {
        source.kind = SourceKind::Temp;
    } else if (ToUpper(NameOf(path)) == "TEMP.RAW") {
        source.kind = SourceKind::Temp;
        // The work files are loaded from the directory holding TEMP.RAW, and the file itself is
        // kept as the raster.
        source.picture = DirectoryOf(path);
        source.tempRaw = path;
    } else if (extension == "BLD") {
        source.kind = SourceKind::Bld;
    } else if (extension == "RAW") {
        source.kind = SourceKind::Raw;
    } else if (extension == "GIF") {
        source.kind = SourceKind::Gif;
    } else if (auto capture = CaptureKindFromName(path)) {
        source.kind = SourceKind::Capture;
        source.captureKind = capture;
    } else {
        return std::nullopt;
    }
    return source;
}

Picture LoadPicture(const PictureSource& source) {
    switch (source.kind) {
        case SourceKind::Bld:
            return LoadBldPicture(source.picture, source.palette);
        case SourceKind::Raw:
            return LoadRawPicture(source.picture, source.palette, source.size);
        case SourceKind::Capture: {
            // A Capture source built without captureKind falls back to the name, and fails when
            // the name does not tell it.
            const auto kind =
                source.captureKind ? source.captureKind : CaptureKindFromName(source.picture);
            if (!kind) {
                throw ToolError(source.picture,
                                "cannot tell the kind of capture from the name; give --kind");
            }
            return LoadCapturePicture(source.picture, *kind, source.palette, source.egaPlt);
        }
        case SourceKind::Temp:
            return LoadTempPicture(source.picture, source.tempRaw);
        case SourceKind::Gif:
            return LoadGifPicture(source.picture);
    }
    // This is reached only for a kind value outside the enumeration.
    throw ToolError(source.picture, "unknown kind of picture");
}

}  // namespace tools
