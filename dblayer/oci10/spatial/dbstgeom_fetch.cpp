// ST_GEOMETRY columns of queries (dbstgeom_feat.h): the fetch arrays, the
// defines of the object or of its attributes, a fetched row's attributes
// and its feature record, and the full points of a row read through its
// points locator.

#include <cstring>
#include <string>

#include "dbconn.h"
#include "dberror.h"
#include "dbfeature_fetch.h"
#include "dboci.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "sgshapeops.h"
#include "shapegeom.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

constexpr ULONG kStgeomFetchHasZ = 0x10000, kStgeomFetchHasM = 0x80000;
// Truncated points up to this size are taken from the fetch buffer.
constexpr int32_t kInlineTruncated = 1500;
// Points bytes reserved per row of an attribute-wise fetch.
constexpr int32_t kSlotBytes = 4096;

ST_GEOMETRY_TYPE* stgeomFetchValueOf(DB_STGEOM_BUFFERS* x, int32_t row) {
    return static_cast<ST_GEOMETRY_TYPE*>(x->objects[size_t(row)]);
}
ST_GEOMETRY_ind* stgeomFetchIndsOf(DB_STGEOM_BUFFERS* x, int32_t row) {
    return static_cast<ST_GEOMETRY_ind*>(x->null_structs[size_t(row)]);
}

// A system value of a coordinate on an axis (1 x, 2 y, 3 Z, 4 measure).
void toSystem(const _DB_StreamRecord* s, double value, ZE_INT64* out, int axis) {
    double fx = 0, fy = 0, u = 1, fz = 0, zu = 1, fm = 0, mu = 1;
    SG_COORDREF ref = s->layer ? s->layer->coordref : nullptr;
    SgCoordRefGetXY(ref, &fx, &fy, &u);
    SgCoordRefGetZ(ref, &fz, &zu);
    SgCoordRefGetM(ref, &fm, &mu);
    int64_t v = 0;
    int rc = 0;
    switch (axis) {
    case 1:
        rc = SgsValueToSystem(fx, u, value, &v);
        break;
    case 2:
        rc = SgsValueToSystem(fy, u, value, &v);
        break;
    case 3:
        rc = SgsValueToSystem(fz, zu, value, &v);
        break;
    case 4:
        rc = SgsValueToSystem(fm, mu, value, &v);
        break;
    default:
        return;
    }
    if (rc == 0)
        *out = v;
}

double numberOf(_DB_StreamRecord* s, const OCINumber& n, OCIInd ind) {
    double v = 0;
    if (ind != OCI_IND_NOTNULL || db_oci_NUMBER_to_double(s->conn, &n, &v) != 0)
        return 0;
    return v;
}

int32_t intOf(_DB_StreamRecord* s, const OCINumber& n, OCIInd ind) {
    int v = 0;
    if (ind != OCI_IND_NOTNULL || db_oci_NUMBER_to_int(s->conn, &n, 1, &v) != 0)
        return 0;
    return v;
}

// The current feature sized for `size` bytes of points and given them.
int fillFeature(_DB_StreamRecord* s, const void* bytes, int32_t size) {
    int rc = ZES_comp_feature_alloc_by_size(s->shape, LONG(s->layer->eflags), size);
    if (rc == ZE_INTERNAL_NOMEM)
        return ZE_OUT_OF_SVMEM;
    if (rc != 0)
        return rc;
    if (size > 0)
        std::memcpy(s->shape->comp, bytes, size_t(size));
    return 0;
}

// The failure of a LOB read: logged with the statement's DBMS code and
// recorded on the stream; -51.
int readFailed(_DB_StreamRecord* s, DB_SDA_DEF* sda, const char* format) {
    const DB_OCI_ERROR err = db_sda_oci_error(sda);
    ZES_print_zelerr(s->conn->error_log, 0, format, static_cast<int>(err.code));
    db_stream_err(s, err);
    return DB_ERR_DBMS;
}

// The row's points locator: the object's own in the object form; in the
// attribute form one found by the row's rowid.
int rowLocator(_DB_StreamRecord* s, DB_STGEOM_BUFFERS* x, int32_t row, OCILobLocator** out) {
    if (!x->attribute_form) {
        *out = stgeomFetchValueOf(x, row)->points;
        return *out ? 0 : ZE_INVALID_POINTER;
    }
    // The row id text as the session's characters (UTF-16 units).
    constexpr int kUnits = DB_STGEOM_ROWID_BYTES / 2;
    WCHAR id[kUnits + 1] = {};
    std::memcpy(id, x->d_rowids.data() + size_t(row) * DB_STGEOM_ROWID_BYTES,
                DB_STGEOM_ROWID_BYTES);
    for (int i = 0; i < kUnits; ++i)
        if (id[i] == u' ')
            id[i] = 0;
    WCHAR sql[600];
    ZES_wsprintf(sql, "SELECT a.%U.points FROM %U.%U a WHERE ROWID = :row_id",
                 s->layer->spatial_column, s->layer->owner, s->layer->table);
    DB_SDA_DEF sda;
    db_sda_init(s->conn, &sda);
    sda.nbnd_cols = 1;
    sda.ndfn_cols = 1;
    uint16_t len = uint16_t(ZES_wstrlen(id) * sizeof(WCHAR));
    int16_t ind = 0;
    OCILobLocator* lob = x->locators[row];
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":row_id", id, sizeof id, oradrv::ext::CHR, nullptr, &len);
    if (rc == 0)
        rc = db_sda_define_by_pos(&sda, 1, &lob, sizeof lob, oradrv::ext::BLOB, &ind, nullptr,
                                  nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&sda, 1);
    if (rc != 0) {
        const int r = readFailed(s, &sda, "S_copy_LOB_feature::OCILobRead error (%d)\n");
        db_sda_free(&sda);
        return r;
    }
    db_sda_free(&sda);
    *out = lob;
    return 0;
}

} // namespace

int db_stgeom_alloc_define_buffers(_DB_StreamRecord* stream) {
    if (!stream || !stream->conn || !stream->layer)
        return ZE_INVALID_POINTER;
    DB_STGEOM_BUFFERS* x = db_stgeom_section(stream);
    if (!x)
        return ZE_OUT_OF_SVMEM;
    int rc = db_stgeom_give_objects(stream, x);
    if (rc != 0)
        return rc;
    try {
        const size_t n = size_t(x->rows);
        for (std::vector<double>* v :
             {&x->d_minx, &x->d_miny, &x->d_maxx, &x->d_maxy, &x->d_area, &x->d_len})
            v->assign(n, 0.0);
        for (std::vector<int32_t>* v : {&x->d_entity, &x->d_numpts, &x->d_fid})
            v->assign(n, 0);
        x->d_rowids.assign(n * DB_STGEOM_ROWID_BYTES, 0);
        for (std::vector<int16_t>* v :
             {&x->d_entity_inds, &x->d_area_inds, &x->d_len_inds, &x->shared_inds, &x->slot_inds})
            v->assign(n, 0);
        x->slot_bytes = kSlotBytes;
        x->slots.assign(n * size_t(kSlotBytes), 0);
        x->slot_lens.assign(n, 0);
        x->slot_rcodes.assign(n, 0);
        x->kept.clear();
        x->kept_mark = 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

int db_stgeom_define_columns(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int position) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    if (!x || !sda || x->slots.empty())
        return ZE_INVALID_POINTER;
    // 1. The per-row marks cleared.
    for (int32_t i = 0; i < x->rows; ++i) {
        const size_t k = size_t(i);
        x->slot_inds[k] = 0;
        x->slot_lens[k] = 0;
        x->slot_rcodes[k] = 0;
        x->d_entity_inds[k] = 0;
    }
    const int P = x->points_position;
    char* slots = x->slots.data();
    const int32_t slot = x->slot_bytes;
    if (x->object_form) {
        // 2. The object, and the points item when the select list has one.
        x->attribute_form = 0;
        int rc = db_sda_define_object_by_pos(sda, position, x->tdo, x->objects.data(), 108,
                                             x->null_structs.data());
        if (rc == 0 && P > 0)
            rc = db_sda_define_array_by_pos(sda, P, slots, slot, oradrv::ext::LBI,
                                            x->slot_inds.data(), x->slot_lens.data(), slot,
                                            x->slot_rcodes.data());
        return rc;
    }
    // 3. Attribute by attribute.
    x->attribute_form = 1;
    int16_t* shared = x->shared_inds.data();
    int rc = db_sda_define_array_by_pos(sda, position, x->d_fid.data(), 4, oradrv::ext::INT,
                                        nullptr, nullptr, 4, nullptr);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(sda, P, slots, slot, oradrv::ext::LBI, x->slot_inds.data(),
                                        x->slot_lens.data(), slot, x->slot_rcodes.data());
    if (rc == 0)
        rc = db_sda_define_array_by_pos(sda, P + 1, x->d_numpts.data(), 4, oradrv::ext::INT, shared,
                                        nullptr, 4, nullptr);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(sda, P + 2, x->d_entity.data(), 4, oradrv::ext::INT,
                                        x->d_entity_inds.data(), nullptr, 4, nullptr);
    double* envelope[4] = {x->d_minx.data(), x->d_miny.data(), x->d_maxx.data(), x->d_maxy.data()};
    for (int k = 0; rc == 0 && k < 4; ++k)
        rc = db_sda_define_array_by_pos(sda, P + 3 + k, envelope[k], 8, oradrv::ext::FLT, shared,
                                        nullptr, 8, nullptr);
    int next = P + 7;
    if (rc == 0 && x->version_columns) {
        rc = db_sda_define_array_by_pos(sda, P + 7, x->d_area.data(), 8, oradrv::ext::FLT,
                                        x->d_area_inds.data(), nullptr, 8, nullptr);
        if (rc == 0)
            rc = db_sda_define_array_by_pos(sda, P + 8, x->d_len.data(), 8, oradrv::ext::FLT,
                                            x->d_len_inds.data(), nullptr, 8, nullptr);
        next = P + 9;
    }
    if (rc == 0)
        rc = db_sda_define_array_by_pos(sda, next, x->d_rowids.data(), DB_STGEOM_ROWID_BYTES,
                                        oradrv::ext::CHR, shared, nullptr, DB_STGEOM_ROWID_BYTES,
                                        nullptr);
    return rc;
}

void db_stgeom_get_type_columns(_DB_StreamRecord* stream, int32_t row) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    if (!x || row < 0 || row >= x->rows)
        return;
    DB_StgeomCurrent& c = x->current;
    const size_t k = size_t(row);
    if (x->attribute_form) {
        c = DB_StgeomCurrent{};
        c.entity = x->d_entity_inds[k] == 0 ? x->d_entity[k] : 0;
        c.numpts = x->d_numpts[k];
        c.minx = x->d_minx[k];
        c.miny = x->d_miny[k];
        c.maxx = x->d_maxx[k];
        c.maxy = x->d_maxy[k];
        return;
    }
    const ST_GEOMETRY_TYPE& v = *stgeomFetchValueOf(x, row);
    const ST_GEOMETRY_ind& i = *stgeomFetchIndsOf(x, row);
    c.entity = intOf(stream, v.entity, i.entity);
    c.numpts = intOf(stream, v.numpts, i.numpts);
    c.minx = numberOf(stream, v.minx, i.minx);
    c.miny = numberOf(stream, v.miny, i.miny);
    c.maxx = numberOf(stream, v.maxx, i.maxx);
    c.maxy = numberOf(stream, v.maxy, i.maxy);
    c.minz = numberOf(stream, v.minz, i.minz);
    c.maxz = numberOf(stream, v.maxz, i.maxz);
    c.minm = numberOf(stream, v.minm, i.minm);
    c.maxm = numberOf(stream, v.maxm, i.maxm);
    c.area = numberOf(stream, v.area, i.area);
    c.len = numberOf(stream, v.len, i.len);
}

int db_stgeom_copy_shape(_DB_StreamRecord* stream, _ZE_ShapeRecord* feature, int32_t row) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    if (!x || !feature || row < 0 || row >= x->rows)
        return ZE_INVALID_POINTER;
    const DB_StgeomCurrent& c = x->current;
    feature->fid = ULONG(x->d_fid[size_t(row)]);
    feature->numofpts = c.numpts;
    feature->entity = SHORT(c.entity & 0xFFFF);
    toSystem(stream, c.minx, &feature->envelope[0], 1);
    toSystem(stream, c.maxx, &feature->envelope[2], 1);
    toSystem(stream, c.miny, &feature->envelope[1], 2);
    toSystem(stream, c.maxy, &feature->envelope[3], 2);
    if (stream->layer->eflags & kStgeomFetchHasZ) {
        toSystem(stream, c.minz, &feature->zrange[0], 3);
        toSystem(stream, c.maxz, &feature->zrange[1], 3);
    }
    if (stream->layer->eflags & kStgeomFetchHasM) {
        toSystem(stream, c.minm, &feature->mrange[0], 4);
        toSystem(stream, c.maxm, &feature->mrange[1], 4);
    }
    feature->area = 0;
    feature->length = 0;
    return 0;
}

int db_stgeom_get_points(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int32_t row) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    if (!x || !sda || !stream->shape || row < 0 || row >= x->rows)
        return ZE_INVALID_POINTER;
    // 1. The full length from the header of the fetched points.
    const char* at = x->slots.data() + size_t(row) * size_t(x->slot_bytes);
    const int32_t full = db_feature_stored_size(at, x->slot_bytes);
    if (full < 0)
        return ZE_BAD_COMPRESSED_FEATURE;
    // 2. Its buffer.
    std::vector<char>* buffer = nullptr;
    try {
        if (stream->search != nullptr) {
            x->kept.emplace_back(size_t(full));
            buffer = &x->kept.back();
        } else {
            if (x->read_buffer.size() < size_t(full))
                x->read_buffer.resize(size_t(full));
            buffer = &x->read_buffer;
        }
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
    // 3. The whole value through the row's locator.
    OCILobLocator* lob = nullptr;
    int rc = rowLocator(stream, x, row, &lob);
    if (rc != 0)
        return rc;
    uint32_t amount = uint32_t(full);
    rc = db_sda_LOB_read(sda, lob, buffer->data(), uint32_t(full), 1, &amount, ZE_BLOB_TYPE);
    if (rc != 0 && rc != 99)
        return readFailed(stream, sda, "S_copy_LOB_feature::OCILobRead error (%d)\n");
    if (amount < uint32_t(full)) {
        ZES_print_zelerr(stream->conn->error_log, 0,
                         "S_copy_LOB_feature::Cannot read LOB of (%d) Bytes\n", full);
        return DB_ERR_DBMS;
    }
    // 4. Into the current feature.
    rc = fillFeature(stream, buffer->data(), full);
    if (rc != 0)
        return rc;
    x->kept_mark = int32_t(x->kept.size());
    return 0;
}

int db_stgeom_copy_feature(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int32_t row, LONG fid) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    _ZE_ShapeRecord* f = stream ? stream->shape : nullptr;
    if (!x || !sda || !f || !stream->layer || row < 0 || row >= x->rows)
        return ZE_INVALID_POINTER;
    const size_t k = size_t(row);
    int rc = 0;
    if (!x->attribute_form && x->points_position <= 0) {
        // The whole object: its points came with it, complete.
        if (stgeomFetchIndsOf(x, row)->_atomic == OCI_IND_NULL ||
            stgeomFetchIndsOf(x, row)->points == OCI_IND_NULL)
            return 0;
        const OCILobLocator* lob = stgeomFetchValueOf(x, row)->points;
        if (!lob)
            return 0;
        rc = fillFeature(stream, lob->bytes.data(), int32_t(lob->bytes.size()));
    } else {
        // 1-2. The points of the fetch buffer, or through the locator when
        // they were cut.
        const char* at = x->slots.data() + k * size_t(x->slot_bytes);
        const uint16_t code = x->slot_rcodes[k];
        if (code == 1405 || x->slot_inds[k] == -1)
            return 0;
        const int32_t size =
            code == 0 ? int32_t(x->slot_lens[k]) : db_feature_stored_size(at, x->slot_bytes);
        if (code == 1406 && size > kInlineTruncated) {
            rc = db_stgeom_get_points(stream, sda, row);
            if (rc != 0) {
                ZES_print_zelerr(stream->conn->error_log, 0,
                                 "db_copy_feature_row Error fetching POINTS buffer (%d/%d).\n",
                                 int(fid), rc);
                return rc;
            }
        } else if (code == 0 || code == 1406) {
            if (size < 0 || size > x->slot_bytes)
                return ZE_BAD_COMPRESSED_FEATURE;
            rc = fillFeature(stream, at, size);
        } else {
            ZES_print_zelerr(stream->conn->error_log, 0,
                             "db_copy_feature_row Error fetching POINTS data (%d/%d).\n", int(code),
                             int(f->fid));
            db_stream_err(stream, db_sda_oci_error(sda));
            return DB_ERR_DBMS;
        }
    }
    if (rc != 0)
        return rc;
    // 3. The numbers of the row.
    db_stgeom_get_type_columns(stream, row);
    const DB_StgeomCurrent& c = x->current;
    f->fid = ULONG(fid);
    f->numofpts = c.numpts;
    f->entity = SHORT(c.entity & 0xFFFF);
    toSystem(stream, c.minx, &f->envelope[0], 1);
    toSystem(stream, c.maxx, &f->envelope[2], 1);
    toSystem(stream, c.miny, &f->envelope[1], 2);
    toSystem(stream, c.maxy, &f->envelope[3], 2);
    if (stream->layer->eflags & kStgeomFetchHasZ) {
        toSystem(stream, c.minz, &f->zrange[0], 3);
        toSystem(stream, c.maxz, &f->zrange[1], 3);
    }
    if (stream->layer->eflags & kStgeomFetchHasM) {
        toSystem(stream, c.minm, &f->mrange[0], 4);
        toSystem(stream, c.maxm, &f->mrange[1], 4);
    }
    f->area = c.area;
    f->length = c.len;
    return 0;
}

int db_stgeom_gen_select_cols(_DB_StreamRecord* stream) {
    DB_STGEOM_BUFFERS* x = db_stgeom_section(stream);
    if (!x || !stream->layer)
        return ZE_INVALID_POINTER;
    try {
        const std::u16string c(stream->layer->spatial_column);
        x->select_items = u"st_." + c + u".entity,st_." + c + u".numpts,st_." + c + u".points";
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}
