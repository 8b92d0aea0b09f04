// Raster query constraints: which bands (by number, or all), which pyramid
// level, which interleave and, optionally, which window of tiles a raster
// query reads.
#include "clrasrec_int.h"
#include "zelalloc.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"

namespace {

// Compared byte for byte in ZES_rasconstraint_ok, the closing 0 included. kRkFreedTag differs from
// it, so a record stamped when freed no longer matches.
const char kRkTag[4] = {'F', 't', 'R', 0};
const char kRkFreedTag[4] = {'r', 'T', 'f', 0};

int rkOk(const ZE_RASCONSTRAINT* c) {
    return clrasrec::enter([&] { return ZES_rasconstraint_ok(c); });
}

} // namespace

int ZES_rasconstraint_ok(const ZE_RASCONSTRAINT* c) {
    return c != nullptr && std::memcmp(c->tag, kRkTag, 4) == 0
               ? 0
               : static_cast<int>(ZE_RASCONSTRAINT_NOT_INIT);
}

// Zeroes the bands pointer without freeing it, so this is for a fresh record; a live one goes
// through ZE_rasconstraint_reset_API.
void ZES_initialize_rasconstraint(ZE_RASCONSTRAINT* c) {
    std::memset(c, 0, sizeof *c);
    std::memcpy(c->tag, kRkTag, 4);
    // -1 with a null bands pointer means no band list was given; ZE_rasconstraint_set_bands_API
    // stores counts from 1 up.
    c->band_count = -1;
}

int ZE_rasconstraint_create_API(ZE_RASCONSTRAINT** out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    const int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    auto* c = static_cast<ZE_RASCONSTRAINT*>(ZES_calloc(1, sizeof(ZE_RASCONSTRAINT)));
    if (c == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_initialize_rasconstraint(c);
    *out = c;
    return 0;
}

void ZE_rasconstraint_free_API(ZE_RASCONSTRAINT* c) {
    if (c == nullptr)
        return;
    std::memcpy(c->tag, kRkFreedTag, 4);
    ZES_rasconstraint_free(c);
}

int ZE_rasconstraint_reset_API(ZE_RASCONSTRAINT* c) {
    int rc = ZES_any_connections();
    if (rc == 0 && c == nullptr)
        rc = ZE_INVALID_POINTER;
    if (rc == 0)
        rc = ZES_rasconstraint_ok(c);
    if (rc != 0)
        return rc;
    // The list is released before its pointer is dropped, which is why the defaults are put back
    // field by field here and not through ZES_initialize_rasconstraint. The tag stays, so the
    // record remains usable.
    ZES_free(c->bands);
    c->bands = nullptr;
    c->level = 0;
    c->band_count = -1;
    c->envelope_given = 0;
    c->min_column = c->min_row = c->max_column = c->max_row = 0;
    c->interleave = 0;
    return 0;
}

int ZE_rasconstraint_set_bands_API(ZE_RASCONSTRAINT* c, LONG n, const LONG* numbers) {
    int rc = rkOk(c);
    if (rc != 0)
        return rc;
    if (n <= 0)
        return ZE_INVALID_PARAM_VALUE;
    if (numbers == nullptr)
        return ZE_INVALID_POINTER;
    // The whole list is checked before the record changes. Each number is compared with those
    // before it: {2, 5, 2} fails at i = 2 against j = 0.
    for (LONG i = 0; i < n; ++i) {
        if (numbers[i] < 1)
            return ZE_INVALID_PARAM_VALUE;
        for (LONG j = 0; j < i; ++j)
            if (numbers[j] == numbers[i])
                return ZE_RASTERBAND_SEQUENCE_EXISTS;
    }
    // Copying before the old list is freed leaves the constraint as it was when memory runs out,
    // and lets numbers point into the current c->bands. The caller keeps its own array.
    auto* copy = static_cast<LONG*>(ZES_malloc(static_cast<size_t>(n) * sizeof(LONG)));
    if (copy == nullptr)
        return ZE_OUT_OF_CLMEM;
    std::memcpy(copy, numbers, static_cast<size_t>(n) * sizeof(LONG));
    ZES_free(c->bands);
    c->bands = copy;
    c->band_count = n;
    return 0;
}

int ZE_rasconstraint_set_level_API(ZE_RASCONSTRAINT* c, LONG level) {
    int rc = rkOk(c);
    if (rc == 0 && level < 0)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        c->level = level;
    return rc;
}

int ZE_rasconstraint_set_interleave_API(ZE_RASCONSTRAINT* c, LONG interleave) {
    const int rc = rkOk(c);
    if (rc == 0)
        c->interleave = interleave;
    return rc;
}

int ZE_rasconstraint_set_envelope_API(ZE_RASCONSTRAINT* c, LONG minx, LONG miny, LONG maxx,
                                      LONG maxy) {
    int rc = rkOk(c);
    // Equal minimum and maximum pass, so 3, 3, 3, 3 is a valid window; a refused one leaves the
    // earlier window in force.
    if (rc == 0 && (minx < 0 || miny < 0 || maxx < 0 || maxy < 0 || maxx < minx || maxy < miny))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0) {
        c->min_column = minx;
        c->min_row = miny;
        c->max_column = maxx;
        c->max_row = maxy;
        c->envelope_given = 1;
    }
    return rc;
}
