// Spatial references read from SPATIAL_REFERENCES: one entry by srid, or
// every entry in srid order (dbsref_io.h).
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbsql_binds.h"
#include "dbsref_io.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelrecdefs.h"

namespace {

using oradrv::ext::FLT;
using oradrv::ext::INT;
using oradrv::ext::STR;

// One fetched row.
struct SrefRow {
    int32_t srid = 0, auth_srid = 0;
    // Buffer sizes are in WCHAR units with one more for the terminator.
    WCHAR description[64 + 1] = {};
    WCHAR auth_name[256 + 1] = {};
    double v[10] = {}; // falsex, falsey, xyunits, falsez, zunits, falsem, munits, 3 tolerances
    WCHAR srtext[1024 + 1] = {};
    // Null indicators in select-list order: 0 to 3 for srid, description, auth_name and auth_srid,
    // 4 to 13 for v[0] to v[9], and 14 for srtext.
    int16_t ind[15] = {};
};

// Ties the 15 columns of selectText to the row's fields by position, so the two must change
// together. The addresses stay in use for later fetches, so the row has to outlive the statement's
// last fetch.
int defineRow(DB_SDA_DEF* sda, SrefRow* row) {
    sda->ndfn_cols = 15;
    int rc = db_sda_define_by_pos(sda, 1, &row->srid, 4, INT, &row->ind[0], nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 2, row->description, sizeof row->description, STR,
                                  &row->ind[1], nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 3, row->auth_name, sizeof row->auth_name, STR, &row->ind[2],
                                  nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 4, &row->auth_srid, 4, INT, &row->ind[3], nullptr, nullptr);
    // The ten doubles take positions 5 to 14: i = 0 is falsex at position 5 with ind[4], i = 9 is
    // mcluster_tol at position 14 with ind[13].
    for (int i = 0; rc == 0 && i < 10; ++i)
        rc = db_sda_define_by_pos(sda, 5 + i, &row->v[i], 8, FLT, &row->ind[4 + i], nullptr,
                                  nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 15, row->srtext, sizeof row->srtext, STR, &row->ind[14],
                                  nullptr, nullptr);
    return rc;
}

// The row into the record: its fields, and its coordinate reference (made
// when the record has none) from the stored values and text.
int rowToRecord(SrefRow& row, ZE_SPATIALREFINFO* out) {
    // Oracle leaves the output buffer alone for a NULL, and the list reader uses one row for every
    // fetch, so without this the columns reset here would keep the previous row's value. Indexes
    // 11 to 13 are the tolerances: 11 maps to v[7], xycluster_tol.
    for (int i = 0; i < 15; ++i)
        if (row.ind[i] == -1) {
            if (i == 1)
                row.description[0] = 0;
            else if (i == 2)
                row.auth_name[0] = 0;
            else if (i == 3)
                row.auth_srid = 0;
            else if (i >= 11 && i <= 13)
                row.v[i - 4] = 0;
        }
    out->srid = row.srid;
    // The row's buffer is longer than what the record keeps: the terminator forced at index 63
    // leaves at most 63 characters, so a 64th is dropped. The authority name is cut in the same
    // way at 255.
    std::memcpy(out->description, row.description, sizeof out->description);
    out->description[63] = 0;
    std::memcpy(out->auth_name, row.auth_name, sizeof out->auth_name);
    out->auth_name[255] = 0;
    out->auth_srid = row.auth_srid;
    // A reference already in the record is refilled in place, so the caller must pass either null
    // or a valid handle, never an uninitialised one.
    if (out->coordref == nullptr) {
        int rc = SgCoordRefCreate(&out->coordref);
        if (rc != 0)
            return ZE_OUT_OF_SVMEM;
    }
    SG_COORDREF ref = out->coordref;
    std::string text;
    // The description call takes 8-bit text, so each character outside ASCII is replaced by a
    // question mark.
    for (const WCHAR* p = row.srtext; *p != 0; ++p)
        text.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    // UNKNOWN is the placeholder stored for a reference without a coordinate system, not a
    // description to parse, so the reference is left without one.
    if (text != "UNKNOWN")
        SgCoordRefSetByDescription(ref, text.c_str());
    SgCoordRefSetXY(ref, row.v[0], row.v[1], row.v[2]);
    SgCoordRefSetZ(ref, row.v[3], row.v[4]);
    SgCoordRefSetM(ref, row.v[5], row.v[6]);
    // Negative stored tolerances are read as 0, matching what db_sref_values does when it writes
    // or searches.
    SgCoordRefSetXYClusterTol(ref, row.v[7] < 0 ? 0 : row.v[7]);
    SgCoordRefSetZClusterTol(ref, row.v[8] < 0 ? 0 : row.v[8]);
    SgCoordRefSetMClusterTol(ref, row.v[9] < 0 ? 0 : row.v[9]);
    SgCoordRefSetSrId(ref, row.srid);
    return 0;
}

// The column order here is the contract with defineRow. The single-row form contains :srid, which
// must be bound before execution; the list form has no placeholder.
std::u16string selectText(_DB_ConnectionRecord* conn, bool one) {
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_srid_table_name(conn, table);
    return dbadm::sqlf("SELECT srid, description, auth_name, auth_srid, falsex, falsey, xyunits, "
                       "falsez, zunits, falsem, munits, xycluster_tol, zcluster_tol, "
                       "mcluster_tol, srtext FROM %U%s",
                       table, one ? " WHERE srid = :srid" : " ORDER BY srid");
}

} // namespace

// The output is touched only once a row has been fetched. A coordinate reference created for it
// then belongs to the caller.
int DB_spatial_ref_get_info(_DB_ConnectionRecord* conn, LONG srid, ZE_SPATIALREFINFO* out) {
    if (conn == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    try {
        dbsstate::Stmt st(conn);
        SrefRow row;
        int rc = db_sda_prepare_stmt(&st.sda, selectText(conn, true).c_str());
        // The bind takes an address and a width of 4, so the srid is copied into a variable of
        // exactly that size, which must live until the execution.
        int32_t id = srid;
        if (rc == 0)
            rc = db_sda_bind_by_name(&st.sda, ":srid", &id, 4, INT, nullptr, nullptr);
        if (rc == 0)
            rc = defineRow(&st.sda, &row);
        if (rc == 0)
            rc = db_sda_execute_and_fetch(&st.sda, 1);
        // An unknown srid is an expected answer and is not recorded as a DBMS error.
        if (rc == 1403)
            return DB_SREF_NOEXIST;
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        return rowToRecord(row, out);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Frees the references first, since they are reachable only through the array. The count must be
// the one returned with the list.
void DB_spatial_ref_free_list(ZE_SPATIALREFINFO* list, LONG count) {
    for (LONG i = 0; list != nullptr && i < count; ++i)
        if (list[i].coordref != nullptr)
            SgCoordRefFree(list[i].coordref);
    ZES_free(list);
}

int DB_spatial_ref_get_info_list(_DB_ConnectionRecord* conn, ZE_SPATIALREFINFO** list,
                                 LONG* count) {
    if (conn == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    std::vector<ZE_SPATIALREFINFO> got;
    // The vector does not release the references its entries hold, so every failure after the
    // first row has to leave through drop, which frees them and passes the code on.
    auto drop = [&](int code) {
        for (ZE_SPATIALREFINFO& s : got)
            if (s.coordref != nullptr)
                SgCoordRefFree(s.coordref);
        return code;
    };
    try {
        dbsstate::Stmt st(conn);
        SrefRow row;
        int rc = db_sda_prepare_stmt(&st.sda, selectText(conn, false).c_str());
        if (rc == 0)
            rc = defineRow(&st.sda, &row);
        if (rc == 0)
            rc = db_sda_execute_and_fetch(&st.sda, 1);
        while (rc == 0) {
            got.emplace_back();
            // Zeroing makes coordref null, so rowToRecord creates a separate reference for each
            // entry.
            std::memset(&got.back(), 0, sizeof got.back());
            // Four bytes: the three letters and the terminator.
            std::memcpy(got.back().tag, "SrF", 4);
            int made = rowToRecord(row, &got.back());
            if (made != 0)
                return drop(made);
            rc = db_sda_fetch(&st.sda, 1);
        }
        // The loop ends on any nonzero code, and only 1403, no more rows, is a normal end. An
        // empty table gives it on the first fetch; a failed prepare or define also arrives here
        // and is reported.
        if (rc != 1403) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return drop(ZE_DBMS_ERROR);
        }
    } catch (const std::bad_alloc&) {
        return drop(ZE_OUT_OF_SVMEM);
    }
    // With no rows the call succeeds and leaves the list null and the count 0.
    if (got.empty())
        return 0;
    auto* out = static_cast<ZE_SPATIALREFINFO*>(ZES_calloc(got.size(), sizeof(ZE_SPATIALREFINFO)));
    if (out == nullptr)
        return drop(ZE_OUT_OF_SVMEM);
    // The byte copy hands the references over to the new array, so they must not be dropped after
    // this point; the caller releases all of it with DB_spatial_ref_free_list.
    std::memcpy(out, got.data(), got.size() * sizeof(ZE_SPATIALREFINFO));
    *list = out;
    *count = static_cast<LONG>(got.size());
    return 0;
}
