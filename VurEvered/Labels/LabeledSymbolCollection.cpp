/*
 * Copies, reads and extends a list of legend entries kept by the collection mixin, with counted
 * references managed through TOruRef.
 */
#include "LabeledSymbolCollection.h"

IOruObject* LabeledSymbolCollection::clone() const {
    LabeledSymbolCollection* copy = new LabeledSymbolCollection();
    if (!copy)
        return nullptr;
    for (int i = 0; i < getCount(); ++i) {
        // An entry keeps its index in the copy; a null one is skipped.
        TOruRef<IOruObject> entry(getObject(i));
        if (entry)
            copy->set(i, entry.get());
    }
    copy->m_type = m_type;
    return static_cast<ILabeledSymbolCollection*>(copy);
}

ILabeledSymbol* LabeledSymbolCollection::get(int i) const {
    TOruRef<IOruObject> entry(getObject(i));
    return entry ? oruQuery<ILabeledSymbol>(entry.get(), ORU_IID_LABELEDSYMBOL).take() : nullptr;
}

void LabeledSymbolCollection::add(ILabeledSymbol* symbol) {
    if (symbol)
        set(getCount(), symbol);
}
