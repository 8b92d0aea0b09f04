// Internal to the raster column code (dbrascol_*.cpp): statements that keep
// their DBMS error for the operation object, names of the per-column
// objects and texts of the current user.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dboci.h"
#include "dbrascol.h"
#include "dbsql_binds.h"

namespace dbrascol {

using dbadm::sqlf;

std::u16string W(const char* s);
inline std::u16string W(const WCHAR* s) {
    return s != nullptr ? std::u16string(s) : std::u16string();
}

// A statement of its own, freed when it goes out of scope. Its calls give 0,
// 1403 (no row) or the Oracle number of a failure.
struct Stmt {
    DB_SDA_DEF sda;
    explicit Stmt(_DB_ConnectionRecord* conn, int binds = 4, int defines = 4) {
        std::memset(&sda, 0, sizeof sda);
        db_sda_init(conn, &sda);
        sda.nbnd_cols = binds;
        sda.ndfn_cols = defines;
    }
    ~Stmt() { db_sda_free(&sda); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    // A failed prepare gives its Oracle number; the connection's extended
    // error stays as it was (the operation records the failure).
    int prepare(const std::u16string& sql) {
        const ZE_ERRORW kept = sda.conn->xerr;
        int rc = db_sda_prepare_stmt(&sda, sql.c_str());
        if (rc == DB_ERR_DBMS) {
            sda.conn->xerr = kept;
            const int32_t code = db_sda_oci_error(&sda).code;
            return code > 0 ? code : rc;
        }
        return rc;
    }
    // The Oracle number of a call's failure (an engine code mapped from it
    // gives the number back): 0, 1403 or the number.
    int oracle(int rc) {
        if (rc == 0 || rc == 1403)
            return rc;
        const int32_t code = db_sda_oci_error(&sda).code;
        return code > 0 ? code : rc;
    }
};

// Runs one statement without binds for the operation: 0 when it ran or
// failed with one of the tolerated Oracle numbers; else -51 with the error
// kept by the operation (and the failing number in *number when given).
int exec(RasterColumnOperation& op, _DB_ConnectionRecord* conn, const std::u16string& sql,
         std::initializer_list<int> tolerated = {}, int* number = nullptr);
// The failure of a statement run by hand (its Oracle number) kept by the
// operation: -51.
int failed(RasterColumnOperation& op, Stmt& st);

// The current user (the connection's schema) and the instance owner.
std::u16string currentUser(_DB_ConnectionRecord* conn);
std::u16string instanceOwner(_DB_ConnectionRecord* conn);
std::u16string upper(const std::u16string& s);
void copyText(WCHAR* out, size_t units, const std::u16string& s);

// "owner.ZEL_RAS_<n>" and the others (the raster data table ZEL_RDT_<n> of a
// GeoRaster column last) with the given owner (bare name when owner is empty).
enum TableKind { kRaster, kBand, kAux, kBlock, kRdt };
std::u16string tableName(const std::u16string& owner, TableKind kind, LONG id);
// "owner.table" of the record's business table.
std::u16string businessTable(const ZE_RASCOLINFO* rascol);

// The end of a line piece of a statement: a line break when ZELPRETTYSQL
// is set, else nothing.
std::u16string lineEnd();

// The storage kind of a record (0 and 3 both LONG RAW).
inline int kindOf(const ZE_RASCOLINFO* rascol) {
    return db_raster_storage_kind(rascol->mask);
}
inline bool existingGeoraster(const ZE_RASCOLINFO* rascol) {
    return (rascol->mask & DB_RASCOL_EXISTING_GEORASTER) != 0;
}

// Deletes one raster with its bands, their objects and tiles: 0 or -51
// with the DBMS error recorded.
int deleteRaster(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol, int32_t raster_id);

// The entry-point convention: an operation's result, with a failed
// statement's DBMS error recorded on the connection and printed with the
// entry point's name ("name()"); map942 answers -37 for Oracle error 942
// without recording.
int finish(_DB_ConnectionRecord* conn, RasterColumnOperation& op, const char* name, int rc,
           bool map942 = false);

} // namespace dbrascol
