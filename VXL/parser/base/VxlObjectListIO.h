#pragma once

// Small helpers of the container elements: reading the first child of a
// kind or a child into a list, handing out a child with a reference and
// writing a list of element objects.

#include <xercesc/dom/DOMElement.hpp>

#include "COruObjectList.h"
#include "IVxlObject.h"
#include "OruObjectImpl.h"
#include "VxlStatus.h"

// Reads `element` into a new T(args...) unless `slot` holds one already:
// only the first child of a kind counts, later ones are passed over with 1.
// Answers the read's status; the object stays in `slot` either way.
template <class T, class... Args>
int vxlReadFirst(T*& slot, xercesc::DOMElement* element, Args&&... args) {
    if (slot)
        return VXL_SUCCESS;
    slot = new T(args...);
    return slot->read(element);
}

// Reads `element` into `object` and appends it to `list` (which takes a
// reference of its own) when the read succeeds; the caller's reference is
// given up either way. Answers the read's status.
template <class T> int vxlReadInto(COruObjectList* list, T* object, xercesc::DOMElement* element) {
    int status = object->read(element);
    if (status == VXL_SUCCESS)
        list->add(object);
    object->release();
    return status;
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
