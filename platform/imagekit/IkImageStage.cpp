/*
 * Checks a requested scene against the stage's magnification range, scaled size and byte limit,
 * answering with a status code and changing nothing.
 */
#include "IkImageStage.h"

#include <cmath>

namespace imagekit {

int IkImageStage::checkScene(const IkScene& scene) const {
    if (!m_initialized)
        return IK_STATUS_NOT_INITIALIZED;
    const double mag = scene.getMagnification();
    // The negated comparisons also reject NaN; the factors tolerate rounding at either limit.
    if (!(mag >= m_minMag * 0.999999) || !(mag <= m_maxMag * 1.000001))
        return IK_STATUS_BAD_SCENE;
    // Partial cells round up, so 250.5 gives 251, while subtracting 1e-9 keeps a noisy
    // 250.0000000001 at 250.
    const double widthAtMag = std::ceil(double(m_width) * mag - 1e-9);
    const double heightAtMag = std::ceil(double(m_height) * mag - 1e-9);
    const double col = scene.getUpperLeftCol(), row = scene.getUpperLeftRow();
    const double cols = scene.getNumCols(), rows = scene.getNumRows();
    if (col < 0 || row < 0 || cols < 1 || rows < 1 || col + cols > widthAtMag ||
        row + rows > heightAtMag)
        return IK_STATUS_BAD_SCENE;
    // Multiplied as doubles, so a huge scene cannot overflow an integer before the limit test.
    const double bytes = cols * rows * double(m_bands) * getNumBytes(m_type);
    if (bytes > double(IK_MAX_SCENE_BYTES))
        return IK_STATUS_TOO_LARGE;
    return IK_STATUS_SUCCESS;
}

} // namespace imagekit
