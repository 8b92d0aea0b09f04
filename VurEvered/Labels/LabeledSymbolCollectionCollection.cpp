/*
 * Copies, reads and extends a list of legend collections, keeping a tally of the two known kinds
 * as collections are added.
 */
#include "LabeledSymbolCollectionCollection.h"

IOruObject* LabeledSymbolCollectionCollection::clone() const {
    LabeledSymbolCollectionCollection* copy = new LabeledSymbolCollectionCollection();
    if (!copy)
        return nullptr;
    for (int i = 0; i < getCount(); ++i) {
        TOruRef<IOruObject> entry(getObject(i));
        if (entry)
            copy->set(i, entry.get());
    }
    // The loop fills the copy through set(), which bypasses the counting in add(), so the tallies
    // are carried over here.
    copy->m_simpleCount = m_simpleCount;
    copy->m_valueMapCount = m_valueMapCount;
    return static_cast<ILabeledSymbolCollectionCollection*>(copy);
}

ILabeledSymbolCollection* LabeledSymbolCollectionCollection::get(int i) const {
    TOruRef<IOruObject> entry(getObject(i));
    return entry ? oruQuery<ILabeledSymbolCollection>(entry.get(), ORU_IID_LABELEDSYMBOLCOLLECTION)
                       .take()
                 : nullptr;
}

void LabeledSymbolCollectionCollection::add(ILabeledSymbolCollection* collection) {
    if (!collection)
        return;
    // The kind is read once, on adding; a later setType() on the collection leaves the tallies as
    // they were.
    const int type = collection->getType();
    if (type == ORU_LSC_SIMPLE)
        ++m_simpleCount;
    else if (type == ORU_LSC_VALUEMAP)
        ++m_valueMapCount;
    set(getCount(), collection);
}
