/*
 * Looks up one colour by index. An index outside the table, or a missing entry, returns 0 with all
 * four channels zeroed.
 */
#include "CColorTableImpl.h"

int CColorTableImpl::getColor(int index, unsigned char& alpha, unsigned char& red,
                              unsigned char& green, unsigned char& blue) {
    const GColor* c = (index >= 0 && index < GColorTable::getCount()) ? getColorAt(index) : nullptr;
    if (!c) {
        alpha = red = green = blue = 0;
        return 0;
    }
    alpha = c->alpha;
    red = c->red;
    green = c->green;
    blue = c->blue;
    return 1;
}
