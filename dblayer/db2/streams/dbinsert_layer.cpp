// Insert streams into layer tables: the layer of the table, the shape
// writer in the INSERT text, the shape blob each row's shape is handed to
// DB2 in, and the extent the written shapes widen.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dbfeat.h"
#include "dbget_layer.h"
#include "dbinsert.h"
#include "dblayer_cache.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbstream.h"
#include "shapegeom.h"
#include "zelcheck.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr int kDilNoDbms = -37;
constexpr ULONG kDilPoint = 2, kDilLine = 4, kDilSimpleLine = 8, kDilArea = 16;
constexpr ULONG kDilMultipart = 0x40000;
constexpr ULONG kDilHasZ = 0x10000, kDilHasM = 0x80000;
constexpr size_t kDilTailBytes = 95;

// The extender's geometry type of the layer's shape kinds: 1 point, 3
// line, 5 area, each plus 6 for multipart; 0 for a mixture or none.
int dilGeoType(ULONG eflags) {
    const bool point = (eflags & kDilPoint) != 0;
    const bool line = (eflags & (kDilLine | kDilSimpleLine)) != 0;
    const bool area = (eflags & kDilArea) != 0;
    if (int(point) + int(line) + int(area) != 1)
        return 0;
    const int base = point ? 1 : line ? 3 : 5;
    return (eflags & kDilMultipart) != 0 ? base + 6 : base;
}

int dilShapeError(int rc) {
    return rc == SG_OUT_OF_MEMORY ? int(ZE_OUT_OF_SVMEM) : ZES_map_shape_error_to_zel(rc);
}

} // namespace

int db_insert_find_layer(_DB_StreamRecord* s, DB_InsertStream* ins, const WCHAR* table,
                         int16_t count, WCHAR** names, LONG privilege) {
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info_by_table_name(s->conn, s, table, nullptr, s->user, &layer);
    if (rc == kDilNoDbms)
        return 0;
    if (rc != 0)
        return rc;
    if ((layer->privileges & privilege) == 0) {
        rc = db_access_info_get(s->conn, s, layer);
        if (rc != 0 && rc != DB_INSERT_NO_PRIVILEGE)
            return rc;
        if ((layer->privileges & privilege) == 0)
            return DB_INSERT_NO_PRIVILEGE;
    }
    if (db_query_check_name(layer->spatial_column, 0) != 0)
        return DB_INSERT_NAME_SYNTAX;
    db_stream_set_layer(s, layer);
    ins->layer = layer;
    for (int16_t i = 0; i < count && ins->shape_index < 0; ++i) {
        WCHAR owner[DB_OWNER_UNITS], tab[DB_TABLE_UNITS], column[DB_COLUMN_UNITS];
        db_parse_column_name(s->conn, names[i], s->user, nullptr, owner, tab, column);
        if (ZES_wstrcasecmp(column, layer->spatial_column) == 0)
            ins->shape_index = i;
    }
    return 0;
}

int db_insert_shape_writer(_DB_StreamRecord*, DB_InsertStream* ins, SQLStringBuilder* text) {
    int32_t srid = 0;
    if (ins->layer == nullptr || SgCoordRefGetSrId(ins->layer->coordref, &srid) != 0)
        return ZE_FAILURE;
    return db_shape_writer_text(dilGeoType(ins->layer->eflags), srid, text);
}

int db_insert_shape_blob(_DB_StreamRecord* s, DB_InsertStream* ins, const _ZE_ShapeRecord* shape) {
    const _ZE_LayerRecord* layer = ins->layer;
    if (layer == nullptr || shape == nullptr || shape->comp == nullptr)
        return ZE_INVALID_POINTER;
    const LONG size = ZES_get_compressed_buffer_size(shape);
    if (size <= 0)
        return ZE_BAD_COMPRESSED_FEATURE;
    // The measures come from the shape library's own form of the shape.
    if (ins->work == nullptr && ZES_shape_create(layer->coordref, &ins->work) != 0)
        return ZE_OUT_OF_SVMEM;
    // The library's shape made active, then given the layer's reference
    // (once a stream: its rows are the layer's).
    int rc = 0;
    if (ins->work_sg == nullptr) {
        rc = SgsShapeSetActive(&ins->work_sg);
        if (rc == 0)
            rc = SgShapeSetCoordRef(ins->work_sg, layer->coordref);
        if (rc != 0) {
            SgShapeFree(ins->work_sg);
            ins->work_sg = nullptr;
            return dilShapeError(rc);
        }
    }
    rc = ZES_comp_feature_alloc_by_size(ins->work, LONG(layer->eflags), size);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? int(ZE_OUT_OF_SVMEM) : rc;
    std::memcpy(ins->work->comp, shape->comp, size_t(size));
    ins->work->numofpts = shape->numofpts;
    ins->work->entity = shape->entity;
    if ((rc = ZES_feature_uncompress(1, ins->work, nullptr)) != 0)
        return rc == ZE_INTERNAL_NOMEM ? int(ZE_OUT_OF_SVMEM) : rc;
    if ((rc = ZES_shape_to_sg(ins->work, ins->work_sg)) != 0)
        return rc;
    SG_ENVELOPE e{};
    double area = 0, length = 0, z[2] = {0, 0}, m[2] = {0, 0};
    if ((rc = SgShapeGetExtent(ins->work_sg, 0, &e)) != 0)
        return dilShapeError(rc);
    const bool has_z = (layer->eflags & kDilHasZ) != 0, has_m = (layer->eflags & kDilHasM) != 0;
    if (has_z && (rc = SgShapeGetZRange(ins->work_sg, 0, &z[0], &z[1])) != 0)
        return dilShapeError(rc);
    if (has_m && (rc = SgShapeGetMRange(ins->work_sg, 0, &m[0], &m[1])) != 0)
        return dilShapeError(rc);
    const SHORT entity = shape->entity;
    if ((entity & 8) != 0 && (rc = SgShapeGetArea(ins->work_sg, 0, &area)) != 0)
        return dilShapeError(rc);
    if ((entity & (2 | 4 | 8)) != 0 && (rc = SgShapeGetLength(ins->work_sg, 0, &length)) != 0)
        return dilShapeError(rc);
    int32_t srid = 0;
    SgCoordRefGetSrId(layer->coordref, &srid);
    const size_t need = 8 + size_t(size) + kDilTailBytes;
    if (need > ins->shape_blob_bytes) {
        auto* grown = static_cast<unsigned char*>(std::realloc(ins->shape_blob, need));
        if (grown == nullptr)
            return ZE_OUT_OF_SVMEM;
        ins->shape_blob = grown;
        ins->shape_blob_bytes = need;
    }
    unsigned char* p = ins->shape_blob;
    std::memset(p, 0, 8);
    ZES_encode_varLONG(shape->entity, ZES_encode_varLONG(shape->numofpts, p));
    p += 8;
    std::memcpy(p, shape->comp, size_t(size));
    p += size;
    *p++ = has_z ? '1' : '0';
    *p++ = has_m ? '1' : '0';
    *p++ = '1';
    p = SgPutInteger(p, srid);
    p = SgPutDouble(p, e.minx);
    p = SgPutDouble(p, e.miny);
    p = SgPutDouble(p, e.maxx);
    p = SgPutDouble(p, e.maxy);
    if (has_z) {
        p = SgPutDouble(p, z[0]);
        p = SgPutDouble(p, z[1]);
    }
    if (has_m) {
        p = SgPutDouble(p, m[0] != m[0] ? -1.0 : m[0]);
        p = SgPutDouble(p, m[1] != m[1] ? -1.0 : m[1]);
    }
    if ((entity & 8) != 0)
        p = SgPutDouble(p, area);
    if ((entity & (2 | 4 | 8)) != 0)
        p = SgPutDouble(p, length);
    ins->shape_blob_used = size_t(p - ins->shape_blob);
    ins->shape_env[0] = e.minx, ins->shape_env[1] = e.miny;
    ins->shape_env[2] = e.maxx, ins->shape_env[3] = e.maxy;
    ins->shape_z[0] = has_z ? z[0] : 0, ins->shape_z[1] = has_z ? z[1] : 0;
    ins->shape_m[0] = has_m ? m[0] : std::nan(""), ins->shape_m[1] = has_m ? m[1] : std::nan("");
    ins->anno_text[0] = 0;
    if (shape->anno != nullptr)
        ZES_wstrncpy(ins->anno_text, shape->anno->text, DB_INSERT_ANNO_UNITS - 1);
    ins->anno_text[DB_INSERT_ANNO_UNITS - 1] = 0;
    (void)s;
    return 0;
}

int db_insert_bind_shape(_DB_StreamRecord* s, DB_InsertStream* ins) {
    const int i = ins->shape_index;
    const bool present = ins->ind[i] != SQL_NULL_DATA;
    ins->ind[i] = present ? SQLLEN(ins->shape_blob_used) : SQL_NULL_DATA;
    ins->anno_ind = present ? SQL_NTS : SQL_NULL_DATA;
    db_cli_set_bind_pos(&ins->def, i + 1);
    int rc = db_cli_bind_by_pos(&ins->def, SQL_C_BINARY, SQL_BLOB, ins->shape_blob_used,
                                ins->shape_blob, SQLLEN(ins->shape_blob_used), &ins->ind[i]);
    if (rc == 0) {
        db_cli_set_bind_pos(&ins->def, i + 2);
        rc = db_cli_bind_by_pos(&ins->def, SQL_C_WCHAR, SQL_VARCHAR, ZE_ANNO_TEXT_LEN,
                                ins->anno_text, sizeof ins->anno_text, &ins->anno_ind);
    }
    if (rc != 0) {
        db_cli_set_stream_err(&ins->def, s);
        db_cli_close(&ins->def);
        return DB_CLI_ERR_DBMS;
    }
    return 0;
}

int db_insert_grow_extent(_DB_StreamRecord* s, DB_InsertStream* ins) {
    if (ins->layer == nullptr || ins->shape_index < 0 ||
        ins->ind[ins->shape_index] == SQL_NULL_DATA)
        return 0;
    return db_layer_update_extent(s, ins->shape_env[0], ins->shape_env[1], ins->shape_env[2],
                                  ins->shape_env[3], ins->shape_z[0], ins->shape_m[0],
                                  ins->shape_z[1], ins->shape_m[1]);
}

void db_insert_free_layer(DB_InsertStream* ins) {
    if (ins->work != nullptr)
        ZES_shape_free(ins->work);
    if (ins->work_sg != nullptr)
        SgShapeFree(ins->work_sg);
    ins->work = nullptr;
    ins->work_sg = nullptr;
}
