#pragma once

// Small helpers of the container elements: creating and reading a child
// object and writing a list of element objects.

#include <cassert>
#include <type_traits>
#include <utility>

#include "VxlForward.h"

#include "COruObjectList.h"
#include "IVxlObject.h"
#include "OruObjectImpl.h"
#include "VxlStatus.h"

// Where the object read from a child element goes.
enum class VxlPlace {
    FIRST,  // into a slot that keeps the first child of a kind: with one held
            // already, the element is left unread (status 1)
    LAST,   // into a slot whose object a later child replaces (and releases)
    APPEND, // appended to a list, which takes a reference of its own
};

// What becomes of an object whose read fails.
enum class VxlFailed {
    KEEP, // it stays where it was put; its owner releases it with the rest
    DROP, // it is released: the slot is emptied, a list does not get it
};

// The one way a parent creates a child object and reads it: a new
// T(args...) reads `element`; `place` and `failed` say where the object goes
// and whether it stays there when its read fails. Answers the read's status.
//
//   status = vxlCreateAndRead<CVxlBufferImpl>(m_pBuffer, VxlPlace::FIRST, VxlFailed::KEEP,
//                                             child, context());
//
// T may be left out when it is the slot's own class.
template <class T = void, class Slot, class... Args>
int vxlCreateAndRead(Slot*& slot, VxlPlace place, VxlFailed failed, xercesc::DOMElement* element,
                     Args&&... args) {
    using Made = std::conditional_t<std::is_void_v<T>, Slot, T>;
    if (place == VxlPlace::FIRST && slot)
        return VXL_SUCCESS;
    Made* object = new Made(std::forward<Args>(args)...);
    if (!object)
        return VXL_FAILURE; // it could not be made: the slot stays as it was
    oruRelease(slot);
    slot = object;
    const int status = object->read(element);
    if (status != VXL_SUCCESS && failed == VxlFailed::DROP)
        oruRelease(slot);
    return status;
}

// The same into a list (`place` is VxlPlace::APPEND): with VxlFailed::DROP
// only an object that reads is appended.
template <class T, class... Args>
int vxlCreateAndRead(COruObjectList* list, VxlPlace place, VxlFailed failed,
                     xercesc::DOMElement* element, Args&&... args) {
    assert(place == VxlPlace::APPEND);
    (void)place;
    TOruRef<T> object(new T(std::forward<Args>(args)...));
    if (!list || !object)
        return VXL_FAILURE; // the list or the object could not be made
    const int status = object->read(element);
    if (status == VXL_SUCCESS || failed == VxlFailed::KEEP)
        list->add(static_cast<IVxlObject*>(object.get()));
    return status;
}

// Calls `visit(T*)` for every object of `list` (null: none) in list order,
// each held while it is visited. The list holds element objects of T.
template <class T, class Visit> void vxlForEach(COruObjectList* list, Visit visit) {
    for (COruPosition* pos = list ? list->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> object(list->getNext(pos));
        if (object)
            visit(static_cast<T*>(object.get()));
    }
}

// Appends the text of every element object of `list` in list order.
inline void vxlWriteObjects(COruObjectList* list, COruUString& out, CFormatter* formatter) {
    vxlForEach<IVxlObject>(list, [&](IVxlObject* o) { o->toString(out, formatter); });
}
