/*
 * Puts a typed face on the mixin's untyped object list: add casts away const because the list
 * takes plain object pointers, and get asks the stored object for its graphic interface, giving
 * null when it does not answer.
 */
#include "GraphicObjectCollection.h"

#include "GraphicObject.h"

IOruObject* GraphicObjectCollection::clone() const {
    GraphicObjectCollection* copy = new GraphicObjectCollection();
    if (!copy)
        return nullptr;
    for (int i = 0; i < getCount(); ++i) {
        TOruRef<IOruObject> object(getObject(i));
        if (object)
            copy->COruObjectCollectionMixin::add(object.get());
    }
    return copy;
}

IOruGraphicObject* GraphicObjectCollection::get(int i) const {
    TOruRef<IOruObject> object(getObject(i));
    return oruQuery<IOruGraphicObject>(object.get(), ORU_IID_GRAPHICOBJECT).take();
}

void GraphicObjectCollection::add(const IOruGraphicObject& object) {
    COruObjectCollectionMixin::add(const_cast<IOruGraphicObject*>(&object));
}
