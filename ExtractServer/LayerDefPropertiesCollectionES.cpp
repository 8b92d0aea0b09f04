/*
 * Finds layer definitions by scanning from the front, so the first match wins and order matters
 * when entries repeat. The entry found leaves its TOruRef through take, which hands its reference
 * to the caller. Clones share the entries themselves, so a change to one shows in both
 * collections.
 */
#include "LayerDefPropertiesCollectionES.h"

#include "COruUString.h"
#include "LayerDefPropertiesES.h"

IOruObject* LayerDefPropertiesCollectionES::clone() const {
    LayerDefPropertiesCollectionES* copy = new LayerDefPropertiesCollectionES();
    if (!copy)
        return nullptr;
    copy->m_noDefault = m_noDefault;
    for (int i = 0; i < getCount(); ++i) {
        TOruRef<IOruObject> entry(getObject(i));
        if (entry)
            copy->set(i, entry.get());
    }
    return copy;
}

LayerDefPropertiesES* LayerDefPropertiesCollectionES::get(int index) const {
    return getObjectAs<LayerDefPropertiesES>(index);
}

void LayerDefPropertiesCollectionES::add(LayerDefPropertiesES& definition) {
    COruObjectCollectionMixin::add(&definition);
}

LayerDefPropertiesES* LayerDefPropertiesCollectionES::FindName(const COruUString& name) const {
    for (int i = 0; i < getCount(); ++i) {
        TOruRef<LayerDefPropertiesES> d(get(i));
        // The emptiness test keeps an unnamed entry from matching an empty search text.
        if (d && !d->getName().isEmpty() && d->getName().isEqualTo(name))
            return d.take();
    }
    return nullptr;
}

LayerDefPropertiesES* LayerDefPropertiesCollectionES::FindId(const COruUString& id) const {
    for (int i = 0; i < getCount(); ++i) {
        TOruRef<LayerDefPropertiesES> d(get(i));
        if (d && !d->getId().isEmpty() && d->getId().isEqualTo(id))
            return d.take();
    }
    return nullptr;
}

LayerDefPropertiesES* LayerDefPropertiesCollectionES::FindLayer(const COruUString& name,
                                                                const COruUString& id) const {
    for (int i = 0; i < getCount(); ++i) {
        TOruRef<LayerDefPropertiesES> d(get(i));
        if (!d)
            continue;
        // Id and name are tested on the same entry before moving on, so an earlier entry that
        // matches by name beats a later one that matches by id.
        if ((!id.isEmpty() && id.isEqualTo(d->getId())) ||
            (!name.isEmpty() && name.isEqualTo(d->getName())))
            return d.take();
    }
    return nullptr;
}
