/*
 * Forwards calls to one reference-counted table that others may hold too, so a change made here is
 * seen by them. The constructor's reference keeps that table alive until the destructor gives it
 * back.
 */
#include "GIColorTableImpl.h"

#include "GKitColorTable.h"

GIColorTableImpl::GIColorTableImpl(GKitColorTable* table) : m_table(table) {
    m_table->addRef();
}

GIColorTableImpl::~GIColorTableImpl() {
    m_table->release();
}

int GIColorTableImpl::getCount() {
    return m_table->getCount();
}

bool GIColorTableImpl::setCount(unsigned int count) {
    return m_table->setCount(count);
}

void GIColorTableImpl::setColor(unsigned int index, GColor* color) {
    if (color)
        m_table->setColor(index, color->red, color->green, color->blue);
}

void GIColorTableImpl::setDefault() {
    m_table->setDefault();
}

bool GIColorTableImpl::IndexToColor(unsigned int index, GColor* color) {
    if (color) {
        // Indexes wrap at 256, so 256 reads entry 0 and 257 entry 1.
        const uint8_t* c = m_table->rgb(index % 256);
        color->SetRGB(c[0], c[1], c[2]);
    }
    return true;
}

unsigned int GIColorTableImpl::ColorToIndex(GColor* color) {
    if (!color)
        return 0;
    return m_table->colorToIndex(color->red, color->green, color->blue);
}
