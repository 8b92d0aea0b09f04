#pragma once

// The image kit: what the MrSID and JPEG 2000 image directory needs of a
// decoding kit (file specs, image readers with their magnification levels
// and geographic coordinates, scenes, a viewer filter, status texts). JPEG 2000
// files are decoded through GDAL's OpenJPEG driver; MrSID files are not
// supported: their reader answers IK_STATUS_FORMAT_NOT_SUPPORTED.

#include <cstdint>

namespace imagekit {

// Status of a kit call; 0 is success.
enum IkStatus {
    IK_STATUS_SUCCESS = 0,
    IK_STATUS_FAILURE = 1,
    IK_STATUS_FORMAT_NOT_SUPPORTED = 2,
    IK_STATUS_CANNOT_OPEN = 3,
    IK_STATUS_NOT_INITIALIZED = 4,
    IK_STATUS_BAD_SCENE = 5,
    IK_STATUS_READ_FAILED = 6,
    IK_STATUS_TOO_LARGE = 7,
    IK_STATUS_BAD_COLORSPACE = 8,
};

// Sample types.
enum IkDataType {
    IK_DATATYPE_INVALID = 0,
    IK_DATATYPE_UINT8 = 1,
    IK_DATATYPE_SINT8 = 2,
    IK_DATATYPE_UINT16 = 3,
    IK_DATATYPE_SINT16 = 4,
    IK_DATATYPE_UINT32 = 5,
    IK_DATATYPE_SINT32 = 6,
    IK_DATATYPE_FLOAT32 = 7,
    IK_DATATYPE_FLOAT64 = 8,
};

// Colour spaces of an image's bands.
enum IkColorSpace {
    IK_COLORSPACE_INVALID = 0,
    IK_COLORSPACE_RGB = 1,
    IK_COLORSPACE_GRAYSCALE = 4,
};

// The most bytes one read of a scene may fill (all its band buffers).
constexpr int64_t IK_MAX_SCENE_BYTES = int64_t(256) << 20;

// The table of status texts: set up and torn down in pairs (counted, so
// that a later user still finds it).
void initializeStatusStrings();
void terminateStatusStrings();
// The text of a status ("" while the table is not set up).
const char* getStatusString(int status);

// Bytes of one sample of a type (0 for an invalid type).
int getNumBytes(IkDataType type);
// The decode level of a magnification: 0 for 1, 1 for 0.5, 2 for 0.25 ...,
// -1 for 2; a magnification between two levels gets the finer one.
int magToLevel(double magnification);
// The magnification of a level: 2 to the power of -level.
double levelToMag(int level);

} // namespace imagekit
