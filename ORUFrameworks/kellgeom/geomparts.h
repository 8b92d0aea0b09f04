#pragma once

// Work shared by the geometries made of parts (the paths of a polyline, the
// rings of a polygon), written once for either kind of part collection.

#include "COruEnvelopeMixin.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"

// Calls f(part) for every part of `parts` (may be null) that is there.
template <class Parts, class F> void forEachPart(Parts* parts, F f) {
    if (!parts)
        return;
    for (long i = 0; i < parts->count(); ++i)
        if (auto* part = parts->at(i))
            f(*part);
}

// Adds the envelope of every part of `parts` (may be null) to `target`.
template <class Parts> void addPartEnvelopes(Parts* parts, COruEnvelopeMixin& target) {
    forEachPart(parts, [&target](auto& part) {
        if (IOruEnvelope* e = part.getEnvelope()) {
            target.addEnvelope(*e);
            e->release();
        }
    });
}

// Appends copies of the parts of `other`, which must answer `iid` with a
// Geometry, to `own` (made empty first when null). 1, or 0 when nothing was
// appended.
template <class Geometry, class OtherParts, class OwnParts>
int appendPartsOf(IOruFeatureGeometry* other, long iid, OtherParts* (Geometry::*getParts)(),
                  OwnParts*& own) {
    if (!other)
        return 0;
    Geometry* geometry = static_cast<Geometry*>(other->queryInterface(iid));
    if (!geometry)
        return 0;
    OtherParts* parts = (geometry->*getParts)();
    geometry->release();
    if (!parts)
        return 0;
    if (!own)
        own = new OwnParts(0UL);
    const int rc = own ? own->appendCopies(parts) : 0;
    parts->release();
    return rc;
}
