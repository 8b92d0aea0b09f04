#include "IkScene.h"

#include <cmath>

namespace imagekit {

namespace {
// A cell number kept well inside a long (and a double's whole numbers).
double ikSceneClamp(double v) {
    if (!(v > -1e15))
        return -1e15;
    return v > 1e15 ? 1e15 : v;
}
} // namespace

IkScene::IkScene(double x, double y, double width, double height, double magnification)
    : m_mag(magnification) {
    const double x0 = ikSceneClamp(std::floor(x + 1e-9)), y0 = ikSceneClamp(std::floor(y + 1e-9));
    const double x1 = ikSceneClamp(std::ceil(x + width - 1e-9));
    const double y1 = ikSceneClamp(std::ceil(y + height - 1e-9));
    m_col = static_cast<long>(x0);
    m_row = static_cast<long>(y0);
    m_cols = x1 > x0 ? static_cast<long>(x1 - x0) : 0;
    m_rows = y1 > y0 ? static_cast<long>(y1 - y0) : 0;
}

} // namespace imagekit
