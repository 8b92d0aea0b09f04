/*
 * Draws a feature's paths and rings as lines with the pen the base class keeps between features.
 */
#include "SimpleLineSymbol.h"

#include "GIGraphic.h"
#include "GIPen.h"

int SimpleLineSymbol::getSize(double& w, double& h, double& dx, double& dy) {
    w = h = m_width * m_scale;
    dx = dy = 0.0;
    return 1;
}

int SimpleLineSymbol::drawParts(const SmblParts& parts, int) {
    if (parts.paths.empty() && parts.rings.empty())
        return 0;
    GIPen* const pen = keptPen(); // kept from feature to feature
    if (!pen)
        return 0;
    GColor c = withOpacity(m_color);
    // Rounded, and at least 1: width 3 at scale 1.5 gives 5, width 1 at scale 0.3 still gives 1.
    const int width = std::max(1, int(m_width * m_scale + 0.5));
    pen->setType(smblPenType(m_type), c, width, m_antialiasing, 4 * width);
    pen->setCapType(ECapType(m_cap >= 0 && m_cap <= 2 ? m_cap : 1));
    pen->setJoinType(EJoinType(m_join >= 0 && m_join <= 2 ? m_join : 0));
    m_graphic->setPen(pen);
    smblDrawPaths(m_graphic, parts.paths);
    // Rings are drawn as open lines, so they close only where their last point repeats the first.
    smblDrawPaths(m_graphic, parts.rings);
    return 1;
}
