#include "CRendererDataImpl.h"

#include "COruObjectList.h"
#include "IOruFeature.h"
#include "IOruMapLabel.h"

CRendererDataImpl::CRendererDataImpl(IOruFeature* feature, COruObjectList* symbols,
                                     IOruMapLabel* label)
    : m_feature(oruWithRef(feature)), m_label(oruWithRef(label)) {
    if (symbols && symbols->getCount() > 0) {
        m_symbols = new COruObjectList();
        for (int i = 0; m_symbols && i < symbols->getCount(); ++i) {
            TOruRef<IOruObject> s(symbols->getAt(i));
            if (s)
                m_symbols->add(s.get());
        }
    }
}

CRendererDataImpl::~CRendererDataImpl() {
    oruRelease(m_feature);
    oruRelease(m_label);
    oruRelease(m_symbols);
}

IOruFeature* CRendererDataImpl::getFeature() {
    return oruWithRef(m_feature);
}

IOruMapLabel* CRendererDataImpl::getLabel() {
    return oruWithRef(m_label);
}

int CRendererDataImpl::getSymbolCount() const {
    return m_symbols ? m_symbols->getCount() : 0;
}

IOruObject* CRendererDataImpl::getSymbol(int i) const {
    return m_symbols ? m_symbols->getAt(i) : nullptr;
}
