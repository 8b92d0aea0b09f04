/*
 * Holds the kit's status texts behind a mutex-guarded user count, and converts between sample
 * types and byte sizes and between magnifications and decode levels.
 */
#include "imagekit.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace imagekit {

namespace {

std::mutex g_statusMutex;
int g_statusUsers = 0;

// Indexed by IkStatus, so the order must follow the enum's values 0 to 8.
const char* const kStatusTexts[] = {
    "success",
    "failure",
    "the image format is not supported",
    "the image file cannot be opened",
    "the image is not initialised",
    "the scene lies outside the image",
    "the image could not be read",
    "the scene is too large to read at once",
    "the image's colour space cannot be shown",
};

} // namespace

void initializeStatusStrings() {
    std::lock_guard<std::mutex> lock(g_statusMutex);
    ++g_statusUsers;
}

void terminateStatusStrings() {
    std::lock_guard<std::mutex> lock(g_statusMutex);
    // A surplus call must not take the count below zero, or the next `initializeStatusStrings`
    // would only bring it back to 0 and the texts would stay "".
    if (g_statusUsers > 0)
        --g_statusUsers;
}

const char* getStatusString(int status) {
    std::lock_guard<std::mutex> lock(g_statusMutex);
    if (g_statusUsers == 0)
        return "";
    if (status < 0 || status >= int(sizeof kStatusTexts / sizeof kStatusTexts[0]))
        return "unknown status";
    return kStatusTexts[status];
}

int getNumBytes(IkDataType type) {
    switch (type) {
    case IK_DATATYPE_UINT8:
    case IK_DATATYPE_SINT8:
        return 1;
    case IK_DATATYPE_UINT16:
    case IK_DATATYPE_SINT16:
        return 2;
    case IK_DATATYPE_UINT32:
    case IK_DATATYPE_SINT32:
    case IK_DATATYPE_FLOAT32:
        return 4;
    case IK_DATATYPE_FLOAT64:
        return 8;
    default:
        return 0;
    }
}

int magToLevel(double magnification) {
    if (!(magnification > 0))
        return 64; // nothing finer than the coarsest level the kit knows
    // The small addend keeps a logarithm that lands just under a whole number on its level. For
    // 0.3, -log2 is about 1.74, which gives level 1.
    const double level = std::floor(-std::log2(magnification) + 1e-9);
    if (level > 64)
        return 64;
    if (level < -64)
        return -64;
    return static_cast<int>(level);
}

double levelToMag(int level) {
    return std::ldexp(1.0, -level);
}

} // namespace imagekit
