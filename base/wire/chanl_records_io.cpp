// The release rules of the fixed-image records and their channel operations.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "xdr_chanl.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zelintercept.h"
#include "zelrecords_io.h"
#include "zelshape.h"
#include "zelshapewire.h"
#include "zelsock.h"

int CH_record_form(ZES_CHANNEL* ch, int kind) {
    LONG r = CH_get_release(ch);
    switch (kind) {
    case ZR_STATECOMPRESSINFO:
    case ZR_INSTANCE_LAYER_LOCK:
    case ZR_INSTANCE_TABLE_LOCK:
    case ZR_INSTANCE_VERSION_LOCK:
    case ZR_INSTANCE_STATS:
    case ZR_INSTANCE:
    case ZR_LAYER_STATS:
        return 0;
    case ZR_INSTANCE_STATE_LOCK:
        // Rule 3: neither the side nor the 3.0 protocol matters.
        return (r <= 92003 && !(r >= 89100 && r <= 89999)) ? 1 : 0;
    case ZR_RASTERATTR:
        return r <= 88999 ? 1 : 0;
    default:
        break;
    }
    if (!CH_use_older_form(ch))
        return 0;
    switch (kind) {
    case ZR_METADATA:
    case ZR_STATE:
        return r >= 81200 ? 1 : 2;
    case ZR_RASTERBAND:
    case ZR_LAYER:
        return r > 89000 ? 1 : 2;
    default:
        return 1;
    }
}

namespace {

int criWidth(int kind) {
    return kind == ZR_REGISTERED_COLUMN ? 2 : 4;
}

// The lineage's byte count: its leading varLONG's value and that varLONG.
LONG criLineageBytes(const unsigned char* lineage) {
    if (lineage == nullptr)
        return 0;
    LONG n = 0;
    const unsigned char* after = ZES_decode_varLONG_bounded(lineage, lineage + 5, &n);
    if (after == nullptr || n < 0 || n > INT_MAX - 5)
        return 0;
    return n + static_cast<LONG>(after - lineage);
}

int criWriteLineages(ZES_CHANNEL* ch, const ZE_STATEINFO* s, LONG count) {
    for (LONG i = 0; i < count; ++i) {
        LONG n = criLineageBytes(s[i].lineage);
        if (CH_write_long(ch, n) != 0)
            return -1;
        if (n > 0 && CH_write_block(ch, s[i].lineage, n) != 0)
            return -1;
    }
    return 0;
}

int criReadLineages(ZES_CHANNEL* ch, ZE_STATEINFO* s, LONG count, int form) {
    for (LONG i = 0; i < count; ++i)
        s[i].lineage = nullptr;
    for (LONG i = 0; i < count; ++i) {
        if (form == 2)
            s[i].lineage_name = s[i].state_id;
        LONG n = 0;
        int rc = CH_read_long(ch, &n);
        if (rc == 0 && n > 0) {
            if (static_cast<size_t>(n) > CH_get_wire_limit(ch)) {
                SO_fail(CH_get_socket(ch));
                rc = -1;
            } else {
                s[i].lineage = static_cast<unsigned char*>(ZES_malloc(static_cast<size_t>(n)));
                rc = s[i].lineage == nullptr ? ZE_INTERNAL_NOMEM
                                             : CH_read_block(ch, s[i].lineage, n);
                // The block is exactly its own leading count and the bytes
                // it counts: its readers trust that count.
                LONG body = 0;
                const unsigned char* end = s[i].lineage + n;
                const unsigned char* after =
                    rc == 0 ? ZES_decode_varLONG_bounded(s[i].lineage, end, &body) : nullptr;
                if (rc == 0 && (after == nullptr || body < 0 || body != end - after))
                    rc = -1;
            }
        }
        if (rc != 0) {
            ZES_free_state_lineages(s, i + 1);
            return rc;
        }
    }
    return 0;
}

} // namespace

void ZES_free_state_lineages(ZE_STATEINFO* s, LONG count) {
    for (LONG i = 0; s != nullptr && i < count; ++i) {
        ZES_free(s[i].lineage);
        s[i].lineage = nullptr;
    }
}

// A channel of the XDR kind codes the records with their XDR codecs.
#define ZE_CH_XDR_RECORDS(ch, kind, write, recs, capacity, count, type, width)                     \
    do {                                                                                           \
        if (XDR* x_ = CH_get_xdr(ch))                                                              \
            return write ? XDR_write_records(x_, kind, CH_record_form(ch, kind), recs, capacity,   \
                                             sizeof(type), width)                                  \
                         : XDR_read_records(x_, kind, CH_record_form(ch, kind),                    \
                                            const_cast<type*>(recs), capacity, count,              \
                                            sizeof(type), width);                                  \
    } while (0)

#define ZE_CH_RECORD_IMPL(word, type, kind)                                                        \
    int CH_write_##word(ZES_CHANNEL* ch, const type* record) {                                     \
        ZE_CH_XDR_RECORDS(ch, kind, true, record, 1, nullptr, type, 0);                            \
        return ZES_write_record_list(ch, kind, CH_record_form(ch, kind), record, 1, sizeof(type),  \
                                     0);                                                           \
    }                                                                                              \
    int CH_read_##word(ZES_CHANNEL* ch, type* record) {                                            \
        ZE_CH_XDR_RECORDS(ch, kind, false, record, 1, nullptr, type, 0);                           \
        return ZES_read_record_list(ch, kind, CH_record_form(ch, kind), record, 1, nullptr,        \
                                    sizeof(type), 0);                                              \
    }                                                                                              \
    int CH_write_##word##_list(ZES_CHANNEL* ch, const type* records, LONG count) {                 \
        ZE_CH_XDR_RECORDS(ch, kind, true, records, count, nullptr, type, 4);                       \
        return ZES_write_record_list(ch, kind, CH_record_form(ch, kind), records, count,           \
                                     sizeof(type), criWidth(kind));                                \
    }                                                                                              \
    int CH_read_##word##_list(ZES_CHANNEL* ch, type* records, LONG capacity, LONG* count) {        \
        ZE_CH_XDR_RECORDS(ch, kind, false, records, capacity, count, type, 4);                     \
        return ZES_read_record_list(ch, kind, CH_record_form(ch, kind), records, capacity, count,  \
                                    sizeof(type), criWidth(kind));                                 \
    }

ZE_CH_RECORD_IMPL(registration, ZE_REGINFO, ZR_REGISTRATION)
ZE_CH_RECORD_IMPL(metadata, ZE_METADATAINFO, ZR_METADATA)
ZE_CH_RECORD_IMPL(registered_column, ZE_COLUMNINFO, ZR_REGISTERED_COLUMN)
ZE_CH_RECORD_IMPL(version, ZE_VERSIONINFO, ZR_VERSION)
ZE_CH_RECORD_IMPL(statecompressinfo, ZE_STATECOMPRESSINFO, ZR_STATECOMPRESSINFO)
ZE_CH_RECORD_IMPL(ze_layer_locks, ZE_LAYER_LOCKS, ZR_LAYER_LOCK)
ZE_CH_RECORD_IMPL(ze_table_lock, ZE_TABLE_LOCK, ZR_TABLE_LOCK)
ZE_CH_RECORD_IMPL(ze_version_lock, ZE_VERSION_LOCK, ZR_VERSION_LOCK)
ZE_CH_RECORD_IMPL(object_lock, ZE_OBJECTLOCKINFO, ZR_OBJECT_LOCK)
ZE_CH_RECORD_IMPL(ze_instance_layer_lock, ZE_INSTANCE_LOCK, ZR_INSTANCE_LAYER_LOCK)
ZE_CH_RECORD_IMPL(ze_instance_table_lock, ZE_INSTANCE_TABLE_LOCK, ZR_INSTANCE_TABLE_LOCK)
ZE_CH_RECORD_IMPL(ze_instance_version_lock, ZE_INSTANCE_VERSION_LOCK, ZR_INSTANCE_VERSION_LOCK)
ZE_CH_RECORD_IMPL(ze_instance_state_lock, ZE_INSTANCE_STATE_LOCK, ZR_INSTANCE_STATE_LOCK)
ZE_CH_RECORD_IMPL(ze_instance_user, ZE_INSTANCE_USER, ZR_INSTANCE_USER)
ZE_CH_RECORD_IMPL(ze_instance_stats, ZE_INSTANCE_STATS, ZR_INSTANCE_STATS)
ZE_CH_RECORD_IMPL(instance, ZE_INSTANCEINFO, ZR_INSTANCE)
ZE_CH_RECORD_IMPL(ze_instance_status, ZE_INSTANCE_STATUS, ZR_INSTANCE_STATUS)
ZE_CH_RECORD_IMPL(ze_layer_stats, ZE_LAYER_STATS, ZR_LAYER_STATS)
ZE_CH_RECORD_IMPL(ze_si_stats, ZE_SI_STATS, ZR_SI_STATS)
ZE_CH_RECORD_IMPL(raster, ZE_RASTERINFO, ZR_RASTER)
ZE_CH_RECORD_IMPL(rasterband, ZE_RASBANDINFO, ZR_RASTERBAND)
ZE_CH_RECORD_IMPL(rasterattr, ZE_RASTERATTR, ZR_RASTERATTR)

// States: the fixed records, then every lineage.
int CH_write_state_list(ZES_CHANNEL* ch, const ZE_STATEINFO* s, LONG count) {
    ZE_CH_XDR_RECORDS(ch, ZR_STATE, true, s, count, nullptr, ZE_STATEINFO, 4);
    int rc = ZES_write_record_list(ch, ZR_STATE, CH_record_form(ch, ZR_STATE), s, count,
                                   sizeof(ZE_STATEINFO), 4);
    return rc != 0 ? rc : criWriteLineages(ch, s, count);
}
int CH_write_state(ZES_CHANNEL* ch, const ZE_STATEINFO* s) {
    ZE_CH_XDR_RECORDS(ch, ZR_STATE, true, s, 1, nullptr, ZE_STATEINFO, 0);
    int rc = ZES_write_record_list(ch, ZR_STATE, CH_record_form(ch, ZR_STATE), s, 1,
                                   sizeof(ZE_STATEINFO), 0);
    return rc != 0 ? rc : criWriteLineages(ch, s, 1);
}
int CH_read_state_list(ZES_CHANNEL* ch, ZE_STATEINFO* s, LONG capacity, LONG* count) {
    ZE_CH_XDR_RECORDS(ch, ZR_STATE, false, s, capacity, count, ZE_STATEINFO, 4);
    int form = CH_record_form(ch, ZR_STATE);
    LONG n = 0;
    int rc = ZES_read_record_list(ch, ZR_STATE, form, s, capacity, &n, sizeof(ZE_STATEINFO), 4);
    if (rc != 0)
        return rc;
    if (count != nullptr)
        *count = n;
    return criReadLineages(ch, s, n, form);
}
int CH_read_state(ZES_CHANNEL* ch, ZE_STATEINFO* s) {
    ZE_CH_XDR_RECORDS(ch, ZR_STATE, false, s, 1, nullptr, ZE_STATEINFO, 0);
    int form = CH_record_form(ch, ZR_STATE);
    int rc = ZES_read_record_list(ch, ZR_STATE, form, s, 1, nullptr, sizeof(ZE_STATEINFO), 0);
    return rc != 0 ? rc : criReadLineages(ch, s, 1, form);
}

namespace {

// The coordinate reference's image length inside a record of that form.
int criCoordrefLength(ZES_CHANNEL* ch, int kind, int form) {
    LONG r = CH_get_release(ch);
    if (CH_check_zel30_protocol(ch))
        return 116;
    if (form == 0)
        return CH_use_older_coordref(ch) ? (r < 89001 ? 120 : 128) : CH_coordref_image_length(ch);
    if (kind == ZR_LAYER)
        return form == 1 ? 128 : 120;
    if (kind == ZR_SPATIALREF)
        return r < 89001 ? 120 : 128;
    return r > 89000 ? 128 : 120; // raster columns
}

int criEnsure(SG_COORDREF* ref) {
    if (*ref != nullptr)
        return 0;
    int rc = SgCoordRefCreate(ref);
    return rc == 0 ? 0 : ZES_map_shape_error_to_zel(rc);
}

// The 3.0 protocol's layer: the first 444 bytes of the shortest older image
// (no layer flags, following word or ranges).
const int kCriLayer30Bytes = 444;

// A secondary reference travels with the current form only, when the layer
// keeps mixed precision and the reference does not say it stays behind
// (flag 16 of its flag word).
bool criSecondaryTravels(const _ZE_LayerRecord* layer, int form) {
    if (form != 0 || layer->secondary_coordref == nullptr ||
        (layer->layer_flags & ZE_LAYER_PRECISION_MIXED) == 0)
        return false;
    unsigned char image[ZES_COORDREF_IMAGE_MAX];
    ZES_pack_coordref(image, layer->secondary_coordref);
    return (zwGetU32(image + 124) & 16) == 0;
}

int criWriteLayer(ZES_CHANNEL* ch, const _ZE_LayerRecord* layer, int form) {
    if (layer->coordref == nullptr)
        return ZE_INVALID_COORDREF;
    ZesLayerWire copy = {*layer, 0};
    if (!criSecondaryTravels(layer, form))
        copy.rec.secondary_coordref = nullptr;
    const bool thirty = form != 0 && CH_check_zel30_protocol(ch);
    int rc = thirty ? ZES_write_record_prefix(ch, ZR_LAYER, 2, &copy, kCriLayer30Bytes)
                    : ZES_write_record_list(ch, ZR_LAYER, form, &copy, 1, sizeof copy, 0);
    int length = criCoordrefLength(ch, ZR_LAYER, form);
    if (rc == 0)
        rc = CH_write_coordref_length(ch, copy.rec.coordref, length);
    if (rc == 0 && copy.rec.secondary_coordref != nullptr)
        rc = CH_write_coordref_length(ch, copy.rec.secondary_coordref, length);
    return rc;
}

int criReadLayer(ZES_CHANNEL* ch, _ZE_LayerRecord* layer, int form) {
    ZesLayerWire wire = {*layer, 0};
    const bool thirty = form != 0 && CH_check_zel30_protocol(ch);
    int rc = thirty ? ZES_read_record_prefix(ch, ZR_LAYER, 2, &wire, kCriLayer30Bytes)
                    : ZES_read_record_list(ch, ZR_LAYER, form, &wire, 1, nullptr, sizeof wire, 0);
    if (rc != 0)
        return rc;
    *layer = wire.rec;
    if (thirty) {
        layer->zmextent = ZE_ZMEXTENT{0, 0, 0, 0};
    } else if (form == 2) {
        // The empty ranges of a new layer.
        layer->zmextent.zmin = layer->zmextent.mmin = 9.999e35;
        layer->zmextent.zmax = layer->zmextent.mmax = -9.999e35;
    }
    int length = criCoordrefLength(ch, ZR_LAYER, form);
    if ((rc = criEnsure(&layer->coordref)) != 0)
        return rc;
    if ((rc = CH_read_coordref_length(ch, layer->coordref, length)) != 0)
        return rc;
    if (form != 0) {
        // An older peer's layer has no secondary reference.
        if (layer->secondary_coordref != nullptr)
            SgCoordRefFree(layer->secondary_coordref);
        layer->secondary_coordref = nullptr;
        return 0;
    }
    if (wire.secondary_follows) {
        if ((rc = criEnsure(&layer->secondary_coordref)) != 0)
            return rc;
        rc = CH_read_coordref_length(ch, layer->secondary_coordref, length);
    }
    return rc;
}

int criWriteSpatialref(ZES_CHANNEL* ch, const ZE_SPATIALREFINFO* s, int form) {
    if (s->coordref == nullptr)
        return ZE_INVALID_COORDREF;
    int rc = ZES_write_record_list(ch, ZR_SPATIALREF, form, s, 1, sizeof *s, 0);
    return rc != 0 ? rc
                   : CH_write_coordref_length(ch, s->coordref,
                                              criCoordrefLength(ch, ZR_SPATIALREF, form));
}

int criReadSpatialref(ZES_CHANNEL* ch, ZE_SPATIALREFINFO* s, int form) {
    int rc = ZES_read_record_list(ch, ZR_SPATIALREF, form, s, 1, nullptr, sizeof *s, 0);
    if (rc == 0)
        rc = criEnsure(&s->coordref);
    return rc != 0 ? rc
                   : CH_read_coordref_length(ch, s->coordref,
                                             criCoordrefLength(ch, ZR_SPATIALREF, form));
}

int criWriteRasterColumn(ZES_CHANNEL* ch, const ZE_RASCOLINFO* c, int form) {
    int rc = ZES_write_record_list(ch, ZR_RASTERCOLUMN, form, c, 1, sizeof *c, 0);
    if (rc == 0 && c->coordref != nullptr)
        rc =
            CH_write_coordref_length(ch, c->coordref, criCoordrefLength(ch, ZR_RASTERCOLUMN, form));
    return rc;
}

int criReadRasterColumn(ZES_CHANNEL* ch, ZE_RASCOLINFO* c, int form) {
    c->coordref_follows = 0;
    int rc = ZES_read_record_list(ch, ZR_RASTERCOLUMN, form, c, 1, nullptr, sizeof *c, 0);
    if (rc != 0)
        return rc;
    if (!c->coordref_follows) {
        // The sender's column has none: neither does the receiver's.
        if (c->coordref != nullptr)
            SgCoordRefFree(c->coordref);
        c->coordref = nullptr;
        return 0;
    }
    if ((rc = criEnsure(&c->coordref)) != 0)
        return rc;
    return CH_read_coordref_length(ch, c->coordref, criCoordrefLength(ch, ZR_RASTERCOLUMN, form));
}

template <class T, class W>
int criWriteList(ZES_CHANNEL* ch, int kind, const T* records, LONG count, W write_one) {
    if (count < 0 || (count > 0 && records == nullptr))
        return -1;
    if (CH_write_long(ch, count) != 0)
        return -1;
    int form = CH_record_form(ch, kind);
    for (LONG i = 0; i < count; ++i) {
        int rc = write_one(ch, &records[i], form);
        if (rc != 0)
            return rc;
    }
    return 0;
}

template <class T, class R>
int criReadList(ZES_CHANNEL* ch, int kind, T* records, LONG capacity, LONG* count, R read_one) {
    LONG n = 0;
    if (CH_read_long(ch, &n) != 0)
        return -1;
    if (n < 0)
        n = 0;
    if (n > capacity)
        return SO_fail(CH_get_socket(ch));
    if (count != nullptr)
        *count = n;
    int form = CH_record_form(ch, kind);
    for (LONG i = 0; i < n; ++i) {
        int rc = read_one(ch, &records[i], form);
        if (rc != 0)
            return rc;
    }
    return 0;
}

} // namespace

#define ZE_CH_COORD_RECORD_IMPL(word, type, kind, writer, reader)                                  \
    int CH_write_##word(ZES_CHANNEL* ch, const type* record) {                                     \
        ZE_CH_XDR_RECORDS(ch, kind, true, record, 1, nullptr, type, 0);                            \
        return record == nullptr ? -1 : writer(ch, record, CH_record_form(ch, kind));              \
    }                                                                                              \
    int CH_read_##word(ZES_CHANNEL* ch, type* record) {                                            \
        ZE_CH_XDR_RECORDS(ch, kind, false, record, 1, nullptr, type, 0);                           \
        int rc_ = record == nullptr ? -1 : reader(ch, record, CH_record_form(ch, kind));           \
        if (rc_ == 0)                                                                              \
            if (FILE* f_ = CH_intercept_file(ch, ZE_INTERCEPT_READ))                               \
                ZES_intercept_records(f_, "R", kind, record, 1, 0, 0);                             \
        return rc_;                                                                                \
    }                                                                                              \
    int CH_write_##word##_list(ZES_CHANNEL* ch, const type* records, LONG count) {                 \
        ZE_CH_XDR_RECORDS(ch, kind, true, records, count, nullptr, type, 4);                       \
        return criWriteList(ch, kind, records, count, writer);                                     \
    }                                                                                              \
    int CH_read_##word##_list(ZES_CHANNEL* ch, type* records, LONG capacity, LONG* count) {        \
        ZE_CH_XDR_RECORDS(ch, kind, false, records, capacity, count, type, 4);                     \
        LONG n_ = 0;                                                                               \
        int rc_ = criReadList(ch, kind, records, capacity, &n_, reader);                           \
        if (count != nullptr)                                                                      \
            *count = n_;                                                                           \
        if (rc_ == 0)                                                                              \
            if (FILE* f_ = CH_intercept_file(ch, ZE_INTERCEPT_READ))                               \
                ZES_intercept_records(f_, "R", kind, records, n_, sizeof(type), 1);                \
        return rc_;                                                                                \
    }

ZE_CH_COORD_RECORD_IMPL(layer, _ZE_LayerRecord, ZR_LAYER, criWriteLayer, criReadLayer)
ZE_CH_COORD_RECORD_IMPL(spatialref, ZE_SPATIALREFINFO, ZR_SPATIALREF, criWriteSpatialref,
                        criReadSpatialref)
ZE_CH_COORD_RECORD_IMPL(rastercolumn, ZE_RASCOLINFO, ZR_RASTERCOLUMN, criWriteRasterColumn,
                        criReadRasterColumn)

// ---- Raster constraints ----------------------------------------------------------

namespace {
const int kCriConstraintImage = 40;
}

void ZES_rasconstraint_free(ZE_RASCONSTRAINT* c) {
    if (c == nullptr)
        return;
    ZES_free(c->bands);
    ZES_free(c);
}

int CH_write_rasconstraint(ZES_CHANNEL* ch, const ZE_RASCONSTRAINT* c) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_write_rasconstraint(x, c);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || c == nullptr || c->band_count < 0 ||
        (c->band_count > 0 && c->bands == nullptr))
        return -1;
    if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_WRITE))
        ZES_intercept_rasconstraint(f, "W", c);
    unsigned char b[kCriConstraintImage];
    std::memcpy(b, c->tag, 4);
    const LONG words[9] = {c->level,          c->band_count, c->bands != nullptr ? 1 : 0,
                           c->envelope_given, c->min_column, c->min_row,
                           c->max_column,     c->max_row,    c->interleave};
    for (int i = 0; i < 9; ++i)
        zwPutU32(b + 4 + 4 * i, static_cast<uint32_t>(words[i]));
    if (SO_writen(so, b, sizeof b) != kCriConstraintImage)
        return -1;
    for (LONG i = 0; i < c->band_count; ++i) {
        unsigned char w[4];
        zwPutU32(w, static_cast<uint32_t>(c->bands[i]));
        if (SO_writen(so, w, 4) != 4)
            return -1;
    }
    return 0;
}

int CH_read_rasconstraint(ZES_CHANNEL* ch, ZE_RASCONSTRAINT** out) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_read_rasconstraint(x, out);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || out == nullptr)
        return -1;
    *out = nullptr;
    unsigned char b[kCriConstraintImage];
    if (SO_readn(so, b, sizeof b) != kCriConstraintImage)
        return -1;
    LONG words[9];
    for (int i = 0; i < 9; ++i)
        words[i] = static_cast<LONG>(zwGetU32(b + 4 + 4 * i));
    const LONG bands = words[1] > 0 ? words[1] : 0;
    // The band numbers are checked against the wire limit before anything is
    // allocated.
    if (static_cast<uint64_t>(bands) * 4 > CH_get_wire_limit(ch))
        return SO_fail(so);
    ZE_RASCONSTRAINT* c = static_cast<ZE_RASCONSTRAINT*>(ZES_calloc(1, sizeof *c));
    LONG* numbers =
        bands > 0 ? static_cast<LONG*>(ZES_calloc(static_cast<size_t>(bands), 4)) : nullptr;
    if (c == nullptr || (bands > 0 && numbers == nullptr)) {
        ZES_free(c);
        ZES_free(numbers);
        SO_skip(so, static_cast<size_t>(bands) * 4);
        return ZE_INTERNAL_NOMEM;
    }
    std::memcpy(c->tag, b, 4);
    c->level = words[0];
    c->band_count = bands;
    c->envelope_given = words[3];
    c->min_column = words[4];
    c->min_row = words[5];
    c->max_column = words[6];
    c->max_row = words[7];
    c->interleave = words[8];
    c->bands = numbers;
    for (LONG i = 0; i < bands; ++i) {
        unsigned char w[4];
        if (SO_readn(so, w, 4) != 4) {
            ZES_rasconstraint_free(c);
            return -1;
        }
        numbers[i] = static_cast<LONG>(zwGetU32(w));
    }
    if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_READ))
        ZES_intercept_rasconstraint(f, "R", c);
    *out = c;
    return 0;
}
