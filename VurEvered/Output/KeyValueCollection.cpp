/*
 * Look-ups scan from index 0, so the earliest of several matching keys wins, and what they return
 * carries a reference the caller must release.
 */
#include "KeyValueCollection.h"

KeyValue* KeyValueCollection::get(int i) const {
    TOruRef<IOruObject> entry(getObject(i));
    // Every element was added as a KeyValue.
    return entry ? static_cast<KeyValue*>(entry.take()) : nullptr;
}

IOruObject* KeyValueCollection::clone() const {
    KeyValueCollection* copy = new KeyValueCollection();
    if (!copy)
        return nullptr;
    for (int i = 0; i < getCount(); ++i) {
        TOruRef<IOruObject> entry(getObject(i));
        if (entry)
            copy->set(i, entry.get());
    }
    return static_cast<TOruObject<IOruObject, ORU_IID_KEYVALUECOLLECTION>*>(copy);
}

// Setting index getCount() lengthens the list by one. The entry itself becomes the element, not a
// copy, so it must be a reference-counted heap object.
void KeyValueCollection::add(const KeyValue& entry) {
    set(getCount(), const_cast<KeyValue*>(&entry));
}

KeyValue* KeyValueCollection::FindNoCase(const COruUString& key) const {
    for (int i = 0; i < getCount(); ++i) {
        // kv drops its reference after each pass; take() hands it over for the match alone.
        TOruRef<KeyValue> kv(get(i));
        if (kv && kv->getKey().isEqualTo(key))
            return kv.take();
    }
    return nullptr;
}

KeyValue* KeyValueCollection::Find(const COruUString& key) const {
    for (int i = 0; i < getCount(); ++i) {
        TOruRef<KeyValue> kv(get(i));
        if (kv && kv->getKey() == key)
            return kv.take();
    }
    return nullptr;
}
