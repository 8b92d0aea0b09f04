// What the XML column sources share (dbxml_io_int.h): statements, the
// procedure calls, names and the storage configuration of a column.
#include <cstdlib>
#include <cstring>
#include <new>

#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbname.h"
#include "dbroutine.h"
#include "dbxml_io.h"
#include "dbxml_io_int.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelwstr.h"

using namespace db2cli;

// Gives the XML column sources their common tools: a statement wrapper, the closing steps of a
// procedure call, table names and storage settings. A Stmt is prepared, gets its parameters and
// result columns in order of position, is executed and fetched, and frees its handle when it goes
// out of scope. For a procedure, callText builds the text and finishCall ends the transaction with
// a commit or a rollback, after which addedRow can turn the outcome into a new id or an
// already-exists code. Errors are left in the connection's xerr, which KeptError can protect
// during further work.
LONG& db_xmlindex_id(_ZE_XmlIndexInfo* index) {
    return index->unused;
}

// The id is kept in the record's field named unused. The result refers to that field, so assigning
// to it stores the id in the record.
LONG& db_xmltag_id(XMLTAG_INFO* tag) {
    return tag->unused;
}

namespace db2xml {

Stmt::Stmt(_DB_ConnectionRecord* c, bool second) : conn(c) {
    if (second)
        db_cli_init2(c, &def);
    else
        db_cli_init(c, &def);
}

Stmt::~Stmt() {
    db_cli_free(&def);
}

int Stmt::prepare(const std::u16string& sql) {
    return db_cli_prepare_stmt(&def, sql.c_str());
}

// No position is passed, so the calls have to be made in the order of the statement's markers.
int Stmt::bindInt(int32_t* value, SQLLEN* ind) {
    return db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, value, 0, ind);
}

// With empty_null set, a null or empty value is sent as SQL NULL; without it, both are sent as an
// empty string. The units argument is the declared size of the parameter, while the buffer length
// comes from the text: "abc" gives 4, terminator included.
int Stmt::bindText(const WCHAR* value, size_t units, SQLLEN* ind, bool empty_null) {
    *ind = empty_null && (value == nullptr || value[0] == 0) ? SQL_NULL_DATA : SQL_NTS;
    // Stands in for a null pointer, so that the length can be taken and a real address bound.
    static WCHAR empty[1] = {0};
    WCHAR* v = value != nullptr ? const_cast<WCHAR*>(value) : empty;
    return db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, units, v,
                              static_cast<SQLLEN>(ZES_wstrlen(v) + 1), ind);
}

int Stmt::outInt(int32_t* value, SQLLEN* ind) {
    return db_cli_bind_output_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, value, 0, ind);
}

int Stmt::defineInt(int32_t* value, SQLLEN* ind) {
    return db_cli_define_by_pos(&def, SQL_C_SLONG, value, 0, ind);
}

// The units argument is the size of the whole buffer, terminator included, as in the callers that
// pass 33 for a WCHAR[33].
int Stmt::defineText(WCHAR* buffer, size_t units, SQLLEN* ind) {
    return db_cli_define_by_pos(&def, SQL_C_WCHAR, buffer, static_cast<SQLLEN>(units), ind);
}

int Stmt::execute() {
    return db_cli_execute_stmt(&def, 1);
}

int Stmt::fetch() {
    return db_cli_fetch(&def);
}

// Copies the statement's error to the connection and returns the code unchanged, so callers can
// write return st.failed(rc). A negative code other than DB_CLI_ERR_DBMS is then written over
// zel_error, which is why it comes second.
int Stmt::failed(int code) {
    db_cli_set_xerr(conn, &def);
    if (code != DB_CLI_ERR_DBMS && code < 0)
        conn->xerr.zel_error = code;
    return code;
}

// Three markers give "call P (?,?,?)" for a procedure P, and none give "call P ()".
std::u16string callText(_DB_ConnectionRecord* conn, const char* name, int markers) {
    WCHAR proc[DB_NAME_OUT_UNITS];
    db_make_proc_name(conn, name, nullptr, proc);
    std::u16string text = sqlf("call %U (", proc);
    for (int i = 0; i < markers; ++i)
        text += i == 0 ? u"?" : u",?";
    return text + u")";
}

// Takes the result and message code that finishCall produced. A duplicate key or an existing index
// becomes the caller's own exists code, and other failures become DB_CLI_ERR_DBMS. The id is
// stored only on success, and out may be null.
int addedRow(_DB_ConnectionRecord* conn, int rc, int32_t msg_code, int exists, int32_t id,
             int32_t* out) {
    if (rc != 0) {
        if (msg_code == kXmlDuplicateKey || rc == kXmlIndexExists) {
            conn->xerr.zel_error = exists;
            return exists;
        }
        return DB_CLI_ERR_DBMS;
    }
    if (out != nullptr)
        *out = id;
    return 0;
}

// Ends a procedure call in one of three ways: the call itself failed, the procedure reported an
// error in its message, or it succeeded and is committed. The statement is freed in all three,
// before the transaction ends.
int finishCall(_DB_ConnectionRecord* conn, Stmt& st, int rc, const DB_SpMessage& msg,
               const char* name, int32_t* msg_code) {
    // The message code counts only if the call ran and the code isn't NULL; otherwise the caller
    // gets 0.
    if (msg_code != nullptr)
        *msg_code = rc == 0 && msg.code_ind != SQL_NULL_DATA ? msg.code : 0;
    if (rc != 0) {
        // The error details are read from the statement, so this has to come before it is freed.
        db_dberr_of(conn, &st.def);
        db_cli_set_xerr(conn, &st.def);
        db_cli_free(&st.def);
        db_rollback_ddlsql2(conn);
        // A lost connection keeps its own code, so callers can tell it from an ordinary database
        // error.
        return rc == DB_CLI_ERR_LOST ? rc : DB_CLI_ERR_DBMS;
    }
    if (msg.failed()) {
        const std::u16string procedure = sqlf("%s", name);
        int code = db_cli_set_sp_xerr(conn, &st.def, msg.code, msg.textOr(u""), procedure.c_str());
        // The mapped code is kept only from -999 to -1 and only if the procedure's code lies
        // within the message range. A mapped 0 or -1200 becomes DB_CLI_ERR_DBMS, so a reported
        // failure never returns as success.
        if (code > -1 || code < -999 || msg.code > DB_SP_MSG_CODE_HIGH ||
            msg.code < DB_SP_MSG_CODE_LOW)
            code = DB_CLI_ERR_DBMS;
        conn->xerr.zel_error = code;
        db_cli_free(&st.def);
        db_rollback_ddlsql2(conn);
        return code;
    }
    db_cli_free(&st.def);
    if (db_commit_ddlsql2(conn) != 0) {
        db_rollback_ddlsql2(conn);
        return DB_CLI_ERR_DBMS;
    }
    return 0;
}

// A nonzero commit is passed on as exactly 1.
int ddl(_DB_ConnectionRecord* conn, const std::u16string& sql, int commit) {
    return db_execute_ddlsql(conn, sql.c_str(), 1, commit ? 1 : 0);
}

std::u16string currentUser(_DB_ConnectionRecord* conn) {
    return std::u16string(conn->current_user);
}

// This and the name functions below return a string copied from the local buffer, so the result
// outlives the call.
std::u16string columnsTable(_DB_ConnectionRecord* conn) {
    WCHAR out[DB_NAME_OUT_UNITS];
    db_make_xmlcolumns_table_name(conn, out);
    return out;
}

std::u16string indexesTable(_DB_ConnectionRecord* conn) {
    WCHAR out[DB_NAME_OUT_UNITS];
    db_make_xmlindexes_table_name(conn, out);
    return out;
}

std::u16string tagsTable(_DB_ConnectionRecord* conn) {
    WCHAR out[DB_NAME_OUT_UNITS];
    db_make_xmlindextags_table_name(conn, out);
    return out;
}

// The document table is looked up under the connected user, so this fits only columns which that
// user owns.
std::u16string docTable(_DB_ConnectionRecord* conn, int32_t column_id) {
    WCHAR out[DB_NAME_OUT_UNITS];
    db_make_xmldoc_table_name(column_id, nullptr, conn->current_user, out);
    return out;
}

std::u16string idxTable(_DB_ConnectionRecord* conn, int32_t column_id) {
    WCHAR out[DB_NAME_OUT_UNITS];
    db_make_xmlidx_table_name(column_id, nullptr, conn->current_user, out);
    return out;
}

// Uses the owner from the registration, who may differ from the connected user.
std::u16string userTable(const ZE_REGINFO* registration) {
    WCHAR out[DB_NAME_OUT_UNITS];
    DB_table_make_name(nullptr, registration->owner, registration->table, out);
    return out;
}

std::u16string addsTable(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration) {
    WCHAR out[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(conn, registration->id, nullptr, registration->owner, out);
    return out;
}

bool multiversioned(const ZE_REGINFO* registration) {
    return (registration->flags & 0x8) != 0;
}

// On success the caller owns the result and releases it with freeConfig. On failure the result is
// null and rc is nonzero: -12 without memory, -87 if the marker read is below DB_DBTUNE_MARKER, or
// else the reader's own code.
DB_LayerStorageConfig* readConfig(_DB_ConnectionRecord* conn, const WCHAR* keyword, int* rc) {
    auto* config =
        static_cast<DB_LayerStorageConfig*>(std::calloc(1, sizeof(DB_LayerStorageConfig)));
    if (config == nullptr) {
        *rc = -12;
        return nullptr;
    }
    *rc = db_read_layer_config(conn, config, keyword);
    // The marker is looked at only after a successful read.
    if (*rc == 0 && config->marker < DB_DBTUNE_MARKER)
        *rc = -87;
    if (*rc != 0) {
        std::free(config);
        return nullptr;
    }
    return config;
}

void freeConfig(DB_LayerStorageConfig* config) {
    std::free(config);
}

// Valid numbers are 0 to 13. A null configuration or a number outside that range gives an empty
// string, never null, so callers can test the first character directly.
const WCHAR* xmlParam(const DB_LayerStorageConfig* config, int n) {
    if (config == nullptr || n < 0 || n >= 14)
        return u"";
    return config->xml[n];
}

// Joins the clauses whose parameters are set, in the order of the table and not of the parameter
// numbers. With only 13 set to 1208 and 8 set to 5, the result is " CCSID 1208 UPDATE MINIMUM 5",
// leading blank included. With none set it is empty.
std::u16string fullTextClauses(const DB_LayerStorageConfig* config) {
    // CCSID, LANGUAGE, UPD_FREQUENCY, UPD_MINIMUM, UPD_COMMIT,
    // IDXDIRECTORY, WKDIRECTORY.
    static const struct {
        int param;
        // The first %U takes the text built so far and the second the parameter's value.
        const char* clause;
    } kClauses[] = {{13, "%U CCSID %U"},
                    {12, "%U LANGUAGE %U"},
                    {7, "%U UPDATE FREQUENCY %U"},
                    {8, "%U UPDATE MINIMUM %U"},
                    {9, "%U COMMITCOUNT FOR UPDATE %U"},
                    {10, "%U INDEX DIRECTORY %U"},
                    {11, "%U WORK DIRECTORY %U"}};
    std::u16string out;
    for (const auto& c : kClauses) {
        const WCHAR* v = xmlParam(config, c.param);
        if (v[0] != 0)
            out = sqlf(c.clause, out.c_str(), v);
    }
    return out;
}

// Copies the connection's error on construction and puts it back on destruction, so calls made in
// between can't replace the error to be reported. The connection has to outlive this object.
KeptError::KeptError(_DB_ConnectionRecord* c) : conn(c), saved(c->xerr) {}

KeptError::~KeptError() {
    conn->xerr = saved;
}

// For column 7 the index is ZEL.xmldoc7_txt if which is kDocIndex, and ZEL.xmlix7_txt for other
// values. The command's own result is returned.
int dropTextIndex(_DB_ConnectionRecord* conn, int32_t column_id, int which) {
    const std::u16string command =
        sqlf(which == kDocIndex ? "db2text DROP INDEX %s.xmldoc%d_txt FOR TEXT"
                                : "db2text DROP INDEX %s.xmlix%d_txt FOR TEXT",
             "ZEL", column_id);
    return run_text_index_command(conn, command.c_str());
}

} // namespace db2xml
