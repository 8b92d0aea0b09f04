// XDR codecs of the data-access records: shapes (the feature record, its
// points, Z values and measures, current and older forms) and log files.
#include <cstdlib>
#include <cstring>

#include "zeldata.h"
#include "zeldataxdr.h"
#include "zelxdrrec.h"

namespace {

// A text through the stream's coder, in the form the coder was chosen for.
bool xdText(XDR* xdrs, WCHAR* field, int units) {
    const ZES_XDR_TEXT* c = reinterpret_cast<const ZES_XDR_TEXT*>(xdrs->x_public);
    if (c == nullptr)
        return false;
    return c->current ? xdr_STRING(xdrs, field, units) : xdr_STRING_91(xdrs, field, units);
}

bool xdLong(XDR* xdrs, LONG* v) {
    return xdr_int32_t(xdrs, v) != 0;
}
bool xdULong(XDR* xdrs, ULONG* v) {
    return xdr_uint32_t(xdrs, v) != 0;
}
bool xdShort(XDR* xdrs, SHORT* v) {
    return xdr_int16_t(xdrs, v) != 0;
}
bool xdHyper(XDR* xdrs, ZE_INT64* v) {
    return xdr_int64_t(xdrs, v) != 0;
}
// A 64-bit value as its low 32 bits; decoding sign-extends.
bool xdHyperAsLong(XDR* xdrs, ZE_INT64* v) {
    int32_t low = static_cast<int32_t>(*v);
    if (!xdr_int32_t(xdrs, &low))
        return false;
    if (xdrs->x_op == XDR_DECODE)
        *v = low;
    return true;
}
bool xdDouble(XDR* xdrs, LFLOAT* v) {
    return xdr_double(xdrs, v) != 0;
}
bool xdMark(XDR* xdrs, u_int* v) {
    return xdr_u_int(xdrs, v) != 0;
}

// The presence marks of an encoded record come from its arrays.
void xdMarksFrom(ZES_XDR_FEATURE* f) {
    const _ZE_ShapeRecord* s = f->shape;
    f->has_points = s->pts != nullptr && s->numofpts > 0 ? 1 : 0;
    f->has_z = s->z != nullptr ? 1 : 0;
    f->has_m = s->m != nullptr ? 1 : 0;
    f->has_coordref = s->coordref != nullptr ? 1 : 0;
}

// n values of a record's array; a record without the array codes zeros
// (encoding) or drops what it reads (decoding), value by value, so a count
// never sizes an allocation.
bool xdValues(XDR* xdrs, ZE_INT64* values, LONG n, bool wide) {
    if (n < 0)
        return false;
    for (LONG i = 0; i < n; ++i) {
        ZE_INT64 scratch = 0;
        ZE_INT64* v = values != nullptr ? &values[i] : &scratch;
        if (!(wide ? xdHyper(xdrs, v) : xdHyperAsLong(xdrs, v)))
            return false;
    }
    return true;
}

bool xdPoints(XDR* xdrs, _ZE_ShapeRecord* s, bool wide) {
    if (s == nullptr || s->numofpts < 0)
        return false;
    if (s->numofpts > 0 && (s->pts == nullptr || s->pts_capacity < s->numofpts))
        return false;
    for (LONG i = 0; i < s->numofpts; ++i)
        if (!(wide ? xdr_POINT_90(xdrs, &s->pts[2 * i]) : xdr_POINT_83(xdrs, &s->pts[2 * i])))
            return false;
    return true;
}

bool xdLogfile(XDR* xdrs, _ZE_LogFile* l, bool current) {
    if (l == nullptr)
        return false;
    if (!xdText(xdrs, l->logfile_name, ZE_LOGFILE_NAME_UNITS) ||
        !xdText(xdrs, l->table_name, ZE_LOGFILE_NAME_UNITS) ||
        !xdText(xdrs, l->spatial_column, ZE_LOGFILE_COLUMN_UNITS) ||
        !xdLong(xdrs, &l->logfile_id) || !xdLong(xdrs, &l->logfile_data_id) ||
        !xdLong(xdrs, &l->flags) || !xdULong(xdrs, &l->session_tag) ||
        !xdLong(xdrs, &l->layer_id) || !xdLong(xdrs, &l->registration_id))
        return false;
    return current ? xdr_REGISTRATION(xdrs, &l->registration) != 0
                   : xdr_REGISTRATION_91(xdrs, &l->registration) != 0;
}

} // namespace

namespace {
// A feature's header: the current form carries the ranges as hypers and ends
// with the flag word; the 8.3 form carries its envelope and ranges as 32-bit
// values and has no flag word.
bool_t xdFeatureStruct(XDR* xdrs, ZES_XDR_FEATURE* f, bool older) {
    if (f == nullptr || f->shape == nullptr)
        return false;
    _ZE_ShapeRecord* s = f->shape;
    if (xdrs->x_op == XDR_ENCODE)
        xdMarksFrom(f);
    LONG unused4 = 0;
    LONG n = s->numofpts;
    ZE_INT64 tail[4] = {s->zrange[0], s->zrange[1], s->mrange[0], s->mrange[1]};
    bool ok = xdLong(xdrs, &unused4) && xdULong(xdrs, &s->fid) && xdLong(xdrs, &n) &&
              xdShort(xdrs, &s->entity) &&
              (older ? xdr_ENVELOPE_83(xdrs, s->envelope) : xdr_ENVELOPE(xdrs, s->envelope));
    for (int i = 0; i < 4 && ok; ++i)
        ok = older ? xdHyperAsLong(xdrs, &tail[i]) : xdHyper(xdrs, &tail[i]);
    LFLOAT area = s->area, length = s->length;
    if (xdrs->x_op == XDR_ENCODE)
        ZES_length_and_area_of(s, &length, &area);
    ok = ok && xdDouble(xdrs, &area) && xdDouble(xdrs, &length) && xdMark(xdrs, &f->has_points) &&
         xdMark(xdrs, &f->has_z) && xdMark(xdrs, &f->has_m) && xdMark(xdrs, &f->has_coordref);
    if (xdrs->x_op == XDR_DECODE) {
        s->area = area;
        s->length = length;
    }
    if (ok && !older) {
        SHORT flags = static_cast<SHORT>(s->flag_word);
        ok = xdShort(xdrs, &flags);
        s->flag_word = static_cast<uint16_t>(flags);
    }
    if (ok && xdrs->x_op == XDR_DECODE) {
        if (n < 0)
            return false;
        s->numofpts = n;
        s->zrange[0] = tail[0];
        s->zrange[1] = tail[1];
        s->mrange[0] = tail[2];
        s->mrange[1] = tail[3];
    }
    return ok;
}
} // namespace

bool_t xdr_FEATURE_STRUCT(XDR* xdrs, ZES_XDR_FEATURE* f) {
    return xdFeatureStruct(xdrs, f, false);
}
bool_t xdr_FEATURE_STRUCT_83(XDR* xdrs, ZES_XDR_FEATURE* f) {
    return xdFeatureStruct(xdrs, f, true);
}

bool_t xdr_FEATURE_XYPTS(XDR* xdrs, _ZE_ShapeRecord* s) {
    return xdPoints(xdrs, s, true);
}
bool_t xdr_FEATURE_XYPTS_83(XDR* xdrs, _ZE_ShapeRecord* s) {
    return xdPoints(xdrs, s, false);
}
bool_t xdr_FEATURE_ZPTS(XDR* xdrs, _ZE_ShapeRecord* s) {
    return s != nullptr && xdValues(xdrs, s->z, s->numofpts, true);
}
bool_t xdr_FEATURE_MVALS(XDR* xdrs, _ZE_ShapeRecord* s) {
    return s != nullptr && xdValues(xdrs, s->m, s->numofpts, true);
}
bool_t xdr_FEATURE_ZPTS_83(XDR* xdrs, _ZE_ShapeRecord* s) {
    return s != nullptr && xdValues(xdrs, s->z, s->numofpts, false);
}
bool_t xdr_FEATURE_MVALS_83(XDR* xdrs, _ZE_ShapeRecord* s) {
    return s != nullptr && xdValues(xdrs, s->m, s->numofpts, false);
}

bool_t xdr_LOGFILE(XDR* xdrs, _ZE_LogFile* l) {
    return xdLogfile(xdrs, l, true);
}
bool_t xdr_LOGFILE_91(XDR* xdrs, _ZE_LogFile* l) {
    return xdLogfile(xdrs, l, false);
}
