#pragma once

// Small helpers of the container elements: handing out a child with a
// reference and writing a list of element objects.

#include "COruObjectList.h"
#include "IVxlObject.h"

// `object` with a reference added for the caller (null stays null).
template <class T> T* vxlWithRef(T* object) {
    if (object)
        object->addRef();
    return object;
}

// Appends the text of every element object of `list` in list order.
inline void vxlWriteObjects(COruObjectList* list, COruUString& out, CFormatter* formatter) {
    if (!list)
        return;
    for (COruPosition* pos = list->getHeadPosition(); pos;) {
        IOruObject* o = list->getNext(pos);
        static_cast<IVxlObject*>(o)->toString(out, formatter);
        o->release();
    }
}
