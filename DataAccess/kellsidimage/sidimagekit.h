#pragma once

// How the image directory reaches the image kit: the kind of an image file by
// its extension and the kit's reader for it.

#include <memory>

#include "IkImageStage.h"

class COruUString;

enum SidImageKind {
    SIDIMAGE_UNKNOWN = 0,
    SIDIMAGE_MRSID = 1,    // extension "sid", any letter case
    SIDIMAGE_JPEG2000 = 2, // extension "jp2", any letter case
};

SidImageKind sidImageKindOf(const COruUString& path);

// The kit's reader for an image file, initialised, or null when the kit
// cannot read it. A MrSID file is reported ("kellsid_E_FORMATNOTSUPPORTED",
// level 1, with the path) the first time `report` is set; other failures
// are silent.
std::unique_ptr<imagekit::IkImageStage> sidOpenReader(const COruUString& path, bool report);

// Bytes one block may take (the kit reads no larger scene either).
constexpr long long SIDIMAGE_MAX_BLOCK_BYTES = imagekit::IK_MAX_SCENE_BYTES;
