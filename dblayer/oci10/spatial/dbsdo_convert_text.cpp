// SDO_GEOMETRY records as text for diagnostics (dbsdo_convert.h).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "dbsdo_convert.h"

// Renders an SDO_GEOMETRY record as readable text. sdoGEOMETRY_AsText writes a header, one line
// per element and one group per vertex into a single bounded buffer, naming codes through
// ETYPE_AsText and GTYPE_AsText, which return static strings the caller must not free. Its two
// lambdas share the fill position and a cut flag: put appends, check ends the text early near the
// limit, and after that put does nothing.
const char* ETYPE_AsText(int32_t etype) {
    switch (etype) {
    case SDO_ETYPE_POINT:
        return "sdoPOINT";
    case SDO_ETYPE_LINESTRING:
        return "sdoLINESTRING";
    case SDO_ETYPE_POLYGON:
        return "sdoPOLYGON";
    case SDO_ETYPE_COMPOUND_LINESTRING:
        return "sdoCOMPOUND_LINESTRING";
    case SDO_ETYPE_COMPOUND_POLYGON:
        return "sdoCOMPOUND_POLYGON";
    case SDO_ETYPE_POLYGON_EXTERIOR:
        return "sdoPOLYGON_EXTERIOR";
    case SDO_ETYPE_POLYGON_INTERIOR:
        return "sdoPOLYGON_INTERIOR";
    case SDO_ETYPE_COMPOUND_POLYGON_EXTERIOR:
        return "sdoCOMPOUND_POLYGON_EXTERIOR";
    case SDO_ETYPE_COMPOUND_POLYGON_INTERIOR:
        return "sdoCOMPOUND_POLYGON_INTERIOR";
    default:
        return "unrecognized etype";
    }
}

const char* GTYPE_AsText(uint32_t gtype) {
    static const char* const kKinds[] = {"POINT",       "LINESTRING", "POLYGON",
                                         "COLLECTION",  "MULTIPOINT", "MULTILINESTRING",
                                         "MULTIPOLYGON"};
    // One row per form: its gtype base, its suffix, and whether it names
    // collections.
    struct Form {
        uint32_t base;
        const char* suffix;
        bool collections;
    };
    static const Form kForms[] = {{2000, "_2D", true},          {3000, "_3D", true},
                                  {3300, "_3D_dltt", true},     {4000, "_4D", false},
                                  {4300, "_4D_dltt_3M", false}, {4400, "_4D_dltt_4M", false}};
    // Every name, made once.
    static char names[6][7][40];
    // The static initializer runs once, on the first call, and C++ makes other threads wait for
    // it, so the table is complete before it is read.
    static const bool made = [] {
        for (int f = 0; f < 6; ++f)
            for (int k = 0; k < 7; ++k)
                std::snprintf(names[f][k], sizeof names[f][k], "sdo%s%s", kKinds[k],
                              kForms[f].suffix);
        return true;
    }();
    (void)made;
    for (int f = 0; f < 6; ++f) {
        // 3302 gives 1302 and 302 for the first two forms, then 2 for base 3300:
        // sdoLINESTRING_3D_dltt. The test gtype > base rules out both a wrapped subtraction and
        // kind 0, which would index before the row.
        const uint32_t kind = gtype - kForms[f].base;
        if (gtype > kForms[f].base && kind <= 7 && (kind != 4 || kForms[f].collections))
            return names[f][kind - 1];
    }
    return "unrecognized gtype";
}

std::unique_ptr<char[]> sdoGEOMETRY_AsText(const sdoGEOMETRY* geometry) {
    if (!geometry)
        return nullptr;
    const sdoGEOMETRY& g = *geometry;
    // Loops use the smaller of stated count and array size, never below 0, while the header line
    // prints the counts as the record states them.
    const int32_t elements =
        std::max<int32_t>(0, std::min<int32_t>(g.cElements, int32_t(g.elements.size())));
    const int32_t ordinates =
        std::max<int32_t>(0, std::min<int32_t>(g.cOrdinates, int32_t(g.ordinates.size())));
    // An estimate, not a guarantee: long etype names exceed 25 bytes a line, and %f can print
    // hundreds of digits for a huge value. put and check keep the text within it.
    const size_t cap = size_t(elements) * 25 + size_t(ordinates) * 80 + 100;
    std::unique_ptr<char[]> text(new (std::nothrow) char[cap]);
    if (!text)
        return nullptr;
    size_t used = 0;
    bool cut = false;
    const auto put = [&](const char* fmt, auto... args) {
        if (cut)
            return;
        const int n = std::snprintf(text.get() + used, cap - used, fmt, args...);
        // snprintf returns the length it wanted, not what it stored, so the position is held at
        // the terminator.
        if (n > 0)
            used = std::min(cap - 1, used + size_t(n));
    };
    // After an element line or a value: past the bound less 100 bytes, the
    // text ends with "...".
    const auto check = [&] {
        if (!cut && used > cap - 100) {
            // Leaves room for three dots and the terminator.
            used = std::min(used, cap - 4);
            std::memcpy(text.get() + used, "...", 4);
            used += 3;
            cut = true;
        }
    };
    put("GTYPE: %s, cElements: %d, cOrdinates: %d\nELEMENTS (offset, etype, interpretation):\n",
        GTYPE_AsText(g.gtype), g.cElements, g.cOrdinates);
    for (int32_t i = 0; i < elements && !cut; ++i) {
        const sdoTRIPLET& e = g.elements[size_t(i)];
        put("\t(%d, %s, %d)\n", e.offset, ETYPE_AsText(e.etype), e.interpretation);
        check();
    }
    put("%s", "ORDINATES\n");
    // At least 1, so a gtype below 1000 does not cause a modulo by zero.
    const int dims = std::max(1, static_cast<int>(g.gtype / 1000));
    for (int32_t i = 0; i < ordinates && !cut; ++i) {
        // The number is the 1-based position of the vertex's first ordinate, directly comparable
        // with the element offsets above: 1, 4, 7 in 3D.
        if (i % dims == 0)
            put("%d: (", i + 1);
        put("%f", g.ordinates[size_t(i)]);
        // The last ordinate closes the bracket even when its vertex is incomplete.
        put("%s", i % dims == dims - 1 || i + 1 == ordinates ? ")\n" : ", ");
        check();
    }
    return text;
}
