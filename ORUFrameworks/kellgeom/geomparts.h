#pragma once

// Work shared by the geometries made of parts (the paths of a polyline, the
// rings of a polygon), written once for either kind of part collection.

#include "COruEnvelopeMixin.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"
#include "OruObjectImpl.h"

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
        if (TOruRef<IOruEnvelope> e{part.getEnvelope()})
            target.addEnvelope(*e.get());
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
    TOruRef<Geometry> geometry = oruQuery<Geometry>(other, iid);
    if (!geometry)
        return 0;
    TOruRef<OtherParts> parts(((*geometry.get()).*getParts)());
    geometry.reset();
    if (!parts)
        return 0;
    if (!own)
        own = new OwnParts(0UL);
    return own ? own->appendCopies(parts.get()) : 0;
}
