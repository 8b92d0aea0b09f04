// Layer definitions of a DB2 instance (dblayer_io.h).
#include "dblayer_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbcatalog_cache_layers.h"
#include "dbcli.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbgse_sp.h"
#include "dbinsert.h"
#include "dblayer_io_index.h"
#include "dbname.h"
#include "dbproc_call.h"
#include "dbsequence.h"
#include "dbsref_io.h"
#include "dbtable_io.h"
#include "dbtable_stats.h"
#include "shapegeom.h"
#include "zel_errors.h"
#include "zelalloc.h"
#include "zelcheck.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

using dbproc::LyProcCall;

// db_save_spatial_index compares this text with the property column to decide between updating a
// row and inserting one. With a changed value it would no longer match rows already stored and
// would add a second row for the same table.
const char kLySpatialIndexProperty[] = "ZELSpatialIndex";
const char kLyMetadataGenerator[] = "ZEL.METADATA_ID_GENERATOR";
// lyUpdateDefinition tests this bit in the incoming record and in the stored one. A move starts
// when the incoming record has it and the stored one does not.
constexpr ULONG kLyMoveShapes = 8;         // layer_mask: move the shapes to the new reference
constexpr int64_t kLyShapeHeaderBytes = 8; // varLONG points and entity ahead of the buffer
constexpr LONG kLyRegMultiversion = 0x8;   // registration flag: multiversioned
constexpr int kLyNoRowIdColumn = -186;     // the registration has no row-id column
constexpr int kLyConstraintNameUnits = 32; // a check constraint's name, in units

// The reference's cluster tolerances (0 where it has none).
void lyTolerances(SG_COORDREF ref, double tol[3]) {
    // Each test is written as !(x > 0) rather than x <= 0, so a tolerance that is not a number
    // also becomes 0. A failed read gives 0 as well, and the caller never sees an error.
    if (SgCoordRefGetXYClusterTol(ref, &tol[0]) != 0 || !(tol[0] > 0))
        tol[0] = 0;
    if (SgCoordRefGetZClusterTol(ref, &tol[1]) != 0 || !(tol[1] > 0))
        tol[1] = 0;
    if (SgCoordRefGetMClusterTol(ref, &tol[2]) != 0 || !(tol[2] > 0))
        tol[2] = 0;
}

// Copies in without its leading and trailing white space (blank and tab to carriage return), cut
// to fit out. units counts the terminator: with units 5, "  abcdef " trims to six characters and
// is stored as "abcd". Text of white space alone gives an empty string, which is how
// DB_sp_layers_def_insert recognises a blank table name.
void lyTrimmed(const WCHAR* in, WCHAR* out, size_t units) {
    size_t n = ZES_wstrlen(in);
    size_t b = 0;
    auto space = [](WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (b < n && space(in[b]))
        ++b;
    while (n > b && space(in[n - 1]))
        --n;
    n -= b;
    if (n >= units)
        n = units - 1;
    std::memcpy(out, in + b, n * sizeof(WCHAR));
    out[n] = 0;
}

// A copy of a name fit to stand between apostrophes (room for each doubled).
void lyQuotedCopy(const WCHAR* in, WCHAR* out, int units) {
    // Half the buffer is the most that can be taken, since doubling could fill the rest. With
    // units 66, at most 32 characters are copied; if all were apostrophes they would become 64,
    // and the terminator still fits. A longer name is cut without notice.
    ZES_wstrncpy(out, in, units / 2 - 1);
    out[units / 2 - 1] = 0;
    db_sql_embed_quotes(out);
}

// The coordinate system texts of two references are the same (none on
// both counts as the same): the shapes then only move to the new grid.
bool lySameSystem(SG_COORDREF a, SG_COORDREF b) {
    // The strings are sized as raw buffers and padded with zeros, so the comparison goes through
    // c_str() and stops at the first terminator. A description that cannot be read counts as
    // different, which sends the shapes through lyProject instead of the plain grid change.
    std::string ta(SG_DESCRIPTION_MAX + 1, '\0'), tb(SG_DESCRIPTION_MAX + 1, '\0');
    if (SgCoordRefGetDescription(a, ta.data()) != 0 || SgCoordRefGetDescription(b, tb.data()) != 0)
        return false;
    return std::strcmp(ta.c_str(), tb.c_str()) == 0;
}

// Translates a shape library code into an engine code. Running out of memory is picked out first,
// so that callers see the same ZE_OUT_OF_SVMEM here as from a failed allocation.
int lyShapeError(int rc) {
    return rc == SG_OUT_OF_MEMORY ? int(ZE_OUT_OF_SVMEM) : ZES_map_shape_error_to_zel(rc);
}

// One stored value of the spatial column as an engine record on ref.
int lyDecodeStored(const std::vector<unsigned char>& bytes, LONG eflags, ZE_SHAPE shape) {
    // The stored value is an 8-byte slot with two variable-length numbers (points, entity), then
    // the compressed buffer, which has its own 8-byte header opening with the body length. For a
    // 50-byte value the body may be at most 50 - 16 = 34 bytes; the buffer to copy is then 34 + 8
    // = 42 bytes from offset 8, ending exactly at byte 50.
    const unsigned char* at = bytes.data();
    const int64_t n = int64_t(bytes.size());
    if (n < 2 * kLyShapeHeaderBytes)
        return ZE_BAD_COMPRESSED_FEATURE;
    LONG points = 0, entity = 0, body = 0;
    const unsigned char* p = ZES_decode_varLONG_bounded(at, at + kLyShapeHeaderBytes, &points);
    if (p != nullptr)
        p = ZES_decode_varLONG_bounded(p, at + kLyShapeHeaderBytes, &entity);
    const unsigned char* comp = at + kLyShapeHeaderBytes;
    // All lengths are checked before anything is allocated or copied. The entity limit is the
    // largest value a SHORT holds, as it is narrowed to one below, and the body limit keeps the
    // memcpy inside the bytes that were read.
    if (p == nullptr || points < 0 || entity < 0 || entity > 0x7fff ||
        ZES_decode_varLONG_bounded(comp, comp + 4, &body) == nullptr || body < 0 ||
        body > n - 2 * kLyShapeHeaderBytes)
        return ZE_BAD_COMPRESSED_FEATURE;
    const LONG size = LONG(body + kLyShapeHeaderBytes);
    int rc = ZES_comp_feature_alloc_by_size(shape, eflags, size);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? int(ZE_OUT_OF_SVMEM) : rc;
    std::memcpy(shape->comp, comp, size_t(size));
    // The point count and entity lie outside the compressed buffer, so they are set by hand, and
    // before the record is uncompressed.
    shape->numofpts = points;
    shape->entity = SHORT(entity);
    rc = ZES_feature_uncompress(0, shape, nullptr);
    return rc == ZE_INTERNAL_NOMEM ? int(ZE_OUT_OF_SVMEM) : rc;
}

// A value in system units of one grid (origin, units) on another; false
// when it leaves the new grid.
bool lyRegrid(ZE_INT64& v, double from_origin, double from_units, double to_origin,
              double to_units) {
    // The value goes to plane coordinates and back. For example 1000 with origin 0 and 10 units is
    // 100 in the plane; on a grid with origin -50 and 100 units it becomes (100 + 50) * 100 =
    // 15000.
    const double plane = double(v) / from_units + from_origin;
    const double moved = std::nearbyint((plane - to_origin) * to_units);
    // The upper limit lies just below 2 to the power 53, up to which a double holds whole numbers
    // exactly. The negated form also refuses a result that is not a number, and v keeps its old
    // value on refusal.
    if (!(moved >= 0 && moved < 9.0e15))
        return false;
    v = ZE_INT64(moved);
    return true;
}

// The points, Z and measures of a record (a shape, or a part of its
// annotation: its leader line or placement) re-expressed on the grid of to
// (the same coordinate system as from); the separators between parts stay.
int lyRegridPoints(ZE_SHAPE shape, bool has_z, bool has_m, SG_COORDREF from, SG_COORDREF to) {
    // Works in place on the interleaved x, y pairs and on the parallel Z and measure arrays. If a
    // point falls off the new grid, the points before it have already been changed, so the record
    // is half moved and must not be used; lyMoveTable ends its loop on that error.
    double fx = 0, fy = 0, fu = 1, tx = 0, ty = 0, tu = 1;
    SgCoordRefGetXY(from, &fx, &fy, &fu);
    SgCoordRefGetXY(to, &tx, &ty, &tu);
    double fz = 0, fzu = 1, tz = 0, tzu = 1, fm = 0, fmu = 1, tm = 0, tmu = 1;
    SgCoordRefGetZ(from, &fz, &fzu);
    SgCoordRefGetZ(to, &tz, &tzu);
    SgCoordRefGetM(from, &fm, &fmu);
    SgCoordRefGetM(to, &tm, &tmu);
    // The units divide in lyRegrid, so zero or negative units are refused before the first point.
    // x and y share one unit value but have separate origins.
    if (!(fu > 0 && tu > 0))
        return ZE_INVALID_COORDREF;
    for (LONG i = 0; i < shape->numofpts; ++i) {
        // The mark between two paths or rings is no position.
        if (shape->pts[2 * i] == ZES_PART_SEPARATOR && shape->pts[2 * i + 1] == ZES_PART_SEPARATOR)
            continue;
        if (!lyRegrid(shape->pts[2 * i], fx, fu, tx, tu) ||
            !lyRegrid(shape->pts[2 * i + 1], fy, fu, ty, tu))
            return ZES_map_shape_error_to_zel(SG_COORD_OUT_OF_BOUNDS);
        // Z values are left as they are when the layer has none, the array is absent or either
        // reference has no usable Z units. This is not an error, unlike missing x, y units;
        // measures follow the same rule.
        if (has_z && shape->z != nullptr && fzu > 0 && tzu > 0 &&
            !lyRegrid(shape->z[i], fz, fzu, tz, tzu))
            return ZES_map_shape_error_to_zel(SG_COORD_OUT_OF_BOUNDS);
        if (has_m && shape->m != nullptr && fmu > 0 && tmu > 0 &&
            !lyRegrid(shape->m[i], fm, fmu, tm, tmu))
            return ZES_map_shape_error_to_zel(SG_COORD_OUT_OF_BOUNDS);
    }
    return 0;
}

// The record re-expressed on the grid of to, its annotation's leader line
// and placement with it (Z and measures where the layer has them).
int lyMoveToGrid(ZE_SHAPE shape, LONG eflags, SG_COORDREF from, SG_COORDREF to) {
    // The layer's flags decide whether Z and measures are moved; lyRegridPoints then also asks
    // whether the record really has the arrays.
    const bool has_z = (eflags & 0x10000) != 0, has_m = (eflags & 0x80000) != 0;
    int rc = lyRegridPoints(shape, has_z, has_m, from, to);
    if (rc == 0 && shape->anno != nullptr)
        for (ZE_SHAPE part : {shape->anno->leader_line, shape->anno->placement})
            if (rc == 0 && part != nullptr && part->pts != nullptr) {
                // The part keeps the length and area of its points as read.
                ZES_settle_length_and_area(part);
                rc = lyRegridPoints(part, has_z, has_m, from, to);
                if (rc == 0 && part->coordref != nullptr)
                    SgCoordRefDuplicate(to, part->coordref);
            }
    if (rc != 0)
        return rc;
    // The record takes the new reference only after its own points and those of its annotation are
    // all moved. The last call therefore works on coordinates and a reference that agree.
    SgCoordRefDuplicate(to, shape->coordref);
    return ZES_calc_notransmit_fields_deferred(shape);
}

// The record projected from its reference into to through the shape
// library; moved holds the result.
int lyProject(ZE_SHAPE shape, SG_COORDREF from, SG_COORDREF to, ZE_SHAPE moved) {
    // The record is converted to a library shape on from, changed into a second one on to, and
    // converted back into moved. The parts of the annotation go the same way by a recursive call.
    // moved may still hold what an earlier row left in it, so the annotation and CAD steps below
    // either overwrite or clear what is there.
    SG_SHAPE a = nullptr, b = nullptr;
    int rc = SgShapeCreate(from, &a);
    if (rc == 0)
        rc = SgShapeCreate(to, &b);
    if (rc != 0)
        rc = ZE_OUT_OF_SVMEM;
    if (rc == 0)
        rc = ZES_stored_shape_to_sg(shape, a);
    if (rc == 0) {
        rc = SgShapeChangeCoordRef(a, to, nullptr, b);
        if (rc != 0)
            rc = lyShapeError(rc);
    }
    if (rc == 0)
        rc = ZES_shape_from_sg(b, moved);
    // Both handles start as null and are released here whatever happened above, so no step in
    // between may return early.
    if (a != nullptr)
        SgShapeFree(a);
    if (b != nullptr)
        SgShapeFree(b);
    // The annotation goes with the projected shape, its leader line and
    // placement projected too.
    if (rc == 0 && shape->anno != nullptr && ZES_anno_info_ok(shape->anno) == 0) {
        // moved is reused from row to row, so its annotation may already exist; it is created the
        // first time one is needed.
        if (moved->anno == nullptr && ZES_anno_create(&moved->anno) != 0)
            rc = ZE_OUT_OF_SVMEM;
        if (rc == 0)
            rc = ZES_anno_copy(shape->anno, moved->anno);
        // The loop takes the addresses of the two pointers because a projected part replaces the
        // old one in moved. A part that is missing or has no points stays as copied, and after a
        // failure the remaining part is passed over.
        for (ZE_SHAPE* part : {&moved->anno->leader_line, &moved->anno->placement}) {
            if (rc != 0 || *part == nullptr || (*part)->pts == nullptr || (*part)->numofpts <= 0)
                continue;
            // A part read from a record has no reference of its own: it is on
            // the shape's.
            ZE_SHAPE projected = nullptr;
            if ((*part)->coordref == nullptr && SgCoordRefCreate(&(*part)->coordref) != 0) {
                rc = ZE_OUT_OF_SVMEM;
                continue;
            }
            // The copied part still has coordinates on the old reference, so it is labelled with
            // from before it is projected.
            SgCoordRefDuplicate(from, (*part)->coordref);
            // Z and measures only where the shape has them (the decoder
            // gives every part both).
            if (shape->z == nullptr) {
                ZES_free((*part)->z);
                (*part)->z = nullptr;
            }
            if (shape->m == nullptr) {
                ZES_free((*part)->m);
                (*part)->m = nullptr;
            }
            rc = ZES_shape_create(to, &projected) == 0 ? 0 : int(ZE_OUT_OF_SVMEM);
            if (rc == 0)
                rc = lyProject(*part, from, to, projected);
            if (rc == 0) {
                // The new part takes the place of the old one, which is freed first; from then on
                // it belongs to moved's annotation. On failure the old part stays in place and the
                // unfinished one is freed.
                ZES_shape_free(*part);
                *part = projected;
            } else if (projected != nullptr) {
                ZES_shape_free(projected);
            }
        }
    } else if (rc == 0 && moved->anno != nullptr) {
        // An annotation left over from an earlier row would otherwise be written out with this
        // shape, which has none.
        ZES_anno_free(moved->anno);
        moved->anno = nullptr;
    }
    // And its CAD bytes as they are.
    if (rc == 0 && shape->cad != nullptr && shape->cad->length > 0) {
        // The length is set only after the buffer has been allocated and filled, so a failed
        // allocation does not leave a length that covers bytes never copied.
        if (moved->cad == nullptr && ZES_cad_create(&moved->cad) != 0)
            rc = ZE_OUT_OF_SVMEM;
        if (rc == 0 && ZES_cad_allocate_buffer(moved->cad, shape->cad->length) != 0)
            rc = ZE_OUT_OF_SVMEM;
        if (rc == 0) {
            std::memcpy(moved->cad->data, shape->cad->data, size_t(shape->cad->length));
            moved->cad->length = shape->cad->length;
        }
    } else if (rc == 0 && moved->cad != nullptr) {
        // Setting the length to 0 is enough to drop an earlier row's CAD bytes; the structure
        // itself stays for the next row that has some.
        moved->cad->length = 0;
    }
    return rc;
}

// One spatial value with the key needed to write it back. bytes is the stored form that
// lyDecodeStored takes apart. state_id is 0 for rows of the business table, where it is not part
// of the key.
struct LyStoredRow {
    int32_t row_id;
    int64_t state_id;
    std::u16string anno; // the shape's annotation text (kept beside its buffer)
    std::vector<unsigned char> bytes;
};

// Every shape of table (the layer's own, or its adds table, whose rows are
// told apart by row id and state) read back with its key.
int lyReadShapes(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, const WCHAR* table,
                 const WCHAR* rowid, bool with_state, std::vector<LyStoredRow>& rows) {
    // Whatever the table, the query has the same four columns: without states a constant 0 stands
    // in the second one. The bindings and the fetch loop therefore need no second form.
    WCHAR sql[4 * ZE_LAYER_TABLE_LEN + 160];
    // The annotation text before the buffer: the buffer is read in pieces,
    // after the bound columns.
    ZES_wsprintf(sql,
                 "SELECT %U, %s, DB2GSE.ZelAnnotation(%U), DB2GSE.AsZel(%U) FROM %U.%U WHERE %U "
                 "IS NOT NULL",
                 rowid, with_state ? "ZEL_STATE_ID" : "0", layer->spatial_column,
                 layer->spatial_column, layer->owner, table, layer->spatial_column);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t id = 0;
    int64_t state = 0;
    WCHAR anno[ZE_ANNO_TEXT_LEN + 1] = {0};
    SQLLEN id_ind = 0, state_ind = 0, anno_ind = 0;
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, &id_ind);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SBIGINT, &state, 0, &state_ind);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, anno, sizeof anno, &anno_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // A spatial value can be of any length, so it is not bound but collected piece by piece
    // through this buffer.
    std::vector<unsigned char> chunk(64 * 1024);
    while (rc == 0) {
        rc = db_cli_fetch(&def);
        if (rc != 0)
            break;
        LyStoredRow row{id, state_ind == SQL_NULL_DATA ? 0 : state, {}, {}};
        if (anno_ind != SQL_NULL_DATA) {
            // A text that fills the buffer is cut at its last unit, so the conversion to a string
            // always finds an end.
            anno[ZE_ANNO_TEXT_LEN] = 0;
            row.anno = anno;
        }
        // A return of 1 means that more of the value follows, 0 that this was the last piece. A
        // value of 150000 bytes arrives as two full pieces of 65536 and a last one of 18928.
        for (;;) {
            SQLLEN ind = 0;
            const int got =
                db_cli_get_data(&def, 4, SQL_C_BINARY, chunk.data(), SQLLEN(chunk.size()), &ind);
            if (got != 0 && got != 1) {
                rc = got;
                break;
            }
            if (ind == SQL_NULL_DATA)
                break;
            // While more data follows, the indicator gives what was left before the call, or no
            // total at all, and not the size of this piece. The whole buffer is taken in those
            // cases, and the indicator is trusted only when it fits the buffer.
            const size_t n = got == 1 || ind == SQL_NO_TOTAL || ind > SQLLEN(chunk.size())
                                 ? chunk.size()
                                 : size_t(ind);
            row.bytes.insert(row.bytes.end(), chunk.begin(), chunk.begin() + long(n));
            if (got == 0)
                break;
        }
        if (rc != 0)
            break;
        // A row without a key could not be addressed by the later UPDATE, and an empty value has
        // nothing to decode. Such rows are left out and do not count as errors.
        if (id_ind != SQL_NULL_DATA && !row.bytes.empty())
            rows.push_back(std::move(row));
    }
    // Running out of rows is the normal end of the loop. Any other code is copied from the
    // statement to the connection before the statement is freed.
    if (rc == DB_CLI_END_OF_ROWS)
        rc = 0;
    if (rc != 0)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    return rc;
}

// Moves every shape of table onto the layer's new reference
// (layer->coordref, its srid already set): each one decoded on the old
// reference, moved to the new grid (or projected when the coordinate
// systems differ) and written back with its measures. The caller's
// transaction holds the updates; any failure leaves them to its rollback.
int lyMoveTable(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, const WCHAR* table,
                const WCHAR* rowid, bool with_state, SG_COORDREF from) {
    // All rows are read into memory and the cursor closed before the first update, so the updates
    // do not run under an open query on the same table. Memory use grows with the total size of
    // the table's shapes.
    std::vector<LyStoredRow> rows;
    int rc = lyReadShapes(conn, layer, table, rowid, with_state, rows);
    if (rc != 0)
        return rc;
    int32_t srid = 0;
    SgCoordRefGetSrId(layer->coordref, &srid);
    ZES_print_zelerr(conn->error_log, 0, "Transforming geometries in table '%U' to SRID %d.\n",
                     table, int(srid));
    // Decided once for the table: with the same coordinate system each value is only rescaled in
    // place (lyMoveToGrid), otherwise it is projected into moved (lyProject).
    const bool same = lySameSystem(from, layer->coordref);
    // A zeroed insert stream with just the layer and shape index set lets this update borrow the
    // insert code: db_insert_shape_writer supplies the SQL expression that builds the shape, and
    // db_insert_shape_blob the bytes for it.
    DB_InsertStream ins;
    std::memset(&ins, 0, sizeof ins);
    ins.layer = layer;
    ins.shape_index = 0;
    SQLStringBuilder writer{};
    db_SQLstring_reset(&writer);
    rc = db_insert_shape_writer(nullptr, &ins, &writer);
    WCHAR head[4 * ZE_LAYER_TABLE_LEN + 64];
    ZES_wsprintf(head, "UPDATE %U.%U SET %U = ", layer->owner, table, layer->spatial_column);
    WCHAR tail[ZE_LAYER_TABLE_LEN + 64];
    ZES_wsprintf(tail, " WHERE %U = ?%s", rowid, with_state ? " AND ZEL_STATE_ID = ?" : "");
    // The markers come in the order shape bytes, annotation text, row id and, for an adds table,
    // state id. The bind calls in the loop follow the same order and must change together with
    // this text.
    std::u16string update = std::u16string(head) + (writer.text ? writer.text : u"") + tail;
    db_SQLstring_free(&writer);
    ZE_SHAPE shape = nullptr, moved = nullptr;
    if (rc == 0 &&
        (ZES_shape_create(from, &shape) != 0 || ZES_shape_create(layer->coordref, &moved) != 0))
        rc = ZE_OUT_OF_SVMEM;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    if (rc == 0)
        rc = db_cli_prepare_stmt(&def, update.c_str());
    int32_t id = 0;
    int64_t state = 0;
    SQLLEN id_ind = 0, state_ind = 0, blob_ind = 0, anno_ind = SQL_NTS;
    // A shape's annotation and CAD are read with it (the decoder fills only
    // the parts the record holds) and written back with the moved shape.
    if (rc == 0 && (layer->eflags & ZE_EFLAG_ANNOTATION) != 0 && ZES_anno_create(&shape->anno) != 0)
        rc = ZE_OUT_OF_SVMEM;
    if (rc == 0 && (layer->eflags & ZE_EFLAG_CAD) != 0 && ZES_cad_create(&shape->cad) != 0)
        rc = ZE_OUT_OF_SVMEM;
    // One statement and one pair of records serve all rows. Each pass clears leftovers, decodes,
    // moves, compresses, binds and executes, and the first failure ends the loop.
    for (size_t i = 0; rc == 0 && i < rows.size(); ++i) {
        // The decoder fills only what a record holds, so the previous row's CAD length, leader
        // line and placement are cleared first. Otherwise a shape without them would inherit them.
        if (shape->cad != nullptr)
            shape->cad->length = 0;
        if (shape->anno != nullptr) {
            ZES_shape_free(shape->anno->leader_line);
            ZES_shape_free(shape->anno->placement);
            shape->anno->leader_line = shape->anno->placement = nullptr;
        }
        rc = lyDecodeStored(rows[i].bytes, LONG(layer->eflags), shape);
        // One unit is kept back for the terminator, and the same count is used for both copies of
        // the text: the one in the annotation and the one bound to the statement.
        const size_t text = std::min(rows[i].anno.size(), size_t(ZE_ANNO_TEXT_LEN - 1));
        if (rc == 0 && shape->anno != nullptr) {
            std::memcpy(shape->anno->text, rows[i].anno.data(), text * sizeof(WCHAR));
            shape->anno->text[text] = 0;
        }
        // A record stored without an annotation is written back without one.
        const ZE_ANNO kept = shape->anno;
        // The byte looked at is number 5 of the compressed buffer, at offset 8 + 5 = 13 of the
        // stored value, so the value must have at least 14 bytes. When the bit is clear the
        // annotation is only unhooked for this row.
        if (rows[i].bytes.size() > size_t(kLyShapeHeaderBytes + 5) &&
            (rows[i].bytes[size_t(kLyShapeHeaderBytes + 5)] & 4) == 0)
            shape->anno = nullptr;
        ZE_SHAPE out = shape;
        if (rc == 0 && same)
            rc = lyMoveToGrid(shape, LONG(layer->eflags), from, layer->coordref);
        else if (rc == 0) {
            rc = lyProject(shape, from, layer->coordref, moved);
            out = moved;
        }
        // The stored form is rebuilt from whichever record now holds the result: shape itself
        // after a grid change, moved after a projection.
        if (rc == 0)
            rc = ZES_feature_compress(out, LONG(layer->eflags));
        if (rc == 0)
            rc = db_insert_shape_blob(nullptr, &ins, out);
        // Put back before the error check, so the annotation structure is still attached to the
        // shape on every way out, whether for the next row or for the final free.
        shape->anno = kept;
        if (rc != 0)
            break;
        // The text as it was stored, whatever the record holds.
        std::memcpy(ins.anno_text, rows[i].anno.data(), text * sizeof(WCHAR));
        ins.anno_text[text] = 0;
        id = rows[i].row_id;
        state = rows[i].state_id;
        blob_ind = SQLLEN(ins.shape_blob_used);
        // The parameters are bound afresh for each row, because the shape buffer's address and
        // length are passed by value and can differ from one row to the next.
        db_cli_reset_bind_params(&def);
        db_cli_set_bind_pos(&def, 1);
        rc = db_cli_bind_by_pos(&def, SQL_C_BINARY, SQL_BLOB, ins.shape_blob_used, ins.shape_blob,
                                SQLLEN(ins.shape_blob_used), &blob_ind);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, ZE_ANNO_TEXT_LEN, ins.anno_text,
                                    sizeof ins.anno_text, &anno_ind);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &id_ind);
        // The fourth marker is in the statement only for an adds table. There the row id alone
        // does not identify a row, as the same one can occur in several states.
        if (rc == 0 && with_state)
            rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &state, 0, &state_ind);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        if (rc != 0)
            db_cli_set_xerr(conn, &def);
    }
    db_cli_free(&def);
    db_insert_free_layer(&ins);
    // The stream was zeroed at the start, so when no row got as far as a shape buffer this frees a
    // null pointer, which does nothing.
    std::free(ins.shape_blob);
    if (shape != nullptr)
        ZES_shape_free(shape);
    if (moved != nullptr)
        ZES_shape_free(moved);
    if (rc != 0)
        ZES_print_zelerr(conn->error_log, 0,
                         "Unable to transform geometries in table %U, error = %d.\n", table, rc);
    return rc;
}

// Drops every check constraint of owner.table (the copies an adds table
// holds of its business table's): each drop committed, the first failure
// returned.
int lyDropCheckConstraints(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table) {
    WCHAR sql[4 * ZE_LAYER_TABLE_LEN + 160];
    WCHAR quoted_owner[2 * ZE_LAYER_NAME_LEN], quoted_table[2 * ZE_LAYER_TABLE_LEN];
    // The quoted copies go into the string literals of the catalogue query. The ALTER TABLE
    // statements below use the plain names, since they stand there as identifiers.
    lyQuotedCopy(owner, quoted_owner, 2 * ZE_LAYER_NAME_LEN);
    lyQuotedCopy(table, quoted_table, 2 * ZE_LAYER_TABLE_LEN);
    ZES_wsprintf(sql,
                 "SELECT ch.constname FROM SYSCAT.CHECKS ch WHERE ch.tabschema = '%U' AND "
                 "ch.tabname = '%U' AND ch.type = 'C'",
                 quoted_owner, quoted_table);
    // The names first, the drops after: a drop changes the catalogue the
    // cursor reads.
    std::vector<std::u16string> names;
    {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        WCHAR name[kLyConstraintNameUnits + 1] = {0};
        SQLLEN ind = 0;
        int rc = db_cli_prepare_stmt(&def, sql);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, name, sizeof name, &ind);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        // The loop can only end with a code other than 0, and the end of the rows is the one good
        // ending. A failed prepare, define or execute skips the loop and is caught by the same
        // test below.
        while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
            if (ind != SQL_NULL_DATA)
                names.emplace_back(name);
        if (rc != DB_CLI_END_OF_ROWS) {
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            return rc;
        }
        db_cli_free(&def);
    }
    for (const std::u16string& name : names) {
        WCHAR drop[3 * ZE_LAYER_TABLE_LEN + 64];
        ZES_wsprintf(drop, "ALTER TABLE %U.%U DROP CONSTRAINT %U ", owner, table, name.c_str());
        // A failure leaves the constraints before it dropped and those after it in place.
        // LyMoveSetAside::restore copes with that by dropping the rest before it copies the full
        // set again.
        const int rc = db_execute_ddlsql(conn, drop, 1, 1);
        if (rc != 0 && rc != DB_CLI_NO_ROWS)
            return rc;
    }
    return 0;
}

// The spatial indexes of the layer's table and, when multiversioned, of
// its adds table dropped, their grid sizes kept in the spatial-index row
// first; results ignored (a missing index is no loss here).
void lyDropSpatialIndexes(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                          const ZE_REGINFO& reg) {
    db_save_spatial_index(conn, layer);
    WCHAR index[24];
    // The index name follows from the layer id alone: layer 12 has A12_IX1.
    ZES_wsprintf(index, "A%u_IX1", static_cast<unsigned>(layer->layer_id));
    DB_table_drop_index(conn, nullptr, index);
    if ((reg.flags & kLyRegMultiversion) != 0)
        DB_layer_disable_adds_indices(conn, layer->layer_id, reg.id);
    // Since the results above are ignored, an error they left on the connection is wiped here;
    // otherwise it could be taken for a failure of the move.
    DB_instance_clear_xerr(conn);
}

// Builds again what lyDropSpatialIndexes removed: the index of the business table first, then
// those of the adds table if the registration is multiversioned. The adds table is not touched
// when the first step fails.
int lyCreateSpatialIndexes(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                           const ZE_REGINFO& reg) {
    int rc = DB_sqltype_create_index(conn, layer);
    if (rc == 0 && (reg.flags & kLyRegMultiversion) != 0)
        rc = DB_layer_enable_adds_indices(conn, layer, reg.id);
    return rc;
}

// What a move set aside before its shapes were written, put back once the
// shapes are in place (or once a failed move is rolled back).
struct LyMoveSetAside {
    _DB_ConnectionRecord* conn;
    const _ZE_LayerRecord* layer;
    // A reference to the caller's registration record, not a copy; that record must live as long
    // as this object.
    const ZE_REGINFO& reg;
    WCHAR table[2 * ZE_LAYER_TABLE_LEN + 2];
    WCHAR adds[2 * ZE_LAYER_TABLE_LEN + 2];
    // The adds table's name without its owner, as lyDropCheckConstraints takes the two apart. The
    // call that copies the constraints wants the joined form in adds.
    WCHAR adds_bare[24];
    bool constraints = false; // the adds table's check constraints dropped
    bool indexes = false;     // the spatial indexes dropped

    // Each flag is cleared before its work starts, so a second call does not repeat a step that
    // was already tried. When the constraints cannot be put back, the indexes are not attempted
    // and their flag stays set.
    int restore() {
        int rc = 0;
        if (constraints) {
            // Whatever of the copies is left goes first, so that none is
            // doubled.
            constraints = false;
            rc = lyDropCheckConstraints(conn, layer->owner, adds_bare);
            if (rc == 0)
                rc = db_table_duplicate_check_constraints(conn, table, adds);
            if (rc != 0)
                ZES_print_zelerr(conn->error_log, 0,
                                 "Unable to add constraints back to table %U, error = %d.\n", adds,
                                 rc);
        }
        if (rc == 0 && indexes) {
            indexes = false;
            ZES_print_zelerr(conn->error_log, 0,
                             "Layer is in NORMAL_IO mode ... re-enabling spatial indexes.\n");
            rc = lyCreateSpatialIndexes(conn, layer, reg);
        }
        return rc;
    }
};

// The shapes of the layer's table, and of its adds table when the table is
// multiversioned, moved to the layer's new reference; the column then
// registered with the extender again, the adds table's check constraints
// and the spatial indexes (set aside while the shapes are written) put
// back, and the tables' statistics refreshed.
int lyMoveShapes(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, SG_COORDREF from) {
    ZES_print_zelerr(conn->error_log, 0, "Upgrading spatial reference for layer '%U'.\n",
                     layer->table);
    WCHAR joined[2 * ZE_LAYER_TABLE_LEN + 2];
    ZES_wsprintf(joined, "%U.%U", layer->owner, layer->table);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    int rc = db_registration_get_by_name(conn, joined, &reg);
    if (rc != 0)
        return rc;
    // The updates find their rows by the row-id column, so a table without one is refused here,
    // before any constraint or index has been dropped.
    if (reg.rowid_column[0] == 0)
        return kLyNoRowIdColumn;
    const bool versioned = (reg.flags & kLyRegMultiversion) != 0;
    WCHAR adds[24];
    // The adds table is named after the registration id, not the layer id: registration 17 has
    // A17.
    ZES_wsprintf(adds, "A%d", int(reg.id));
    LyMoveSetAside aside{conn, layer, reg, {}, {}, {}};
    ZES_wstrcpy(aside.table, joined);
    ZES_wstrcpy(aside.adds_bare, adds);
    ZES_wsprintf(aside.adds, "%U.%U", layer->owner, adds);
    // The adds table's copies of the business table's checks and the
    // spatial indexes go while the shapes are rewritten. Their drops
    // commit; a move that fails after them is rolled back and then gets
    // them back.
    if (versioned) {
        rc = lyDropCheckConstraints(conn, layer->owner, adds);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "Unable to drop constraints from table %U, error = %d.\n", adds, rc);
            // Some constraints may already be gone for good when the drop fails. The flag is
            // therefore set even on this path, so that restore removes the remaining ones and
            // copies the whole set from the business table.
            db_transaction_rollback(conn);
            aside.constraints = true;
            aside.restore();
            return rc;
        }
        aside.constraints = true;
    }
    // A layer in load-only mode skips this step. The flag then stays false, and restore does not
    // build indexes for it either.
    if ((layer->eflags & DB_LAYER_EF_LOAD_ONLY) == 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "Layer is in NORMAL_IO mode ... disabling spatial indexes.\n");
        lyDropSpatialIndexes(conn, layer, reg);
        aside.indexes = true;
    }
    // Both tables are rewritten before anything is committed, so a failure in the adds table also
    // undoes the business table.
    rc = lyMoveTable(conn, layer, layer->table, reg.rowid_column, false, from);
    if (rc == 0 && versioned)
        rc = lyMoveTable(conn, layer, adds, reg.rowid_column, true, from);
    int32_t srid = 0;
    SgCoordRefGetSrId(layer->coordref, &srid);
    // The extender knows the column by its new reference only once every
    // shape is written: its unregistering commits the move with it.
    if (rc == 0) {
        rc = db_sp_gselayers_def_delete(conn, layer->owner, layer->table, layer->spatial_column);
        if (rc == ZE_LAYER_NOT_FOUND) {
            // A column the extender did not know needs no unregistering. The lookup's error is
            // cleared and the move goes on to register it.
            DB_instance_clear_xerr(conn);
            rc = 0;
        } else if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "Unable to unregister spatial column for table %U, error = %d.\n",
                             layer->table, rc);
        }
    }
    if (rc != 0) {
        // Nothing of the move is committed yet: the shapes go back to the
        // old reference with the rollback, the set-aside objects are
        // recreated, and the move's failure is what the caller sees.
        const ZE_ERRORW kept = conn->xerr;
        db_transaction_rollback(conn);
        aside.restore();
        // The rollback and the restoring use the same connection and can overwrite its error
        // record, so the one saved before them is written back.
        conn->xerr = kept;
        return rc;
    }
    rc = db_sp_gselayers_def_insert(conn, layer, LONG(srid));
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "Unable to re-register spatial column for table %U, error = %d.\n",
                         layer->table, rc);
        return rc;
    }
    // Constraints and indexes return only now, after both tables hold their final values and the
    // column is registered on the new reference. The statistics are gathered after that.
    rc = aside.restore();
    if (rc != 0)
        return rc;
    rc = db_table_analyze_schema_object(conn, 0, layer->owner, layer->table, 0, "95");
    if (rc == 0 && versioned)
        rc = db_table_analyze_schema_object(conn, 0, layer->owner, adds, 0, "95");
    if (rc != 0)
        return rc;
    ZES_print_zelerr(conn->error_log, 0,
                     "Successfully upgraded spatial reference for layer '%U'.\n", layer->table);
    return 0;
}

} // namespace

// ---- Types and entity flags ------------------------------------------------------------

bool db_get_geo_type_by_name(const char* name, int* code) {
    // The name is searched for one of these texts, so a type name with a schema or quotes around
    // it is also recognised. No entry is contained in another (ST_MULTIPOINT does not contain
    // ST_POINT), so their order has no effect. The search is case-sensitive.
    static const struct {
        const char* name;
        int code;
    } kNames[] = {{"ST_GEOMETRY", DB_GEO_GEOMETRY},
                  {"ST_POLYGON", DB_GEO_POLYGON},
                  {"ST_POINT", DB_GEO_POINT},
                  {"ST_LINESTRING", DB_GEO_LINESTRING},
                  {"ST_CURVE", DB_GEO_CURVE},
                  {"ST_SURFACE", DB_GEO_SURFACE},
                  {"ST_MULTICURVE", DB_GEO_MULTICURVE},
                  {"ST_MULTISURFACE", DB_GEO_MULTISURFACE},
                  {"ST_GEOMCOLLECTION", DB_GEO_GEOMCOLLECTION},
                  {"ST_MULTIPOINT", DB_GEO_MULTIPOINT},
                  {"ST_MULTILINESTRING", DB_GEO_MULTILINESTRING},
                  {"ST_MULTIPOLYGON", DB_GEO_MULTIPOLYGON}};
    *code = DB_GEO_GEOMETRY;
    // The code was already set to the general geometry, so the caller has a usable value even when
    // the result is false.
    if (name == nullptr)
        return false;
    for (const auto& n : kNames)
        if (std::strstr(name, n.name) != nullptr) {
            *code = n.code;
            return true;
        }
    return false;
}

// A specific type is given only when exactly one of point, line and area is allowed; simple and
// general lines count as one kind. Point with multipart gives a multipoint, while point and area
// together add up to 2 and stay a general geometry.
void db_eflags_to_geo_type(ULONG eflags, int* code) {
    const bool point = (eflags & DB_LAYER_EF_POINT) != 0;
    const bool line = (eflags & (DB_LAYER_EF_SIMPLE_LINE | DB_LAYER_EF_LINE)) != 0;
    const bool area = (eflags & DB_LAYER_EF_AREA) != 0;
    const bool multi = (eflags & DB_LAYER_EF_MULTIPART) != 0;
    *code = DB_GEO_GEOMETRY;
    if (point + line + area != 1)
        return;
    if (point)
        *code = multi ? DB_GEO_MULTIPOINT : DB_GEO_POINT;
    else if (line)
        *code = multi ? DB_GEO_MULTILINESTRING : DB_GEO_LINESTRING;
    else
        *code = multi ? DB_GEO_MULTIPOLYGON : DB_GEO_POLYGON;
}

// The table is indexed by the type code, so its entries must keep the order of the DB_GEO codes.
// The second six repeat the first six with 0x40000 set, as in 0x2 and 0x40002. A code outside the
// table gives 0.
void db_geo_type_to_eflags(int code, ULONG* eflags) {
    static const ULONG kFlags[] = {0x40016, 0x2,     0x4,     0x4,     0x10,    0x10,
                                   0x40016, 0x40002, 0x40004, 0x40004, 0x40010, 0x40010};
    *eflags = code >= 0 && code <= DB_GEO_MULTIPOLYGON ? kFlags[code] : 0;
}

// ---- The LAYERS row -------------------------------------------------------------------

int db_find_srid(_DB_ConnectionRecord* conn, SG_COORDREF ref, LONG* srid) {
    // Despite its name this can write: a reference that is not found is stored, first with the
    // extender and then with its flags and tolerances through the procedure. Nothing is committed
    // here, and *srid is set only on success.
    LONG id = 0;
    if (db_get_srid(conn, nullptr, ref, &id) == 0) {
        *srid = id;
        return 0;
    }
    if (db_sp_gsespatialref_def_insert(conn, ref, &id) != 0)
        return ZE_DBMS_ERROR;
    // Parameters are handed over by address, so the variables behind them must live until the call
    // has run. Here and in the other procedure calls of the file the text has two more markers
    // than there are parameters bound at the call site; a new parameter needs its own marker ahead
    // of those two.
    LyProcCall call(conn, "zel_insert_sref_ax", "?,?,?,?,?,?,?");
    int32_t sr = static_cast<int32_t>(id), flags = db_coordref_get_object_flags(ref);
    double tol[3];
    lyTolerances(ref, tol);
    call.integer(&sr);
    call.integer(&flags);
    for (double& t : tol)
        call.real(&t);
    if (const int failure = call.run(); failure != 0)
        return failure;
    *srid = id;
    return 0;
}

// Answers both questions with one query. A missing table is no error: it simply has no columns in
// the catalogue, so both results are false. On a failure neither result is written.
int db_layer_column_exists(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                           bool* table_exists, bool* exists) {
    WCHAR owner[2 * ZE_LAYER_NAME_LEN], table[2 * ZE_LAYER_TABLE_LEN],
        column[2 * ZE_MAX_COLUMN_LEN];
    lyTrimmed(layer->owner, owner, ZE_LAYER_NAME_LEN);
    lyTrimmed(layer->table, table, ZE_LAYER_TABLE_LEN);
    lyTrimmed(layer->spatial_column, column, ZE_MAX_COLUMN_LEN);
    // The quotes are doubled after trimming, within arrays of twice the name length, so the
    // longest trimmed name still fits if it is all apostrophes.
    db_sql_embed_quotes(owner);
    db_sql_embed_quotes(table);
    db_sql_embed_quotes(column);
    WCHAR sql[4 * (ZE_LAYER_NAME_LEN + ZE_LAYER_TABLE_LEN + ZE_MAX_COLUMN_LEN) + 160];
    ZES_wsprintf(sql,
                 "SELECT COUNT(*), SUM(CASE WHEN COLNAME = UPPER('%U') THEN 1 ELSE 0 END) FROM "
                 "SYSCAT.COLUMNS WHERE TABSCHEMA = UPPER('%U') AND TABNAME = UPPER('%U')",
                 column, owner, table);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t columns = 0, count = 0;
    // The sum over no rows is null, not 0, so the second indicator has to be looked at when the
    // table does not exist.
    SQLLEN ind[2] = {0, 0};
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &columns, sizeof columns, &ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &count, sizeof count, &ind[1]);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc != 0)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    if (rc != 0)
        return ZE_DBMS_ERROR;
    *table_exists = ind[0] != SQL_NULL_DATA && columns > 0;
    *exists = ind[1] != SQL_NULL_DATA && count > 0;
    return 0;
}

// Can be repeated without harm: a column that is already registered counts as success, and the
// error left by that attempt is cleared.
int db_layer_register_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    LONG srid = 0;
    int rc = db_find_srid(conn, layer->coordref, &srid);
    if (rc != 0)
        return rc;
    rc = db_sp_gselayers_def_insert(conn, layer, srid);
    if (rc != 0 && rc != ZE_LAYER_ALREADY_EXISTS)
        return rc;
    DB_instance_clear_xerr(conn);
    return 0;
}

// The steps run from checks to writes: table name, time, spatial reference, extender registration,
// LAYERS row and last the grid sizes. db_find_srid may already have stored a new reference when a
// later step fails, and there is no rollback here, so the caller has to end the transaction.
int DB_sp_layers_def_insert(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    // The trimmed copy serves only to detect a blank name. The procedure gets the name as it
    // stands in the record.
    WCHAR table[ZE_LAYER_TABLE_LEN];
    lyTrimmed(layer->table, table, ZE_LAYER_TABLE_LEN);
    if (table[0] == 0)
        return DB_LAYER_ERR_EMPTY_NAME;
    time_t now = 0;
    int rc = DB_dbms_current_time(conn, &now);
    if (rc != 0)
        return rc;
    LONG srid = 0;
    rc = db_find_srid(conn, layer->coordref, &srid);
    if (rc != 0)
        return rc;
    // A new layer's column is added to its table after the definition
    // (DB_layer_alter_user_table), which registers it with the extender
    // then: the extender registers only a column that exists. A table that
    // does not exist is refused here.
    const bool auto_registered = (layer->eflags & DB_LAYER_EF_AUTO_REGISTERED) != 0;
    if (!auto_registered) {
        bool table_exists = false, exists = false;
        rc = db_layer_column_exists(conn, layer, &table_exists, &exists);
        // The call is left out in one case only: the table exists and the column does not yet.
        if (rc == 0 && (exists || !table_exists))
            rc = db_sp_gselayers_def_insert(conn, layer, srid);
        if (rc != 0 && rc != ZE_LAYER_ALREADY_EXISTS)
            return rc;
        DB_instance_clear_xerr(conn);
    }
    LyProcCall call(conn, "zel_insert_layer",
                    "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?");
    if (call.rc != 0) {
        db_cli_set_xerr(conn, &call.def);
        return call.rc;
    }
    int32_t id = static_cast<int32_t>(layer->layer_id);
    // The auto-registered flag steers this function and its messages; it is taken out before the
    // flags are stored.
    int32_t eflags = static_cast<int32_t>(layer->eflags & ~ULONG(DB_LAYER_EF_AUTO_REGISTERED));
    int32_t mask = static_cast<int32_t>(layer->layer_flags);
    int32_t cdate = static_cast<int32_t>(now), array_size = layer->optimal_array_size;
    int32_t minimum = static_cast<int32_t>(layer->minimum_id), sr = static_cast<int32_t>(srid);
    int32_t base = layer->base_layer_id, none = 0;
    const ZE_ZMEXTENT& zm = layer->zmextent;
    // A minimum above its maximum marks an extent that was never set, and is stored as null. Equal
    // bounds, such as 0 and 0, are a real extent and are kept.
    const bool no_z = zm.zmin > zm.zmax, no_m = zm.mmin > zm.mmax;
    call.integer(&id);
    call.text16(layer->description, true);
    call.text16(layer->database);
    call.text16(layer->owner);
    call.text16(layer->table);
    call.text16(layer->spatial_column);
    call.integer(&eflags);
    call.integer(&mask);
    call.real(&layer->envelope.minx);
    call.real(&layer->envelope.miny);
    call.real(&layer->envelope.maxx);
    call.real(&layer->envelope.maxy);
    // The procedure takes both minimums before both maximums, so Z and measure values alternate
    // here.
    call.real(&zm.zmin, no_z);
    call.real(&zm.mmin, no_m);
    call.real(&zm.zmax, no_z);
    call.real(&zm.mmax, no_m);
    call.integer(&cdate);
    call.text16(layer->config_keyword, true);
    call.integer(&array_size, array_size == 0);
    call.integer(&none, true);
    call.integer(&minimum);
    call.integer(&sr);
    call.integer(&base);
    call.integer(&none, true);
    // Executed directly and not through run(), so that a duplicate key (SQLSTATE 23505) can be
    // told apart from other database errors and reported as a layer error.
    if (call.execute() != 0) {
        call.cliFailure();
        if (!db_cli_current_error(&call.def, "23505"))
            return ZE_DBMS_ERROR;
        const int code = auto_registered ? ZE_LAYER_NUMBER_EXCEEDED : ZE_LAYER_ALREADY_EXISTS;
        ZES_print_zelerr(
            conn->error_log, 0,
            auto_registered ? "Error Auto-Registering %U.%U.%U (%d,%s) Layer entry already "
                              "exists.\n"
                            : "Error Creating %U.%U.%U (%d,%s) Layer entry already exists.\n",
            layer->owner, layer->table, layer->spatial_column, ZE_LAYER_ALREADY_EXISTS, "23505");
        if (auto_registered) {
            ZES_print_zelerr(conn->error_log, 0,
                             "Max layer number exceeded or Layer already exist.\n");
            ZES_print_zelerr(conn->error_log, 0,
                             "If layer not exist, increase layer parameter in pelmox.defs\n");
        } else {
            ZES_print_zelerr(conn->error_log, 0, "Layer already exists.\n");
        }
        // Set last, so that the connection reports the same layer error as the return value and
        // not the general one recorded by cliFailure above.
        conn->xerr.zel_error = code;
        return code;
    }
    // The statement itself went through, but the procedure reported a failure of its own; its code
    // and message are read from the call.
    if (call.failed()) {
        const int code = call.procedureFailure();
        if (call.code == DB_LAYER_MSG_EXISTS)
            ZES_print_zelerr(conn->error_log, 0, "Layer already exists.\n");
        if (auto_registered) {
            ZES_print_zelerr(conn->error_log, 0, "Error Auto-Registering %U.%U.%U (%d,%d)\n",
                             layer->owner, layer->table, layer->spatial_column, code, call.code);
            if (call.message()[0] != 0)
                ZES_print_zelerr(conn->error_log, 0, "Error text: %U\n", call.message());
        }
        return code;
    }
    // The result is not checked: a layer whose grid sizes could not be saved still counts as
    // inserted.
    db_save_spatial_index(conn, layer);
    return 0;
}

int DB_sp_layers_def_delete(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    _ZE_LayerRecord* cached = nullptr;
    int rc = DB_layer_get_info(conn, nullptr, layer_id, &cached);
    if (rc != 0)
        return rc;
    // The names are copied because the cached record is removed before they are needed for
    // unregistering the column.
    WCHAR owner[ZE_LAYER_NAME_LEN], table[ZE_LAYER_TABLE_LEN], column[ZE_LAYER_NAME_LEN];
    ZES_wstrncpy(owner, cached->owner, ZE_LAYER_NAME_LEN - 1);
    ZES_wstrncpy(table, cached->table, ZE_LAYER_TABLE_LEN - 1);
    ZES_wstrncpy(column, cached->spatial_column, ZE_LAYER_NAME_LEN - 1);
    rc = db_remove_cached_layer(conn, layer_id);
    if (rc != 0)
        return rc;
    {
        LyProcCall call(conn, "zel_delete_layer", "?,?,?");
        int32_t id = static_cast<int32_t>(layer_id);
        call.integer(&id);
        if (const int failure = call.run(); failure != 0)
            return failure;
    }
    // The deletion is committed before the extender is asked to forget the column. A failure after
    // this point is returned, but the layer's row stays deleted.
    if (db_commit_ddlsql(conn) != 0)
        return ZE_DBMS_ERROR;
    rc = db_sp_gselayers_def_delete(conn, owner, table, column);
    if (rc == ZE_LAYER_NOT_FOUND) {
        DB_instance_clear_xerr(conn);
        rc = 0;
    }
    return rc;
}

// extent holds minx, miny, maxx, maxy, and zm holds zmin, mmin, zmax, mmax. The update runs and is
// committed on the second connection, so each path below has to switch back to the main one before
// it returns.
int DB_sp_layers_def_update_extent(_DB_ConnectionRecord* conn, LONG layer_id,
                                   const LFLOAT extent[4], const LFLOAT zm[4]) {
    if (conn == nullptr || extent == nullptr || zm == nullptr)
        return ZE_INVALID_POINTER;
    const ZE_ENVELOPE box = {extent[0], extent[1], extent[2], extent[3]};
    const ZE_ENVELOPE* envelope = &box;
    DB_instance_clear_xerr(conn);
    db_use_second_connection(conn);
    int rc = 0;
    {
        LyProcCall call(conn, "zel_update_ly_ext", "?,?,?,?,?,?,?,?,?,?,?");
        int32_t id = static_cast<int32_t>(layer_id);
        // The pairs are 0 with 2 and 1 with 3: zm = {1, 5, 0, 9} has no Z extent, as 1 > 0, but a
        // measure extent from 5 to 9.
        const bool no_z = zm[0] > zm[2], no_m = zm[1] > zm[3];
        call.integer(&id);
        call.real(&envelope->minx);
        call.real(&envelope->miny);
        call.real(&envelope->maxx);
        call.real(&envelope->maxy);
        call.real(&zm[0], no_z);
        call.real(&zm[1], no_m);
        call.real(&zm[2], no_z);
        call.real(&zm[3], no_m);
        // When the statement itself fails, both connections are rolled back, including work the
        // caller had pending on the main one. A failure reported by the procedure, handled next,
        // rolls back the second connection only.
        if (call.execute() != 0) {
            call.cliFailure();
            db_use_main_connection(conn);
            db_rollback_ddlsql2(conn);
            db_transaction_rollback(conn);
            return ZE_DBMS_ERROR;
        }
        if (call.failed()) {
            db_use_main_connection(conn);
            rc = call.procedureFailure();
            db_rollback_ddlsql2(conn);
            return rc;
        }
    }
    db_use_main_connection(conn);
    if (db_commit_ddlsql2(conn) != 0) {
        db_odbc_set_xerr(conn);
        db_transaction_rollback(conn);
        return ZE_DBMS_ERROR;
    }
    db_layer_cache_set_stale(conn, layer_id);
    return 0;
}

int DB_sp_layers_def_change_table_name(_DB_ConnectionRecord* conn, LONG layer_id,
                                       const WCHAR* new_table) {
    if (conn == nullptr || new_table == nullptr)
        return ZE_INVALID_POINTER;
    LyProcCall call(conn, "zel_rename_layer", "?,?,?,?");
    int32_t id = static_cast<int32_t>(layer_id);
    // This procedure takes the new name first and the id second, unlike the other layer procedures
    // called here.
    call.text16(new_table);
    call.integer(&id);
    const int rc = call.run();
    // The cached record is marked stale even when the renaming failed, which costs no more than
    // another read.
    db_layer_cache_set_stale(conn, layer_id);
    return rc;
}

namespace {

int lyUpdateDefinition(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);

} // namespace

int DB_sp_layers_def_update(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr || layer->coordref == nullptr)
        return ZE_INVALID_POINTER;
    const int rc = lyUpdateDefinition(conn, layer);
    // The connection's cached record of the layer is read again at its next
    // lookup: the update (or the move a failure rolled back) may have changed
    // its reference, grid or extent in the second the record was read.
    db_layer_cache_set_stale(conn, layer->layer_id);
    return rc;
}

namespace {

// Works in up to four stages: move the shapes if the layer is being raised, settle the secondary
// reference, update the LAYERS row, then deal with the main reference. The last stage depends on
// how many layers and raster columns use that reference: a sole user has it changed in place,
// otherwise the layer is pointed to a matching or new one.
int lyUpdateDefinition(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    DB_instance_clear_xerr(conn);
    int32_t given_srid = 0;
    SgCoordRefGetSrId(layer->coordref, &given_srid);
    // A reference number of 0 means that the caller brings a reference not yet stored. Both that
    // and the mark are needed for a move.
    bool move = given_srid == 0 && (layer->layer_flags & kLyMoveShapes) != 0;
    if (move) {
        // The shapes go first, inside the caller's transaction: a failure
        // rolls it back and leaves every shape and the definition as it was.
        _ZE_LayerRecord* previous = nullptr;
        int rc = DB_layer_get_info(conn, nullptr, layer->layer_id, &previous);
        if (rc != 0)
            return rc;
        // A layer already raised keeps its shapes where they are.
        move = (previous->layer_flags & kLyMoveShapes) == 0;
    }
    if (move) {
        _ZE_LayerRecord* previous = nullptr;
        int rc = DB_layer_get_info(conn, nullptr, layer->layer_id, &previous);
        if (rc != 0)
            return rc;
        // The old reference is copied, because the cached record it comes from belongs to the
        // cache and the move needs the reference until its last shape is decoded.
        SG_COORDREF from = nullptr;
        if (previous->coordref == nullptr || SgCoordRefCreate(&from) != 0 ||
            SgCoordRefDuplicate(previous->coordref, from) != 0) {
            if (from != nullptr)
                SgCoordRefFree(from);
            return previous->coordref == nullptr ? ZE_INVALID_COORDREF : ZE_OUT_OF_SVMEM;
        }
        LONG srid = 0;
        rc = db_find_srid(conn, layer->coordref, &srid);
        if (rc == 0) {
            // The number must be set before the move, since lyMoveShapes reads it from the
            // reference to register the column again.
            SgCoordRefSetSrId(layer->coordref, static_cast<int32_t>(srid));
            rc = lyMoveShapes(conn, layer, from);
        }
        SgCoordRefFree(from);
        if (rc != 0) {
            db_transaction_rollback(conn);
            // Back to 0, so that another attempt with the same record still meets the condition
            // for a move.
            SgCoordRefSetSrId(layer->coordref, 0);
            return rc;
        }
    }
    // A raised layer keeps its former reference as its secondary one, and
    // its view layers take it from it; a record without one (or with the
    // mark of a missing one) clears it.
    int32_t secondary_srid = 0;
    // Stays true when the record has no secondary reference or one marked as not set; the
    // procedure then gets a null in its place.
    bool no_secondary = true;
    if (layer->secondary_coordref != nullptr) {
        int32_t flags = 0;
        SgCoordRefGetFlags(layer->secondary_coordref, &flags);
        if ((flags & DB_COORDREF_NOT_SET) == 0) {
            LONG found = 0;
            // The former reference is looked up by content and stored if it is not there, so the
            // row always refers to a stored one.
            if (db_find_srid(conn, layer->secondary_coordref, &found) != 0) {
                db_transaction_rollback(conn);
                return ZE_DBMS_ERROR;
            }
            secondary_srid = static_cast<int32_t>(found);
            no_secondary = false;
        }
    }
    {
        LyProcCall call(conn, "zel_update_layer", "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?");
        if (call.rc != 0) {
            db_cli_set_xerr(conn, &call.def);
            return call.rc;
        }
        int32_t id = static_cast<int32_t>(layer->layer_id);
        int32_t eflags = static_cast<int32_t>(layer->eflags);
        // The mark stays with the secondary reference it announces.
        const ULONG kept = no_secondary ? ~ULONG(kLyMoveShapes) : ~ULONG(0);
        // Without a secondary reference only bit 8 is removed and the other flags stay: 10 is
        // stored as 2, while with a secondary reference it stays 10.
        int32_t mask = static_cast<int32_t>(layer->layer_flags & kept);
        int32_t array_size = layer->optimal_array_size;
        int32_t minimum = static_cast<int32_t>(layer->minimum_id), none = 0;
        const ZE_ZMEXTENT& zm = layer->zmextent;
        const bool no_z = zm.zmin > zm.zmax, no_m = zm.mmin > zm.mmax;
        call.integer(&id);
        call.text16(layer->description, true);
        call.integer(&eflags);
        call.integer(&mask);
        call.real(&layer->envelope.minx);
        call.real(&layer->envelope.miny);
        call.real(&layer->envelope.maxx);
        call.real(&layer->envelope.maxy);
        call.real(&zm.zmin, no_z);
        call.real(&zm.mmin, no_m);
        call.real(&zm.zmax, no_z);
        call.real(&zm.mmax, no_m);
        call.text16(layer->config_keyword, true);
        call.integer(&array_size, array_size == 0);
        call.integer(&none, true);
        call.integer(&minimum);
        call.integer(&secondary_srid, no_secondary);
        if (const int failure = call.run(); failure != 0)
            return failure;
    }
    // A view layer has no spatial index to carry its grid sizes: its
    // spatial-index row keeps them as its definition follows its source's.
    if ((layer->eflags & ZE_LAYER_VIEW) != 0)
        db_save_spatial_index(conn, layer);
    // The users of the layer's spatial reference.
    WCHAR layers[DB_NAME_OUT_UNITS], rasters[DB_NAME_OUT_UNITS];
    db_make_layer_table_name(conn, layers);
    db_make_rascol_table_name(conn, rasters);
    WCHAR sql[4 * DB_NAME_OUT_UNITS + 400];
    ZES_wsprintf(sql,
                 "SELECT COUNT (DISTINCT a.layer_id) + COUNT (DISTINCT b.rastercolumn_id) FROM %U "
                 "a LEFT OUTER JOIN      %U b ON (a.srid = b.srid) WHERE (a.srid = (SELECT srid "
                 "FROM %U WHERE layer_id = %d) OR a.secondary_srid = (SELECT srid FROM %U WHERE "
                 "layer_id = %d)) ",
                 layers, rasters, layers, static_cast<int>(layer->layer_id), layers,
                 static_cast<int>(layer->layer_id));
    // The number of layers and raster columns that share the reference, the layer itself included.
    // If layers 4 and 9 are both on reference 7, an update of layer 4 finds 2, so reference 7 must
    // stay as it is for layer 9.
    int32_t users = 0;
    {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        SQLLEN ind = 0;
        int rc = db_cli_prepare_stmt(&def, sql);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &users, 0, &ind);
        if (rc == 0)
            rc = db_cli_execute_fetch(&def);
        // An empty result is let through here; users is then still 0, which is handled as an error
        // further down.
        if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
            ZES_print_zelerr(conn->error_log, 0, "DB_sp_layers_def_update ODBC oparse error.\n");
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            db_transaction_rollback(conn);
            return rc;
        }
        db_cli_free(&def);
    }
    // With a single user the stored reference can be changed in place without touching another
    // layer. After a move this is skipped, because the new reference is already stored and the
    // layer only has to be pointed to it.
    if (users == 1 && !move) {
        WCHAR table[DB_NAME_OUT_UNITS];
        ZES_wsprintf(table, "%U.%U", layer->owner, layer->table);
        _ZE_LayerRecord* previous = nullptr;
        if (DB_layer_get_info_by_table_name(conn, nullptr, table, layer->spatial_column, nullptr,
                                            &previous) != 0 ||
            previous->coordref == nullptr) {
            // Without a stored reference to change, the update ends here as a success; the row
            // itself has already been updated.
            DB_instance_clear_xerr(conn);
            return 0;
        }
        int32_t srid = 0;
        SgCoordRefGetSrId(previous->coordref, &srid);
        // The new reference takes the number of the stored one, so that the two calls below change
        // the existing entries.
        SgCoordRefSetSrId(layer->coordref, srid);
        int rc = db_sp_gsecoordsys_def_alter(conn, layer->coordref);
        if (rc != 0)
            return rc;
        LyProcCall call(conn, "zel_update_sref_ax", "?,?,?,?,?,?,?");
        int32_t flags = db_coordref_get_object_flags(layer->coordref);
        double tol[3];
        lyTolerances(layer->coordref, tol);
        call.integer(&srid);
        call.integer(&flags);
        for (double& t : tol)
            call.real(&t);
        return call.run();
    }
    // The layer should at least have counted itself, so 0 means that its row or reference is not
    // there. The update above is rolled back.
    if (users == 0 && !move) {
        ZES_print_zelerr(conn->error_log, 0, "DB_sp_layers_def_update error.\n");
        db_transaction_rollback(conn);
        conn->xerr.zel_error = ZE_DBMS_ERROR;
        return ZE_DBMS_ERROR;
    }
    // Reached when the reference is shared or the shapes were moved. In the second case the search
    // finds the reference stored before the move, and this call writes its number into the layer's
    // row.
    LONG srid = 0;
    if (db_find_srid(conn, layer->coordref, &srid) != 0)
        return ZE_DBMS_ERROR;
    SgCoordRefSetSrId(layer->coordref, static_cast<int32_t>(srid));
    LyProcCall call(conn, "zel_update_ly_srid", "?,?,?,?");
    int32_t id = static_cast<int32_t>(layer->layer_id), sr = static_cast<int32_t>(srid);
    call.integer(&id);
    call.integer(&sr);
    return call.run();
}

} // namespace

// ---- The spatial-index row of METADATA ----------------------------------------------

int db_save_spatial_index(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    // Updates the table's row if there is one and inserts one otherwise. It is called after a
    // layer is inserted, before its indexes are dropped and for view layers, so the sizes outlive
    // the index that normally holds them.
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR metadata[DB_NAME_OUT_UNITS];
    db_make_zelmetadata_table_name(conn, metadata);
    WCHAR table[2 * ZE_LAYER_TABLE_LEN], owner[2 * ZE_LAYER_NAME_LEN],
        database[2 * ZE_LAYER_NAME_LEN];
    // The quoted copies are for the query text only. The procedure calls below pass the original
    // names as parameters, where doubled apostrophes would be stored as they are.
    lyQuotedCopy(layer->table, table, 2 * ZE_LAYER_TABLE_LEN);
    lyQuotedCopy(layer->owner, owner, 2 * ZE_LAYER_NAME_LEN);
    lyQuotedCopy(layer->database, database, 2 * ZE_LAYER_NAME_LEN);
    WCHAR sql[DB_NAME_OUT_UNITS + 4 * ZE_LAYER_TABLE_LEN + 256];
    ZES_wsprintf(sql,
                 "SELECT record_id, property FROM %U WHERE OBJECT_NAME = '%U' AND OBJECT_OWNER = "
                 "'%U' AND OBJECT_DATABASE = '%U'",
                 metadata, table, owner, database);
    // -1 stands for no row. The table can have other properties too, so the loop compares each one
    // and keeps the first match, but still reads to the end.
    int32_t found = -1;
    {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int32_t id = 0;
        char property[40] = {0};
        SQLLEN ind[2] = {0, 0};
        int rc = db_cli_prepare_stmt(&def, sql);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, &ind[0]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_CHAR, property, sizeof property, &ind[1]);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
            if (found < 0 && ind[1] != SQL_NULL_DATA &&
                std::strcmp(property, kLySpatialIndexProperty) == 0)
                found = id;
        if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            return rc;
        }
        db_cli_free(&def);
    }
    char value[128];
    // Written with six decimals and an exponent: 1000, 0, 0 becomes
    // "1.000000e+03,0.000000e+00,0.000000e+00". Digits beyond the seventh are lost, so 1234.56789
    // comes back as 1234.568.
    std::snprintf(value, sizeof value, "%e,%e,%e", layer->grid[0], layer->grid[1], layer->grid[2]);
    if (found >= 0) {
        LyProcCall call(conn, "zel_update_metadata", "?,?,?,?,?,?,?,?");
        call.integer(&found);
        call.text8("ZEL internal");
        call.text8(kLySpatialIndexProperty);
        call.text8(value);
        call.text16(nullptr);
        call.text16(nullptr); // the time of writing
        return call.run();
    }
    // The sequence is created the first time it is needed, starting above the ids already in use:
    // with a largest record id of 41 it begins at 42. Its upper limit is the largest value the
    // 32-bit id can hold.
    int rc = DBS_sequence_exists(conn, kLyMetadataGenerator);
    if (rc == DB_SEQUENCE_MISSING) {
        int32_t largest = 0;
        rc = DBS_table_get_max_id(conn, metadata, "RECORD_ID", &largest);
        if (rc != 0)
            return rc;
        rc = DBS_sequence_create(conn, kLyMetadataGenerator, static_cast<uint32_t>(largest) + 1, 1,
                                 2147483647, 0, 1);
    }
    if (rc != 0)
        return rc;
    int32_t id = 0, type = 2;
    rc = DBS_sequence_get_nextval(conn, kLyMetadataGenerator, &id);
    if (rc != 0)
        return rc;
    LyProcCall call(conn, "zel_insert_metadata", "?,?,?,?,?,?,?,?,?,?,?");
    call.integer(&id);
    call.text16(layer->table);
    call.text16(layer->database);
    call.text16(layer->owner);
    call.integer(&type);
    call.text8("ZEL internal");
    call.text8(kLySpatialIndexProperty);
    call.text8(value);
    call.text16(nullptr);
    return call.run();
}

// ---- Views ----------------------------------------------------------------------------

int db_is_layer_a_view(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int* is_view) {
    // A result of 0 is set before the query, so is_view is also defined when the table is missing
    // or the query fails. A missing table is an error here, unlike in db_layer_column_exists.
    if (conn == nullptr || layer == nullptr || is_view == nullptr)
        return ZE_INVALID_POINTER;
    *is_view = 0;
    WCHAR owner[2 * ZE_LAYER_NAME_LEN], table[2 * ZE_LAYER_TABLE_LEN];
    lyQuotedCopy(layer->owner, owner, 2 * ZE_LAYER_NAME_LEN);
    lyQuotedCopy(layer->table, table, 2 * ZE_LAYER_TABLE_LEN);
    // The names are compared in upper case, so a table created with a lower-case quoted name is
    // not found.
    UPPERCASE(conn, owner, 2 * ZE_LAYER_NAME_LEN);
    UPPERCASE(conn, table, 2 * ZE_LAYER_TABLE_LEN);
    WCHAR sql[4 * ZE_LAYER_TABLE_LEN + 128];
    ZES_wsprintf(sql, "SELECT TYPE FROM SYSCAT.TABLES WHERE TABSCHEMA = '%U' AND TABNAME = '%U'",
                 owner, table);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    char type[4] = {0};
    SQLLEN ind = 0;
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_CHAR, type, sizeof type, &ind);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc == DB_CLI_END_OF_ROWS) {
        db_cli_free(&def);
        return ZE_TABLE_NOEXIST;
    }
    if (rc != 0) {
        if (db_transaction_rollback(conn) != 0) {
            ZES_print_zelerr(conn->error_log, 0, "S_rollback_trans Rollback Error.\n");
            conn->xerr.zel_error = ZE_DBMS_ERROR;
        }
        ZES_print_zelerr(conn->error_log, 0, "db_is_layer_a_view() error (%d).\n", rc);
        // Recorded after the rollback and before the statement is freed, since the error is read
        // from the statement.
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    *is_view = type[0] == 'V' ? 1 : 0;
    db_cli_free(&def);
    return 0;
}

// ---- Older entry points ----------------------------------------------------------------

int DB_layers_def_insert(_DB_ConnectionRecord*, _ZE_LayerRecord*) {
    // This and the next three functions do no database work: they print a notice and fail. The
    // DB_sp_ functions above do the actual work.
    std::fputs("Obsolete function DB_layers_def_insert() called!", stderr);
    return ZE_FAILURE;
}

int DB_layers_def_delete(_DB_ConnectionRecord*, LONG) {
    std::fputs("Obsolete function DB_layers_def_delete() called!", stderr);
    return ZE_FAILURE;
}

int DB_layers_def_update(_DB_ConnectionRecord*, _ZE_LayerRecord*) {
    std::fputs("Obsolete function DB_update_layers_def () called!", stderr);
    return ZE_FAILURE;
}

int DB_layers_def_change_table_name(_DB_ConnectionRecord*, LONG, const WCHAR*) {
    std::fputs("Obsolete function DB_layers_def_change_table_name() called!", stderr);
    return ZE_FAILURE;
}
