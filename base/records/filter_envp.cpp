// The search envelope of a stream's spatial filters: the one rectangle the
// server searches its spatial index in, or the verdict that no row can
// satisfy the filters.
#include <cstdint>
#include <string>

#include "sgshapeops.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zelshape.h"

namespace {

const ZE_INT64 kMax = INT64_MAX;

void feEmpty(ZE_INT64* e) {
    e[0] = e[1] = kMax;
    e[2] = e[3] = 0;
}

bool feValid(const ZE_INT64* e) {
    return e[2] >= e[0] && e[3] >= e[1];
}

bool feNil(const ZE_FILTER& f) {
    return f.filter_type == ZE_SHAPE_FILTER && f.shape != nullptr && (f.shape->entity & 0xff) == 0;
}

// A filter that bounds the search: a shape filter with its shape.
bool feBounds(const ZE_FILTER& f) {
    return f.filter_type == ZE_SHAPE_FILTER && f.shape != nullptr;
}

// Whether a relation text (method 16) can hold for shapes that do not meet:
// some matrix whose interior and boundary cells (II, IB, BI, BB) are all
// empty satisfies it. The pattern is asked through the library, by its
// compiled code or, without one, by its text; the remaining five cells are
// walked through every dimension. A text the library cannot read is taken
// as one that may hold apart, so that its rows are still all tested.
bool feHoldsApart(const ZE_FILTER& f) {
    std::string text;
    const char* code = f.cbm_object_code;
    if (code == nullptr) {
        if (f.cbm_source == nullptr)
            return true;
        for (const WCHAR* p = f.cbm_source; *p != 0; ++p) {
            if (*p >= 128 || text.size() > 1024)
                return true;
            text.push_back(static_cast<char>(*p));
        }
        code = text.c_str();
    }
    static const int kFree[5] = {2, 5, 6, 7, 8};
    int32_t matrix[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    for (int walk = 0; walk < 4 * 4 * 4 * 4 * 4; ++walk) {
        int rest = walk;
        for (int cell : kFree) {
            matrix[cell] = rest % 4 - 1;
            rest /= 4;
        }
        const int rc = SgEvaluateRelation(0, 0, 0, matrix, code);
        if (rc != 0)
            return true; // it holds, or the text cannot be read
    }
    return false;
}

// A true filter whose rows all lie in its envelope: every method but a
// relation text that may hold for shapes apart.
bool feBoundedByEnvelope(const ZE_FILTER& f) {
    return f.method != SM_CBM || !feHoldsApart(f);
}

bool feAnding(LONG method) {
    return method == SM_SC || method == SM_SC_NO_ET || method == SM_IDENTICAL;
}

// The intersection of the envelope and the filter's shape envelope.
void feJoin(ZE_INT64* e, const ZE_FILTER& f) {
    const ZE_INT64* s = f.shape->envelope;
    if (s[0] > e[0])
        e[0] = s[0];
    if (s[1] > e[1])
        e[1] = s[1];
    if (s[2] < e[2])
        e[2] = s[2];
    if (s[3] < e[3])
        e[3] = s[3];
}

// Whether the candidate touches fewer grid cells (or, without a grid, has a
// smaller width plus height) than the current envelope; ties keep the
// current one.
bool feSmaller(const ZE_INT64* current, const ZE_INT64* candidate, ZE_INT64 grid) {
    if (!feValid(current))
        return true;
    if (grid <= 0) {
        const ZE_INT64 a = (current[2] - current[0]) + (current[3] - current[1]);
        const ZE_INT64 b = (candidate[2] - candidate[0]) + (candidate[3] - candidate[1]);
        return b < a;
    }
    auto cells = [grid](const ZE_INT64* e) {
        return (e[2] / grid - e[0] / grid + 1) * (e[3] / grid - e[1] / grid + 1);
    };
    return cells(candidate) < cells(current);
}

} // namespace

int ZES_filter_bounded_by_envelope(const ZE_FILTER* filter) {
    return filter != nullptr && feBoundedByEnvelope(*filter) ? 1 : 0;
}

int ZES_analyze_filters(LONG num_filters, const ZE_FILTER* filters, ZE_INT64 grid_size,
                        LONG* no_rows, ZE_INT64* envelope) {
    if (no_rows == nullptr || envelope == nullptr || (num_filters > 0 && filters == nullptr))
        return ZE_INVALID_POINTER;
    for (LONG i = 0; i < num_filters; ++i)
        if (filters[i].truth && feNil(filters[i])) {
            *no_rows = 1;
            return 0;
        }
    feEmpty(envelope);
    *no_rows = 0;
    if (num_filters <= 0)
        return 0;
    bool any_true = false, anded = false;
    for (LONG i = 0; i < num_filters && !anded; ++i) {
        any_true = any_true || filters[i].truth;
        anded = filters[i].truth && feAnding(filters[i].method);
    }
    if (anded) {
        // Stored values below the false origin are negative: the anded
        // filters' envelopes bound the search, not the origin (one of
        // them, bounded by its envelope, is joined whatever the others).
        envelope[0] = envelope[1] = -kMax;
        envelope[2] = envelope[3] = kMax;
        for (LONG i = 0; i < num_filters; ++i) {
            if (!filters[i].truth)
                continue;
            if (!feBounds(filters[i])) {
                feEmpty(envelope);
                return ZE_INVALID_FILTER_TYPE;
            }
            if (feBoundedByEnvelope(filters[i]))
                feJoin(envelope, filters[i]);
        }
        if (!feValid(envelope))
            *no_rows = 1;
        return 0;
    }
    if (!any_true)
        return ZE_INVALID_SPATIAL_FILTERS;
    // The smallest true filter that bounds its rows; when every true filter
    // may hold outside its envelope, the whole layer is searched.
    int rc = 0;
    bool bounded = false, unbounded = false;
    for (LONG i = 0; i < num_filters; ++i) {
        if (!filters[i].truth)
            continue;
        if (!feBounds(filters[i])) {
            feEmpty(envelope);
            rc = ZE_INVALID_FILTER_TYPE;
            continue;
        }
        if (!feBoundedByEnvelope(filters[i])) {
            unbounded = true;
            continue;
        }
        bounded = true;
        if (feSmaller(envelope, filters[i].shape->envelope, grid_size))
            for (int k = 0; k < 4; ++k)
                envelope[k] = filters[i].shape->envelope[k];
    }
    if (rc == 0 && unbounded && !bounded)
        ZES_whole_layer_envelope(envelope);
    return rc;
}
