/*
 * Keeps what is needed to draw one feature and hands out the feature and label with a reference
 * added. The constructor and hold fill it from the same three inputs, and the symbols go into a
 * list of its own, so later changes to the caller's list do not reach it. Between features
 * dropFeature empties the rest, and the next hold compares the lists to spare a copy.
 */
#include "CRendererDataImpl.h"

#include "COruObjectList.h"
#include "IOruFeature.h"
#include "IOruMapLabel.h"

CRendererDataImpl::CRendererDataImpl(IOruFeature* feature, COruObjectList* symbols,
                                     IOruMapLabel* label)
    : m_feature(oruWithRef(feature)), m_label(oruWithRef(label)) {
    copySymbols(symbols);
}

void CRendererDataImpl::copySymbols(COruObjectList* symbols) {
    oruRelease(m_symbols);
    if (symbols && symbols->getCount() > 0) {
        m_symbols = new COruObjectList();
        COruPosition* at = symbols->getHeadPosition();
        while (m_symbols && at) {
            TOruRef<IOruObject> s(symbols->getNext(at));
            if (s)
                m_symbols->add(s.get());
        }
    }
}

void CRendererDataImpl::hold(IOruFeature* feature, COruObjectList* symbols, IOruMapLabel* label) {
    oruReplace(m_feature, feature);
    oruReplace(m_label, label);
    // The same symbols in the same order (nulls left out as the copy does);
    // both lists hold theirs while they are compared.
    bool same = m_symbols != nullptr;
    const COruPosition* mine = m_symbols ? m_symbols->getHeadPosition() : nullptr;
    const COruPosition* theirs = symbols ? symbols->getHeadPosition() : nullptr;
    for (; same && theirs; theirs = theirs->m_pNext) {
        if (!theirs->m_pObject)
            continue;
        same = mine && mine->m_pObject == theirs->m_pObject;
        if (mine)
            mine = mine->m_pNext;
    }
    // A rest in `mine` means the new list stops early. With A, B kept, an incoming A, null, B
    // keeps the copy, while A alone leaves `mine` at B and copies again.
    if (!same || mine)
        copySymbols(symbols);
}

void CRendererDataImpl::dropFeature() {
    oruRelease(m_feature);
    oruRelease(m_label);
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
