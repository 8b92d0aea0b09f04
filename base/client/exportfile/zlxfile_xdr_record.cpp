// The data records of export files: null indicators, the values of the
// present columns by type, the shape value with its compressed feature and
// annotation, and the raster value after the last column.
#include <algorithm>
#include <cstring>

#include "xdr_chanl.h"
#include "zelalloc.h"
#include "zellayer.h"
#include "zelrow.h"
#include "zelshape.h"
#include "zelwstr.h"
#include "zlxcodec.h"
#include "zlxcodes.h"
#include "zlxinfo.h"

namespace {

// Folds a missing volume and a missing stream into one null, so the callers need a single test.
XDRBUF* zrStream(ZLXVOLINFO* v) {
    return v != nullptr ? v->stream : nullptr;
}

const WCHAR kNoText[1] = {0};

// The annotation text of a shape: TEXT(255).
int zrAnnoText(ZLXVOLINFO* v, ZE_SHAPE s, bool encode) {
    // A shape without an annotation record still writes a text, because from release 810 on the
    // reader takes one whenever the compressed buffer has its annotation bit set.
    if (encode)
        return ZLXVOL_xdr_write_STRING(v, s->anno != nullptr ? s->anno->text : kNoText,
                                       ZE_ANNO_TEXT_LEN - 1);
    // The text of a shape with no annotation record is read and dropped. Skipping the read would
    // leave the stream in the middle of the record.
    WCHAR scratch[ZE_ANNO_TEXT_LEN];
    WCHAR* into = s->anno != nullptr ? s->anno->text : scratch;
    return ZLXVOL_xdr_read_STRING(v, into, ZE_ANNO_TEXT_LEN - 1);
}

// Bit 4 of byte 5 marks annotation in the compressed buffer. The size is tested first so that the
// byte is there to read.
bool zrBufferHasAnno(const _ZE_ShapeRecord* s) {
    return ZES_get_compressed_buffer_size(s) >= 8 && (s->comp[5] & 4) != 0;
}

FILE* zrMessages(ZE_ZLXINFO* o) {
    return o->messages != nullptr ? o->messages : stderr;
}

// The units of a national text without its trailing blanks.
int zrTrimmedUnits(const WCHAR* text, int max) {
    // Cuts to max before trimming, so blanks laid bare by the cut go too: "AB  " with max 3 is cut
    // to 3 units and trimmed to 2. The text itself is not changed, and a null text has 0 units.
    int n = text != nullptr ? static_cast<int>(ZES_wstrlen(text)) : 0;
    if (n > max)
        n = max;
    while (n > 0 && text[n - 1] == 0x20)
        --n;
    return n;
}

// The values coded by one routine both ways, the stream's direction deciding:
// the numbers, the date and the identifier. False for the other types.
bool zrSameBothWays(ZLXVOLINFO* v, LONG type, void* p, int* rc) {
    XDRBUF* b = v->stream;
    bool ok = false;
    switch (type) {
    case ZE_INT16_TYPE:
        ok = XDRBUF_short(b, static_cast<SHORT*>(p)) != 0;
        break;
    case ZE_INT32_TYPE:
        ok = XDRBUF_long(b, static_cast<LONG*>(p)) != 0;
        break;
    case ZE_FLOAT32_TYPE:
        ok = XDRBUF_float(b, static_cast<FLOAT*>(p)) != 0;
        break;
    case ZE_FLOAT64_TYPE:
        ok = XDRBUF_double(b, static_cast<LFLOAT*>(p)) != 0;
        break;
    case ZE_DATE_TYPE:
        // Dates are refused for releases up to 301, before the stream is touched.
        ok = v->version.release > 301 && ZLXVOL_xdr_DATE(v, static_cast<struct tm*>(p)) != 0;
        break;
    case ZE_INT64_TYPE:
        ok = XDRBUF_int64(b, static_cast<ZE_INT64*>(p)) != 0;
        break;
    case ZE_UUID_TYPE:
        ok = ZLXVOL_xdr_UUID(v, static_cast<WCHAR*>(p)) != 0;
        break;
    // *rc is left as it was and nothing is coded, so the caller can go on to its own switch for
    // the type.
    default:
        return false;
    }
    *rc = ok ? 0 : ZLX_E_FAILURE;
    return true;
}

} // namespace

// Writes feature id, point count, entity, size, compressed bytes and, where due, the annotation
// text. Returns 1 or 0. The shape passed in is not altered: the compressing is done on a copy.
int ZLXVOL_xdr_write_FEATURE(ZLXVOLINFO* v, _ZE_ShapeRecord* s) {
    XDRBUF* b = zrStream(v);
    if (b == nullptr || s == nullptr || XDRBUF_is_encode(b) == 0)
        return 0;
    // A shape without its compressed form is written from a compressed copy
    // (compressing works in place on the points).
    ZE_SHAPE copy = nullptr;
    const _ZE_ShapeRecord* from = s;
    if (ZES_get_compressed_buffer_size(s) == 0) {
        if (ZES_shape_create(nullptr, &copy) != 0)
            return 0;
        // All optional parts are asked for, so elevations, measures, annotation and CAD data are
        // not left out of the compressed form.
        LONG all = ZE_EFLAG_3D | ZE_EFLAG_MEASURES | ZE_EFLAG_ANNOTATION | ZE_EFLAG_CAD;
        if (ZES_shape_copy(s, copy) != 0 || ZES_feature_compress(copy, all) != 0) {
            ZES_shape_free(copy);
            return 0;
        }
        from = copy;
    }
    // These values come from the shape that was really compressed, so the counts match the bytes
    // that follow. They are locals because the XDR routines take writable pointers.
    LONG fid = static_cast<LONG>(from->fid);
    LONG points = from->numofpts;
    SHORT entity = from->entity;
    LONG size = ZES_get_compressed_buffer_size(from);
    bool ok = XDRBUF_long(b, &fid) && XDRBUF_long(b, &points) && XDRBUF_short(b, &entity) &&
              XDRBUF_long(b, &size) &&
              (size == 0 || XDRBUF_opaque(b, reinterpret_cast<char*>(from->comp), size));
    if (ok) {
        bool anno = zrBufferHasAnno(from);
        // Below release 810 a flag of its own says whether a text follows, and it is written even
        // when 0. Later files leave it out, since the bit in the compressed buffer says the same.
        // The text is taken from s, not from the copy.
        if (v->version.release < 810) {
            LONG flag = anno && s->anno != nullptr ? 1 : 0;
            ok = XDRBUF_long(b, &flag) && (flag == 0 || zrAnnoText(v, s, true) == 0);
        } else if (anno) {
            ok = zrAnnoText(v, s, true) == 0;
        }
    }
    // Reached after a failed write as well, so the copy is freed on both outcomes.
    if (copy != nullptr)
        ZES_shape_free(copy);
    return ok ? 1 : 0;
}

// Reads what ZLXVOL_xdr_write_FEATURE wrote and rebuilds the geometry. The sizes are checked
// before the shape is changed, but a failure after that leaves the shape partly filled, so a
// caller must not use it when 0 is returned.
int ZLXVOL_xdr_read_FEATURE(ZLXVOLINFO* v, _ZE_ShapeRecord* s) {
    XDRBUF* b = zrStream(v);
    if (b == nullptr || s == nullptr || XDRBUF_is_decode(b) == 0)
        return 0;
    // Files of major version 3 with a minor version other than 0 are refused before anything is
    // read.
    if (v->version.major == 3 && v->version.minor != 0)
        return 0;
    LONG fid = 0, points = 0, size = 0;
    SHORT entity = 0;
    if (!XDRBUF_long(b, &fid) || !XDRBUF_long(b, &points) || !XDRBUF_short(b, &entity) ||
        !XDRBUF_long(b, &size))
        return 0;
    // The compressed form starts with 8 bytes of header, so sizes 1 to 7 cannot be valid. Size 0
    // stands for a shape without geometry.
    if (size < 0 || (size > 0 && size < 8) || points < 0)
        return 0;
    if (size > 0) {
        // Through the scratch buffer, which grows with the bytes that really
        // arrive; then into a compressed buffer of the announced size.
        LONG capacity = v->read_buffer_size;
        char* scratch = v->read_buffer;
        int rc = S_ZLXVOL_read_growing(v, &scratch, &capacity, size);
        // Pointer and capacity go back to the volume before the result is looked at, since the
        // buffer can have moved even if the read failed.
        v->read_buffer = scratch;
        v->read_buffer_size = capacity;
        if (rc != 0)
            return 0;
        LONG body = 0;
        const unsigned char* u = reinterpret_cast<unsigned char*>(scratch);
        // The buffer's first bytes hold the length of its body, which must agree with the
        // announced size: for size 108 the body must be 100. The decoder is held to the first 4
        // bytes.
        if (ZES_decode_varLONG_bounded(u, u + 4, &body) == nullptr || body + 8 != size)
            return 0;
        if (ZES_comp_feature_alloc_by_size(s, 0, size) != 0)
            return 0;
        std::memcpy(s->comp, scratch, static_cast<size_t>(size));
    } else {
        // The shape can be reused from record to record, so the compressed form of an earlier row
        // must go.
        ZES_comp_feature_free(s);
    }
    s->fid = static_cast<ULONG>(fid);
    s->numofpts = points;
    s->entity = entity;
    if (v->version.release < 810) {
        ZE_ZLXINFO* o = v->options;
        // Whether the old flag is in the file depends on the anno_30 option; without options it is
        // taken to be there. Reading it wrongly would shift everything after it.
        if (o == nullptr || o->anno_30) {
            LONG flag = 0;
            if (!XDRBUF_long(b, &flag))
                return 0;
            // Only the value 1 announces a text.
            if (flag == 1 && zrAnnoText(v, s, false) != 0)
                return 0;
        }
    } else if (size > 0 && zrBufferHasAnno(s) && zrAnnoText(v, s, false) != 0) {
        return 0;
    }
    if (size > 0) {
        // The text read above must survive the geometry's decoding.
        WCHAR text[ZE_ANNO_TEXT_LEN] = {};
        if (s->anno != nullptr)
            ZES_wstrncpy(text, s->anno->text, ZE_ANNO_TEXT_LEN - 1);
        if (ZES_feature_uncompress(0, s, nullptr) != 0)
            return 0;
        if (s->anno != nullptr)
            ZES_wstrncpy(s->anno->text, text, ZE_ANNO_TEXT_LEN - 1);
    } else {
        // A shape without geometry ends with no points and no entity, whatever counts the record
        // gave.
        s->numofpts = 0;
        s->entity = 0;
    }
    return 1;
}

namespace {

// A feature of a layer raised to high precision that is still stored on the
// layer's former grid (its precision byte 0) leaves in the file on the
// layer's own grid, as a reader of the layer sees it: *out a converted copy
// (the caller frees it), or null when the feature goes as it is. Features
// with annotation or CAD go as they are.
int zrRaisedFeature(const ZE_ZLXINFO* o, const _ZE_ShapeRecord* s, ZE_SHAPE* out) {
    *out = nullptr;
    // All conditions must hold for a conversion. Their order matters: the compressed buffer is
    // tested for null before its bytes 4 and 5 are looked at.
    const _ZE_LayerRecord* l = o->has_layer ? o->layer : nullptr;
    if (l == nullptr || (l->layer_flags & ZE_LAYER_PRECISION_MIXED) == 0 ||
        l->secondary_coordref == nullptr || s == nullptr || s->comp == nullptr || s->comp[4] != 0 ||
        (s->comp[5] & (4 | 8)) != 0)
        return 0;
    const LONG size = ZES_get_compressed_buffer_size(s);
    if (size <= 0)
        return 0;
    ZE_SHAPE copy = nullptr;
    // The copy is made on the layer's own coordinate reference, so the points compressed below
    // land on the layer's present grid.
    int rc = ZES_shape_create(l->coordref, &copy);
    if (rc != 0)
        return rc;
    const LONG flags = LONG(l->eflags | ZE_LAYER_HIGH_PRECISION);
    rc = ZES_comp_feature_alloc_by_size(copy, 0, size);
    if (rc == 0) {
        // The compressed bytes are moved over as they are, with the counts and the id that go with
        // them, and then decoded with the layer at hand. The source shape stays untouched.
        std::memcpy(copy->comp, s->comp, size_t(size));
        copy->numofpts = s->numofpts;
        copy->entity = s->entity;
        copy->fid = s->fid;
        rc = ZES_feature_uncompress(1, copy, l);
    }
    // The buffer still has the size of the old form, so it is allocated anew for the decoded
    // number of points before compressing with the high-precision flag.
    if (rc == 0)
        rc = ZES_comp_feature_alloc(copy, copy->numofpts, flags, 0);
    if (rc == 0)
        rc = ZES_feature_compress(copy, flags);
    // *out was set to null at the start and stays so on failure, so the caller has nothing to
    // free.
    if (rc != 0) {
        ZES_shape_free(copy);
        return rc;
    }
    *out = copy;
    return 0;
}

} // namespace

// Writes one row: first an indicator byte per column, then the values of the columns that are not
// null in column order, and last the raster. ZES_zlxfile_XDR_read_record depends on this order. An
// error midway leaves a partial row in the stream.
int ZES_zlxfile_XDR_write_record(ZE_ZLXINFO* o, _ZE_ShapeRecord* shape, SHORT count,
                                 const ZE_COLUMN_DEFW* defs, const SHORT* indicators,
                                 void** values) {
    if (ZES_zlxinfo_ok(o) != 0 || ZES_zlxfile_XDR_is_encode(o) == 0)
        return ZLX_E_FAILURE;
    // No columns means that nothing is written, not even indicators.
    if (count <= 0)
        return 0;
    if (defs == nullptr || indicators == nullptr || values == nullptr)
        return ZLX_E_POINTER;
    // Keeps the indicators within the fixed array below.
    if (count > ZLX_MAX_WRITE_COLUMNS)
        return ZLX_E_PARAM;
    ZLXVOLINFO* v = o->vol;
    XDRBUF* b = v->stream;
    char flags[ZLX_MAX_WRITE_COLUMNS];
    // Each indicator shrinks to its low byte; the reader widens it again with its sign, so -1
    // travels as 0xff and comes back as -1.
    for (SHORT i = 0; i < count; ++i)
        flags[i] = static_cast<char>(indicators[i] & 0xff);
    if (XDRBUF_opaque(b, flags, count) == 0)
        return ZLX_E_FAILURE;
    ZE_RASTERATTR* raster = nullptr;
    for (SHORT i = 0; i < count; ++i) {
        // Only the value 1 means null; a column with any other indicator has its value written.
        if (indicators[i] == 1)
            continue;
        void* p = values[i];
        LONG type = defs[i].zel_type;
        if (type <= 0 || type > ZE_NCLOB_TYPE)
            return ZLX_E_COLUMN_TYPE;
        // A shape column may come without a value, provided the caller passed the shape
        // separately.
        if (p == nullptr && !(type == ZE_SHAPE_TYPE && shape != nullptr))
            return ZLX_E_POINTER;
        int rc = 0;
        if (!zrSameBothWays(v, type, p, &rc)) {
            switch (type) {
            case ZE_STRING_TYPE:
                rc = ZLXVOL_xdr_write_STRING(v, static_cast<WCHAR*>(p), defs[i].size);
                break;
            case ZE_BLOB_TYPE:
                rc = ZLXVOL_xdr_write_BLOB(v, static_cast<ZE_BLOB_INFO*>(p));
                break;
            case ZE_SHAPE_TYPE: {
                // The separately passed shape takes precedence over the column's value.
                ZE_SHAPE s = shape != nullptr ? shape : static_cast<ZE_SHAPE>(p);
                ZE_SHAPE raised = nullptr;
                // raised stays null for most kinds of shape, and then the shape itself is written.
                // A converted copy belongs to this routine and is freed below, whether or not the
                // write succeeded.
                rc = zrRaisedFeature(o, s, &raised);
                if (rc == 0)
                    rc = ZLXVOL_xdr_write_FEATURE(v, raised != nullptr ? raised : s)
                             ? 0
                             : ZLX_E_FAILURE;
                if (raised != nullptr)
                    ZES_shape_free(raised);
                break;
            }
            case ZE_RASTER_TYPE:
                // Just remembered here: the raster's data goes out after the last column. If a row
                // had several raster columns, the last one would be kept.
                raster = static_cast<ZE_RASTERATTR*>(p);
                break;
            case ZE_XML_TYPE: {
                auto* doc = static_cast<ZE_XMLDOC*>(p);
                LONG first = doc->xml_id;
                // A negative length goes out as 0, which the reader accepts as an empty document.
                LONG length = doc->length > 0 ? doc->length : 0;
                rc = XDRBUF_long(b, &first) && XDRBUF_long(b, &length) &&
                             (length == 0 ||
                              XDRBUF_opaque(b, reinterpret_cast<char*>(doc->data), length))
                         ? 0
                         : ZLX_E_FAILURE;
                break;
            }
            case ZE_CLOB_TYPE:
                rc = ZLXVOL_xdr_write_CLOB(v, static_cast<ZE_CLOB_INFO*>(p));
                break;
            case ZE_NSTRING_TYPE: {
                const WCHAR* text = static_cast<const WCHAR*>(p);
                // Trailing blanks are not stored, so they do not come back on reading.
                int units = zrTrimmedUnits(text, defs[i].size);
                rc = ZLXVOL_xdr_write_NSTRING(v, text, units);
                break;
            }
            case ZE_NCLOB_TYPE:
                rc = ZLXVOL_xdr_write_NCLOB(v, static_cast<ZE_NCLOB_INFO*>(p));
                break;
            }
        }
        if (rc != 0)
            return rc;
    }
    if (o->has_raster && raster != nullptr)
        return ZES_zlxfile_XDR_write_rasterattr(o, raster);
    return 0;
}

// Reads one row in the order in which ZES_zlxfile_XDR_write_record wrote it. defs must describe
// the columns of the file, since the record itself carries no types. Indicators are updated while
// reading, so they are final only after success.
int ZES_zlxfile_XDR_read_record(ZE_ZLXINFO* o, _ZE_ShapeRecord* shape, SHORT count,
                                const ZE_COLUMN_DEFW* defs, SHORT** indicators, void** values) {
    if (ZES_zlxinfo_ok(o) != 0 || ZES_zlxfile_XDR_is_decode(o) == 0)
        return ZLX_E_FAILURE;
    if (count <= 0)
        return 0;
    if (defs == nullptr || indicators == nullptr || *indicators == nullptr || values == nullptr)
        return ZLX_E_POINTER;
    if (count > ZLX_MAX_READ_COLUMNS)
        return ZLX_E_PARAM;
    ZLXVOLINFO* v = o->vol;
    XDRBUF* b = v->stream;
    SHORT* ind = *indicators;
    char flags[ZLX_MAX_READ_COLUMNS + 4];
    // Failing to get the indicators is reported as the end of the data; a failure later in the row
    // is an error.
    if (XDRBUF_opaque(b, flags, count) == 0)
        return ZLX_E_FINISHED;
    for (SHORT i = 0; i < count; ++i)
        ind[i] = static_cast<SHORT>(static_cast<signed char>(flags[i]));
    ZE_RASTERATTR* raster = nullptr;
    for (SHORT i = 0; i < count; ++i) {
        // A null column has no bytes in the file, and the caller's value is left as it was.
        if (ind[i] == 1)
            continue;
        void* p = values[i];
        LONG type = defs[i].zel_type;
        if (type <= 0 || type > ZE_NCLOB_TYPE) {
            std::fprintf(zrMessages(o), "Invalid ZEL Data Type (%d)\n", static_cast<int>(type));
            continue;
        }
        if (p == nullptr && !(type == ZE_SHAPE_TYPE && shape != nullptr))
            return ZLX_E_POINTER;
        int rc = 0;
        if (!zrSameBothWays(v, type, p, &rc)) {
            switch (type) {
            case ZE_STRING_TYPE: {
                // A read limit lets a column of the file be wider than the caller's buffer.
                // Columns at or beyond num_columns have no entry and are read directly.
                LONG limit =
                    o->read_limits != nullptr && i < o->num_columns ? o->read_limits[i] : 0;
                if (limit > 0 && o->scratch_text != nullptr) {
                    rc = ZLXVOL_xdr_read_STRING(v, o->scratch_text, limit);
                    if (rc == 0) {
                        // With a limit of 50, a column size of 20 and a text of 35 units, all 35
                        // are read, 20 are kept and unit 20 becomes the terminator. The caller's
                        // buffer must therefore hold size + 1 units.
                        int keep = std::min<int>(static_cast<int>(ZES_wstrlen(o->scratch_text)),
                                                 defs[i].size);
                        std::memcpy(p, o->scratch_text, sizeof(WCHAR) * static_cast<size_t>(keep));
                        static_cast<WCHAR*>(p)[keep] = 0;
                    }
                } else {
                    rc = ZLXVOL_xdr_read_STRING(v, static_cast<WCHAR*>(p), defs[i].size);
                }
                break;
            }
            case ZE_BLOB_TYPE:
                rc = ZLXVOL_xdr_read_BLOB(v, static_cast<ZE_BLOB_INFO*>(p));
                break;
            case ZE_SHAPE_TYPE: {
                ZE_SHAPE s = shape != nullptr ? shape : static_cast<ZE_SHAPE>(p);
                rc = ZLXVOL_xdr_read_FEATURE(v, s) ? 0 : ZLX_E_FAILURE;
                break;
            }
            case ZE_RASTER_TYPE:
                // Filled after the loop, because the raster's data follows the last column.
                raster = static_cast<ZE_RASTERATTR*>(p);
                break;
            case ZE_XML_TYPE: {
                auto* doc = static_cast<ZE_XMLDOC*>(p);
                LONG first = 0, length = 0;
                // A negative length is refused before the document is changed.
                if (!XDRBUF_long(b, &first) || !XDRBUF_long(b, &length) || length < 0) {
                    rc = ZLX_E_FAILURE;
                    break;
                }
                doc->xml_id = first;
                LONG capacity = doc->capacity;
                char* data = reinterpret_cast<char*>(doc->data);
                // The document grows only as its bytes arrive.
                if (length > 0)
                    rc = S_ZLXVOL_read_growing(v, &data, &capacity, length);
                // Buffer and capacity are handed back even after a failed read, as the buffer can
                // have moved; the length is then 0. An empty document keeps its buffer for later
                // rows.
                doc->data = reinterpret_cast<unsigned char*>(data);
                doc->capacity = capacity;
                doc->length = rc == 0 ? length : 0;
                break;
            }
            case ZE_CLOB_TYPE:
                rc = ZLXVOL_xdr_read_CLOB(v, static_cast<ZE_CLOB_INFO*>(p));
                break;
            case ZE_NSTRING_TYPE: {
                auto* text = static_cast<WCHAR*>(p);
                rc = ZLXVOL_xdr_read_NSTRING(v, text, defs[i].size);
                // An empty national text is reported as null. A text of nothing but blanks, which
                // the writer trims to 0 units, therefore reads back as null too.
                if (rc == 0 && text[0] == 0)
                    ind[i] = 1;
                break;
            }
            case ZE_NCLOB_TYPE:
                rc = ZLXVOL_xdr_read_NCLOB(v, static_cast<ZE_NCLOB_INFO*>(p));
                break;
            }
        } else if (type == ZE_DATE_TYPE && rc == 0) {
            // An all-zero date is NULL; any other must be a calendar date.
            const auto* d = static_cast<const struct tm*>(p);
            // Null dates are sorted out first, because an all-zero date would not pass as a
            // calendar date.
            if (S_ZLX_date_is_null(d))
                ind[i] = 1;
            else if (!S_ZLX_date_in_range(d))
                rc = ZLX_E_FAILURE;
        }
        if (rc != 0)
            return rc;
    }
    // The stream now stands just behind the last column value, where the writer put the raster.
    if (o->has_raster && raster != nullptr)
        return ZES_zlxfile_XDR_read_rasterattr(o, raster);
    return 0;
}
