#pragma once

// Internal to the XML column sources (dbxml_io_*.cpp): a statement of its
// own, the procedure calls on the second connection, DDL texts and the
// names of a column's side tables.

#include <cstdint>
#include <string>
#include <vector>

#include "dbcli.h"
#include "dbspmsg.h"
#include "dbsystab_util.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct DB_LayerStorageConfig;
struct ZE_REGINFO;
struct DB_XmlCacheEntry;

// The documents of the column that an XPath expression selects, sorted and
// distinct: 0; -345 or -346 (the expression's fault in the extended error);
// -370 for an expression that needs the index of a column without one; the
// DBMS failure; -12.
int db_xpath_search(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column, const WCHAR* xpath,
                    std::vector<int32_t>* ids);

struct XMLTAG_INFO;

namespace db2xml {

using db2sys::sqlf;

// DBMS outcomes the XML code tells apart; the longest text-index command.
enum {
    kXmlExists = -62,
    kXmlIndexExists = -63,
    kXmlDuplicateKey = -803,
    kXmlMissing = -37,
    kXmlCommandUnits = 6158
};

// A statement of its own on the main (or the second) connection, freed
// with the object.
struct Stmt {
    DB_CLI_DEF def;
    _DB_ConnectionRecord* conn;
    explicit Stmt(_DB_ConnectionRecord* c, bool second = false);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Each: 0 or the call layer's code (the diagnostic kept in def).
    int prepare(const std::u16string& sql);
    int bindInt(int32_t* value, db2cli::SQLLEN* ind);
    // A text parameter; NULL when the text is empty and empty_null is set.
    int bindText(const WCHAR* value, size_t units, db2cli::SQLLEN* ind, bool empty_null = false);
    int outInt(int32_t* value, db2cli::SQLLEN* ind);
    int defineInt(int32_t* value, db2cli::SQLLEN* ind);
    int defineText(WCHAR* buffer, size_t units, db2cli::SQLLEN* ind);
    int execute();
    // 0 for a row, -4 after the last.
    int fetch();
    // The statement's diagnostic as the extended error; code returned.
    int failed(int code);
};

// A procedure call "call ZEL.<name> (?,...)" on the second connection with
// markers for binds parameters and the status pair. bind() binds the
// parameters before the pair. Success commits the second connection; a
// failure rolls it back and records the extended error (the procedure's
// message code as DBMS code). The result: 0; the engine code of an engine
// message code (-20998 to -20001); else -51. *msg_code gets the message code
// (0 for NULL) when given.
template <typename Bind>
int callProcedure(_DB_ConnectionRecord* conn, const char* name, int binds, Bind bind,
                  int32_t* msg_code = nullptr);
int finishCall(_DB_ConnectionRecord* conn, Stmt& st, int rc, const DB_SpMessage& msg,
               const char* name, int32_t* msg_code);
std::u16string callText(_DB_ConnectionRecord* conn, const char* name, int markers);
// The end of a procedure call that adds a row and hands back its id: a
// duplicate gives exists (recorded), another failure -51; on success the
// id goes to *out when given.
int addedRow(_DB_ConnectionRecord* conn, int rc, int32_t msg_code, int exists, int32_t id,
             int32_t* out);

template <typename Bind>
int callProcedure(_DB_ConnectionRecord* conn, const char* name, int binds, Bind bind,
                  int32_t* msg_code) {
    Stmt st(conn, true);
    DB_SpMessage msg;
    int rc = st.prepare(callText(conn, name, binds + 2));
    if (rc == 0)
        rc = bind(st);
    rc = db_sp_bind_message(&st.def, rc, &msg);
    if (rc == 0)
        rc = st.execute();
    return finishCall(conn, st, rc, msg, name, msg_code);
}

// One statement on the main connection (commit: committed on success):
// 0, 100 when it touched no row, or the mapped code (recorded).
int ddl(_DB_ConnectionRecord* conn, const std::u16string& sql, int commit = 1);

// The current user, the XML system tables, a column's side tables (in the
// connected user's schema) and a registration's tables.
std::u16string currentUser(_DB_ConnectionRecord* conn);
std::u16string columnsTable(_DB_ConnectionRecord* conn);
std::u16string indexesTable(_DB_ConnectionRecord* conn);
std::u16string tagsTable(_DB_ConnectionRecord* conn);
// The tag rows of an index, in tag id order (a tag without a name reads
// with an empty one).
int indexTags(_DB_ConnectionRecord* conn, int32_t index_id, std::vector<XMLTAG_INFO>* out);
std::u16string docTable(_DB_ConnectionRecord* conn, int32_t column_id);
std::u16string idxTable(_DB_ConnectionRecord* conn, int32_t column_id);
std::u16string userTable(const ZE_REGINFO* registration);
std::u16string addsTable(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration);
bool multiversioned(const ZE_REGINFO* registration);

// An index named "owner.name" or "name" (the connected user's): its parts,
// upper-cased unless quoted.
void splitIndexName(_DB_ConnectionRecord* conn, const WCHAR* qualified, std::u16string* owner,
                    std::u16string* name);

// The storage configuration of a keyword (new, delete with freeConfig):
// null with *rc -87 when the keyword has none, -12 without memory.
DB_LayerStorageConfig* readConfig(_DB_ConnectionRecord* conn, const WCHAR* keyword, int* rc);
void freeConfig(DB_LayerStorageConfig* config);
// The XML parameter of a read configuration (0 XML_DOC_STORAGE ... 13
// XML_IDX_FULLTEXT_CCSID), "" when not given.
const WCHAR* xmlParam(const DB_LayerStorageConfig* config, int n);
// The full-text clauses of a text-index create command.
std::u16string fullTextClauses(const DB_LayerStorageConfig* config);

// The extended error kept across a clean-up.
struct KeptError {
    _DB_ConnectionRecord* conn;
    ZE_ERRORW saved;
    explicit KeptError(_DB_ConnectionRecord* c);
    ~KeptError();
};

// Text index names.
enum { kDocIndex = 1, kIdxIndex = 2 };

// The index table's text index and its four indexes (id, tag, number and
// word values), with the keyword's storage (config may be null): 0 or the
// first failure.
int createIndexTableIndexes(_DB_ConnectionRecord* conn, int32_t id,
                            const DB_LayerStorageConfig* config);
// The document table's text index over XML_DOC_VAL with the keyword's
// full-text clauses: 0 or the command's failure.
int createDocTextIndex(_DB_ConnectionRecord* conn, int32_t id, const DB_LayerStorageConfig* config);
// "db2text DROP INDEX ZEL.xmldoc<n>_txt FOR TEXT" (or xmlix): run.
int dropTextIndex(_DB_ConnectionRecord* conn, int32_t column_id, int which);

} // namespace db2xml
