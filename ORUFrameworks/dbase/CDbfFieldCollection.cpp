/*
 * Answers repeated requests for a field's interface from a list of casts made once by seal, and
 * falls back to a fresh cast when the entry is no longer the same object.
 */
#include "CDbfFieldCollection.h"

#include "IOruField.h"

void CDbfFieldCollection::seal() {
    m_entries.clear();
    const int n = getFieldCount();
    m_entries.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        Entry& e = m_entries[static_cast<std::size_t>(i)];
        // The entry takes over the reference that getObject returns.
        e.object.reset(getObject(i));
        e.field = dynamic_cast<IOruField*>(e.object.get());
    }
}

IOruField* CDbfFieldCollection::getField(int i) const {
    TOruRef<IOruObject> object(getObject(i));
    if (!object)
        return nullptr;
    // An index past the sealed entries, as before seal has run, goes on to the cast.
    if (i >= 0 && static_cast<std::size_t>(i) < m_entries.size()) {
        const Entry& e = m_entries[static_cast<std::size_t>(i)];
        if (e.object.get() == object.get() && e.field) {
            // The reference taken by getObject goes to the caller.
            object.take();
            return e.field;
        }
    }
    IOruField* field = dynamic_cast<IOruField*>(object.get());
    if (field)
        object.take();
    return field;
}
