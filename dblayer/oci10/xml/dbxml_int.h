// Internal to the XML column code (dbxml_*.cpp): statements, names and the
// package convention shared by its files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbsql_binds.h"
#include "dbxml.h"
#include "zelwstr.h"

namespace dbxml {

using dbsstate::W;

using dbadm::sqlf;

// A statement of its own, freed when it goes out of scope.
struct Stmt {
    DB_SDA_DEF sda;
    explicit Stmt(_DB_ConnectionRecord* conn, int binds = 8, int defines = 8) {
        std::memset(&sda, 0, sizeof sda);
        db_sda_init(conn, &sda);
        sda.nbnd_cols = binds;
        sda.ndfn_cols = defines;
    }
    ~Stmt() { db_sda_free(&sda); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    // Prepares: 0, or -51 with the DBMS error recorded.
    int prepare(const std::u16string& sql);
    // Records the statement's DBMS error and gives -51.
    int failed();
};

// Runs one statement without binds (print 0: the Oracle number of a
// failure, the DBMS error recorded).
int run(_DB_ConnectionRecord* conn, const std::u16string& sql);
// The same with "a missing object counts as done": 0 for those numbers.
int runTolerant(_DB_ConnectionRecord* conn, const std::u16string& sql, int missing1,
                int missing2 = 0);
// An engine code for an Oracle number from run(): -51 (DBMS error kept).
int dbmsFailure(_DB_ConnectionRecord* conn, int number);

// NEXTVAL of a sequence: 0 or the failure's engine code.
int nextval(_DB_ConnectionRecord* conn, const std::u16string& sequence, int32_t* value);

// The current user (the connection's schema) and the admin schema.
std::u16string currentUser(_DB_ConnectionRecord* conn);
std::u16string adminSchema(_DB_ConnectionRecord* conn);

// Upper-cased copy (ASCII letters).
std::u16string upper(const std::u16string& s);
// Equal names by the DBMS's rule.
bool sameName(_DB_ConnectionRecord* conn, const WCHAR* a, const WCHAR* b);
// Copies at most units-1 units, always terminated.
void copyText(WCHAR* out, size_t units, const std::u16string& s);
inline void copyText(WCHAR* out, size_t units, const WCHAR* s) {
    copyText(out, units, std::u16string(s != nullptr ? s : u""));
}
// "owner.name" split; a bare name takes the current user; both upper-cased
// unless quoted (quotes are kept on the owner).
void splitName(_DB_ConnectionRecord* conn, const WCHAR* qualified, std::u16string* owner,
               std::u16string* name);

// The names of a column's per-column objects (owner may be empty).
std::u16string docTable(int32_t n, const std::u16string& owner);
std::u16string idxTable(int32_t n, const std::u16string& owner);
std::u16string docSequence(int32_t n, const std::u16string& owner);
std::u16string idxSequence(int32_t n, const std::u16string& owner);

// The engine's error record kept across a clean-up.
struct KeptError {
    _DB_ConnectionRecord* conn;
    ZE_ERRORW saved;
    explicit KeptError(_DB_ConnectionRecord* c) : conn(c), saved(c->xerr) {}
    ~KeptError() { conn->xerr = saved; }
};

// Runs a package block of the admin schema ("%U" replaced by it) with its
// binds made by bind(binds): the package convention's code.
template <typename Bind>
int packageCall(_DB_ConnectionRecord* conn, const char* text, int binds, const char* procedure,
                Bind bind) {
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    int rc = dbsstate::prepareBlock(st, dbsstate::withOwner(conn, text), binds, &res);
    if (rc != 0)
        return rc < 0 ? rc : DB_ERR_DBMS;
    DbBinds b(st.sda);
    bind(b);
    if (b.rc != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    const std::u16string message = std::u16string(u"Error executing stored procedure ") +
                                   W(conn->instance_owner) + u"." + W(procedure);
    return dbsstate::executeBlock(st, &res, message);
}

// Registers each tag of the index under a new id from the tag sequence
// (the id written into the tag) as a pair of the index's id: 0 or the
// first failure's code.
int insertTagPairs(_DB_ConnectionRecord* conn, _ZE_XmlIndexInfo* index);

// The column's entry written into a column record (the index copied).
int entryToRecord(const DB_XmlColumnEntry& e, _ZE_XmlColumnInfo* column);

// Index-table rows of one parsed document (document id doc_id) of the
// column, for the tags of the index that carry a tag id: 0, -332, -451,
// -12, -51.
int insertIndexedTags(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry& column, LONG doc_id,
                      const DB_XmlTagValues& values, const _ZE_XmlIndexInfo& index);
// doc_property of a document (0 stores NULL): 0 or -51.
int setDocProperty(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry& column, LONG doc_id,
                   int value);

// The cached XML columns of owner.table (names compared without case; an
// empty owner matches any); *rc the refresh's failure.
std::vector<const DB_XmlColumnEntry*> tableColumns(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                                   const WCHAR* table, int* rc);
// owner.table of a registration, and its adds table.
std::u16string tableName(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
std::u16string addsName(const ZE_REGINFO* reg);
// Deletes the documents of doc (with only: just document only_id) that no
// row of business (nor of adds when given) refers to by column: 0 or -51.
int deleteOrphans(_DB_ConnectionRecord* conn, const std::u16string& doc,
                  const std::u16string& column, const std::u16string& business,
                  const std::u16string& adds, const char* only, int32_t only_id);

} // namespace dbxml
