// XML columns of the DB2 layer (dbxml_io.h): the text-index command
// runner, the column-record procedures, and the columns' creation,
// alteration, description, truncation and removal.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbcatalog_cache.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbinstance.h"
#include "dbname.h"
#include "dbs_generator.h"
#include "dbtable_io.h"
#include "dbxml_io.h"
#include "dbxml_io_int.h"
#include "zel_schema.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelwstr.h"

using namespace db2cli;
using namespace db2xml;

namespace {

// Stores an XML column as an INTEGER of document ids in the user table, with the documents in a
// side table of their own and, for some index types, an index table beside it. Creation writes the
// column record first, because the id it returns names the side tables, indexes, keys and id
// generator built next; a failure takes them down again. Removal works through the same objects
// and mostly goes on past errors, so that one broken object does not keep the rest. Text-index
// commands go through one runner, which commits or rolls back by itself. The cached copy of a
// column record has to be dropped when the record changes.
std::u16string upperName(const WCHAR* s) {
    std::u16string out(s != nullptr ? s : u"");
    // Only the letters a to z change: 'a' (97) less 32 is 'A' (65). Accented letters, digits and
    // underscores stay as they are, and a null name gives an empty string.
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    return out;
}

// The bare name of the document table (no schema).
std::u16string bareDoc(int32_t id) {
    // For id 5 this is ZEL_XML_DOC5. It is written in upper case because DB2 folds unquoted names
    // to upper case.
    return sqlf("ZEL_XML_DOC%d", id);
}

// The foreign key and index that tie the user column to the documents, on
// the table (adds 0) or its adds table.
struct UserBinding {
    // Both are formats that take the column id, not finished names.
    const char* index;
    const char* key;
};
// The position matches the order of userTables: 0 is the user table, 1 its adds table. Column 5
// has zel_xmlid_ix5 and zel_xmlid_fk5 on the first, zel_xmlid_aix5 and zel_xmlid_afk5 on the
// second. The same formats create and drop, so changing one would strand the objects of existing
// columns.
const UserBinding kBindings[2] = {{"zel_xmlid_ix%d", "zel_xmlid_fk%d"},
                                  {"zel_xmlid_aix%d", "zel_xmlid_afk%d"}};

// The user table and, multiversioned, its adds table.
std::vector<std::u16string> userTables(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    // The user table must stay first, since callers use the position as the index into kBindings.
    std::vector<std::u16string> out{userTable(reg)};
    if (multiversioned(reg))
        out.push_back(addsTable(conn, reg));
    return out;
}

// Counts the non-NULL values of the column in the table (and the adds
// table): 0 with *count, or the failure.
int countValues(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const std::u16string& column,
                int32_t* count) {
    *count = 0;
    const std::u16string table = userTable(reg);
    // UNION merges equal counts into one row, so 4 and 4 come back as a single 4. That is enough
    // here, because the result only tells whether there are values.
    const std::u16string sql =
        multiversioned(reg)
            ? sqlf("SELECT COUNT(*)  FROM %U WHERE %U IS NOT NULL           UNION           "
                   "SELECT COUNT(*) FROM %U WHERE %U IS NOT NULL",
                   addsTable(conn, reg).c_str(), column.c_str(), table.c_str(), column.c_str())
            : sqlf("SELECT COUNT(*) FROM %U WHERE %U IS NOT NULL", table.c_str(), column.c_str());
    Stmt st(conn);
    int32_t n = 0;
    SQLLEN ind = 0;
    int rc = st.prepare(sql);
    if (rc == 0)
        rc = st.defineInt(&n, &ind);
    if (rc == 0)
        rc = st.execute();
    // The first count above zero ends the search, so *count is the count of one table and not the
    // sum of both. With 0 and 7 it becomes 7; with 0 and 0 the rows run out and it stays 0.
    while (rc == 0 && (rc = st.fetch()) == 0)
        if (ind != SQL_NULL_DATA && n != 0) {
            *count = n;
            return 0;
        }
    return rc == DB_CLI_END_OF_ROWS ? 0 : st.failed(rc);
}

// "DELETE FROM I<id> WHERE id_type = <type>": the column's id generator.
int deleteGenerator(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int32_t column_id) {
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_id_table_name(reg->id, nullptr, reg->owner, table);
    // The row is found by DB_ID_TYPE_XML plus the column id, the same sum DB_xmlcolumn_create
    // gives to DBS_generator_create. The two must stay equal or the generator is not found.
    const int rc =
        ddl(conn, sqlf("DELETE FROM %U WHERE id_type = %d", table, DB_ID_TYPE_XML + column_id));
    // A missing row or a missing id table counts as deleted, so this can run on a column that was
    // only partly made.
    return rc == DB_CLI_NO_ROWS || rc == kXmlMissing ? 0 : rc;
}

// Only writes to the log; the caller sets the connection's error. The kind of command is told from
// its text, and the search is case-sensitive, so commands have to spell DROP INDEX and xmlix
// exactly so.
void logCommandFailure(_DB_ConnectionRecord* conn, const WCHAR* command, int32_t code,
                       const WCHAR* message) {
    ZES_print_zelerr(conn->error_log, 0, "%U\n", command);
    const std::u16string c(command);
    const bool drop = c.find(u"DROP INDEX") != std::u16string::npos;
    // These two codes have a hint of their own and are tested before the kind of command.
    if (code == 184)
        ZES_print_zelerr(conn->error_log, 0,
                         "Error (%d) creating text index.\nCheck if DB2 text extender service has "
                         "been started.\n%U\n",
                         code, message);
    else if (code == -79)
        ZES_print_zelerr(conn->error_log, 0,
                         "Error (%d) creating text index output file. Make sure DB2 service user "
                         "has a writable temp directory defined by TMP or TEMP variable.\n%U\n",
                         code, message);
    else if (!drop)
        ZES_print_zelerr(conn->error_log, 0, "Error (%d) creating text index.\n%U\n", code,
                         message);
    else if (c.find(u"xmlix") != std::u16string::npos)
        ZES_print_zelerr(conn->error_log, 0, "Error (%d) deleting text index.\n%U\n", code,
                         message);
    else
        ZES_print_zelerr(conn->error_log, 0, "Error (%d) deleting doc index.\n%U\n", code, message);
}

} // namespace

// For column 5 the command begins "db2text CREATE INDEX ZEL.xmldoc5_txt FOR TEXT ON", followed by
// the current user as schema and ZEL_XML_DOC5. The index covers XML_DOC_VAL, the CLOB column, and
// not the stored document in xml_doc. The runner ends the transaction, so work done before on this
// connection is affected too.
int db2xml::createDocTextIndex(_DB_ConnectionRecord* conn, int32_t id,
                               const DB_LayerStorageConfig* config) {
    return run_text_index_command(
        conn, (sqlf("db2text CREATE INDEX %s.xmldoc%d_txt FOR TEXT ON %U.%U(\"XML_DOC_VAL\") ",
                    "ZEL", id, conn->current_user, bareDoc(id).c_str()) +
               fullTextClauses(config))
                  .c_str());
}

// Runs the command through the stored procedure zel_txtidx_cmd. There are two levels of failure:
// the call itself can fail, which finishCall handles, or the call succeeds and the command's own
// result arrives as a message code.
int run_text_index_command(_DB_ConnectionRecord* conn, const WCHAR* command) {
    if (conn == nullptr || command == nullptr)
        return -65;
    // The connection keeps no password: the command names the database and
    // the user only.
    const std::u16string text =
        sqlf("%U CONNECT TO %U USER %U", command, conn->database_name, conn->current_user);
    // The parameter is bound with a length of kXmlCommandUnits, so a longer text is refused before
    // the call. The CONNECT TO part counts towards the limit.
    if (text.size() > kXmlCommandUnits)
        return -51;
    Stmt st(conn, true);
    DB_SpMessage msg;
    SQLLEN ind = SQL_NTS;
    int rc = st.prepare(callText(conn, "zel_txtidx_cmd", 3));
    if (rc == 0)
        rc = st.bindText(text.c_str(), kXmlCommandUnits, &ind);
    // Takes rc in and gives it back, so an earlier bind failure is carried along and the execute
    // is skipped.
    rc = db_sp_bind_message(&st.def, rc, &msg);
    if (rc == 0)
        rc = st.execute();
    if (rc != 0)
        return finishCall(conn, st, rc, msg, "zel_txtidx_cmd", nullptr);
    // 1 is the success code, and a NULL code is read as 1.
    const int32_t code = msg.code_ind == SQL_NULL_DATA ? 1 : msg.code;
    const bool drop = std::u16string(command).find(u"DROP INDEX") != std::u16string::npos;
    // For a DROP INDEX, code 132 is accepted as success as well. The same code from another
    // command is a failure.
    if (code == 1 || (drop && code == 132)) {
        // The statement is freed before the transaction ends, here and on the failure path below.
        db_cli_free(&st.def);
        return db_commit_ddlsql2(conn) == 0 ? 0 : DB_CLI_ERR_DBMS;
    }
    const WCHAR* message = msg.textOr(u"");
    logCommandFailure(conn, command, code, message);
    // The error record is built from the procedure's message, since the call itself succeeded and
    // left no DBMS error. ext_error holds the message code, which DB_xml_set_load_mode relies on
    // to tell a refused command from a failed call.
    std::memset(&conn->xerr, 0, sizeof conn->xerr);
    conn->xerr.zel_error = DB_CLI_ERR_DBMS;
    conn->xerr.ext_error = code;
    // One unit less than the buffer is copied; the memset above has already put the terminator
    // there.
    ZES_wstrncpy(conn->xerr.err_msg1, message, sizeof conn->xerr.err_msg1 / sizeof(WCHAR) - 1);
    db_cli_free(&st.def);
    db_rollback_ddlsql2(conn);
    return DB_CLI_ERR_DBMS;
}

// The new id comes back through the last parameter of the procedure.
int S_insert_column_rec(_DB_ConnectionRecord* conn, int32_t registration_id, const WCHAR* column,
                        int32_t minimum_id, const WCHAR* keyword, int32_t flags,
                        int32_t* column_id) {
    int32_t reg = registration_id, index = 0, minimum = minimum_id, xflags = flags, id = 0;
    // The third indicator makes the index id NULL, so a new record starts without an index;
    // S_update_column_rec can set one later.
    SQLLEN ind[7] = {0, 0, SQL_NULL_DATA, 0, 0, 0, 0};
    int32_t msg_code = 0;
    // The parameters are bound by address and read when the procedure runs, so the variables have
    // to live until callProcedure returns. The bind order is the procedure's parameter order.
    const int rc = callProcedure(
        conn, "zel_xmlcols_ins", 7,
        [&](Stmt& st) {
            int r = st.bindInt(&reg, &ind[0]);
            if (r == 0)
                r = st.bindText(column, 32, &ind[1]);
            if (r == 0)
                r = st.bindInt(&index, &ind[2]);
            if (r == 0)
                r = st.bindInt(&minimum, &ind[3]);
            if (r == 0)
                r = st.bindText(keyword, 32, &ind[4], true);
            if (r == 0)
                r = st.bindInt(&xflags, &ind[5]);
            if (r == 0)
                r = st.outInt(&id, &ind[6]);
            return r;
        },
        &msg_code);
    // The procedure's message code is passed on so that a column already recorded can be reported
    // as DB_XML_COLUMN_EXISTS.
    return addedRow(conn, rc, msg_code, DB_XML_COLUMN_EXISTS, id, column_id);
}

// Removes the record only. The tables, indexes and cache entry are left to the caller, and any
// failure becomes DB_CLI_ERR_DBMS, with the details left to the connection's error record.
int S_delete_column_rec(_DB_ConnectionRecord* conn, int32_t column_id) {
    int32_t id = column_id;
    SQLLEN ind = 0;
    const int rc =
        callProcedure(conn, "zel_xmlcols_del", 1, [&](Stmt& st) { return st.bindInt(&id, &ind); });
    return rc == 0 ? 0 : DB_CLI_ERR_DBMS;
}

int S_update_column_rec(_DB_ConnectionRecord* conn, int32_t column_id, int32_t index_id,
                        int32_t minimum_id, const WCHAR* keyword, int32_t flags) {
    int32_t id = column_id, index = index_id, minimum = minimum_id, xflags = flags;
    // An index id of 0 or less is stored as NULL, the sign of a column without an index.
    SQLLEN ind[5] = {0, index_id > 0 ? 0 : SQL_NULL_DATA, 0, 0, 0};
    const int rc = callProcedure(conn, "zel_xmlcols_upd", 5, [&](Stmt& st) {
        int r = st.bindInt(&id, &ind[0]);
        if (r == 0)
            r = st.bindInt(&index, &ind[1]);
        if (r == 0)
            r = st.bindInt(&minimum, &ind[2]);
        if (r == 0)
            r = st.bindText(keyword, 32, &ind[3], true);
        if (r == 0)
            r = st.bindInt(&xflags, &ind[4]);
        return r;
    });
    // The cached copy is dropped only after a successful write, so that the next lookup reads the
    // new values.
    if (rc == 0)
        db_xml_cache_delete(conn, column_id);
    return rc == 0 ? 0 : DB_CLI_ERR_DBMS;
}

// ---- Columns ------------------------------------------------------------------------

int DB_xmlcolumn_create(_DB_ConnectionRecord* conn, _ZE_XmlColumnInfo* column,
                        const ZE_REGINFO* registration) {
    if (conn == nullptr || column == nullptr || registration == nullptr)
        return -65;
    DB_instance_clear_xerr(conn);
    const std::u16string colName = upperName(column->column_name);
    if (db_table_check_name(conn, colName.c_str()) != 0)
        return -322;
    // The upper-case name is written back, so the caller's structure holds the name as it is
    // recorded.
    ZES_wstrncpy(column->column_name, colName.c_str(), ZE_XMLCOLUMN_COLUMN_UNITS - 1);

    // 1. The column, when the table has it, must be an empty nullable
    // INTEGER.
    const std::u16string table = userTable(registration);
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc =
        db_table_describe_from_dbms(conn, table.c_str(), nullptr, &count, &defs, nullptr, nullptr);
    if (rc != 0)
        return rc;
    // A column the table does not have is fine; it is added further down. The scan stops at the
    // first fault, -53 for another type and -26 for NOT NULL.
    bool exists = false;
    for (int16_t i = 0; i < count && rc == 0; ++i) {
        if (ZES_wstrcasecmp(defs[i].column_name, colName.c_str()) != 0)
            continue;
        exists = true;
        if (defs[i].zel_type != ZE_INT32_TYPE)
            rc = -53;
        else if (!defs[i].nulls_allowed)
            rc = -26;
    }
    std::free(defs);
    // The document table starts empty, so numbers already in the column would refer to no document
    // and the foreign key could not be added.
    if (rc == 0 && exists) {
        int32_t values = 0;
        rc = countValues(conn, registration, colName, &values);
        if (rc == 0 && values != 0)
            rc = DB_XML_COLUMN_HAS_VALUES;
    }
    if (rc != 0) {
        // Codes such as -53 come from this function and not from a call, so they are put in the
        // error record here unless a call has filled it.
        if (conn->xerr.zel_error == 0)
            conn->xerr.zel_error = rc;
        return rc;
    }

    // 2. The storage and the stored type.
    DB_LayerStorageConfig* config = nullptr;
    if (column->config_keyword[0] != 0) {
        config = readConfig(conn, column->config_keyword, &rc);
        if (config == nullptr)
            return rc;
    }
    // Frees the configuration on each return below, including the early ones. The pointer is null
    // when the column has no keyword.
    struct FreeConfig {
        DB_LayerStorageConfig* c;
        ~FreeConfig() { freeConfig(c); }
    } freeLater{config};
    int16_t storedType = SQL_BLOB;
    // The caller's stored-type bits are cleared and worked out again from the keyword. Without
    // DB_XML_UNCOMPRESSED the type stays SQL_BLOB and none of the three bits is set. With it, a
    // keyword value of CLOB gives SQL_CLOB and DB_XML_AS_CLOB, and any value other than CLOB or
    // NCLOB gives SQL_BLOB and DB_XML_AS_BLOB.
    int32_t flags = column->mode_flags & ~(DB_XML_AS_BLOB | DB_XML_AS_CLOB | DB_XML_AS_NCLOB);
    if (flags & DB_XML_UNCOMPRESSED) {
        const WCHAR* t = xmlParam(config, 1);
        if (ZES_wstrcasecmp(t, u"CLOB") == 0) {
            storedType = SQL_CLOB;
            flags |= DB_XML_AS_CLOB;
        } else if (ZES_wstrcasecmp(t, u"NCLOB") == 0) {
            // NCLOB is stored with the same type as CLOB; only the flag tells them apart.
            storedType = SQL_CLOB;
            flags |= DB_XML_AS_NCLOB;
        } else {
            flags |= DB_XML_AS_BLOB;
        }
    }
    const WCHAR* typeName = nullptr;
    rc = DB_get_data_type(conn, storedType, &typeName);
    if (rc != 0)
        return rc;
    // Ids start at 1 or higher. The corrected value goes into the record and into the generator
    // alike.
    if (column->minimum_id < 1)
        column->minimum_id = 1;

    // 3. The column record.
    int32_t id = 0;
    rc = S_insert_column_rec(conn, registration->id, colName.c_str(), column->minimum_id,
                             column->config_keyword, flags, &id);
    if (rc != 0)
        return rc;
    // Set before the index table is made, because DB_xml_create_index_table gets only this
    // structure. The flags stay changed after a failure, while the id is set back to 0.
    column->xmlcolumn_id = id;
    column->mode_flags = flags;

    // 4 to 10; a failure undoes what was made.
    const std::u16string doc = docTable(conn, id);
    // Holds the highest step finished, and the undo below compares with >=. A column without an
    // index table goes from 2 straight to 4, which is why the undo of step 3 also asks for
    // indexed.
    int made = 0; // 1 record, 2 document table, 3 index table, 4 generator, 5 cache
    made = 1;
    std::u16string create =
        sqlf("CREATE TABLE %U   (zel_xml_id INTEGER NOT NULL,   doc_property INTEGER,   xml_doc "
             "   %U NOT NULL,   xml_doc_val CLOB,   CONSTRAINT xml_doc%d_pk PRIMARY KEY (%U))",
             doc.c_str(), typeName, id, u"zel_xml_id");
    // The keyword's table options, such as a tablespace clause, are added after the column list as
    // raw SQL.
    if (xmlParam(config, 0)[0] != 0)
        create += sqlf(" %U", xmlParam(config, 0));
    rc = ddl(conn, create);
    if (rc == 0) {
        // Set before the index is created, so a failure there still drops the table.
        made = 2;
        rc = ddl(conn, sqlf("CREATE INDEX xml_doc%d_ix ON %U (doc_property)", id, doc.c_str()));
    }
    if (rc == 0)
        rc = createDocTextIndex(conn, id, config);
    // Only index types 1 and 2 have an index table.
    const bool indexed = column->index != nullptr &&
                         (column->index->index_type == 1 || column->index->index_type == 2);
    if (rc == 0 && indexed) {
        rc = DB_xml_create_index_table(conn, column);
        if (rc == 0)
            made = 3;
    }
    if (rc == 0) {
        rc = DBS_generator_create(conn, DB_ID_TYPE_XML + id, registration, column->minimum_id);
        if (rc == 0)
            made = 4;
    }
    if (rc == 0) {
        const DB_XmlCacheEntry* entry = nullptr;
        rc = db_xml_cache_get(conn, registration->database, registration->owner,
                              registration->table, colName.c_str(), &entry);
        if (rc == 0)
            made = 5;
    }
    const std::vector<std::u16string> tables = userTables(conn, registration);
    // Whether the column exists was read from the user table, and the answer is used for the adds
    // table too. A multiversioned table must therefore have the column in both or in neither.
    for (size_t t = 0; t < tables.size() && rc == 0; ++t) {
        if (!exists)
            rc = ddl(conn,
                     sqlf("ALTER TABLE %U ADD %U INTEGER", tables[t].c_str(), colName.c_str()));
        if (rc == 0) {
            const std::u16string index = sqlf(kBindings[t].index, id);
            rc = ddl(conn, sqlf("CREATE INDEX %U on %U (%U) ", index.c_str(), tables[t].c_str(),
                                colName.c_str()));
        }
        // The key has no delete rule, so DB2 refuses to delete a document while a row still refers
        // to it.
        if (rc == 0) {
            const std::u16string key = sqlf(kBindings[t].key, id);
            rc = ddl(conn, sqlf("ALTER TABLE %U ADD CONSTRAINT %U FOREIGN KEY (%U)REFERENCES %U "
                                "(%U)",
                                tables[t].c_str(), key.c_str(), colName.c_str(), doc.c_str(),
                                u"zel_xml_id"));
        }
    }
    // Reading the column also means reading the side tables, so those who have rights on the user
    // table get them there as well.
    if (rc == 0) {
        rc = db_table_duplicate_grants(conn, table.c_str(), doc.c_str(), 0);
        if (rc == 0 && indexed)
            rc = db_table_duplicate_grants(conn, table.c_str(), idxTable(conn, id).c_str(), 0);
    }
    // The engine's administrator works on every side table.
    if (rc == 0 && !DB_instance_user_is_zel_admin(conn, conn->current_user)) {
        WCHAR admin[DB_NAME_OUT_UNITS];
        DB_instance_get_admin_user(conn, admin);
        rc = DB_table_grant_access(conn, doc.c_str(), 30, 0, admin);
        if (rc == 0 && indexed)
            rc = DB_table_grant_access(conn, idxTable(conn, id).c_str(), 30, 0, admin);
    }
    if (rc == 0)
        return 0;

    // Undone in reverse; the failure's error survives.
    {
        // The objects are dropped one by one, because the text-index runner commits on success and
        // a rollback need not reach what was made before. Results are ignored, since some of these
        // objects may not have been made. An added user column is not dropped here; a new attempt
        // accepts it as an empty nullable INTEGER.
        KeptError kept(conn);
        for (size_t t = tables.size(); t-- > 0;) {
            ddl(conn, sqlf("ALTER TABLE %U DROP CONSTRAINT %U", tables[t].c_str(),
                           sqlf(kBindings[t].key, id).c_str()));
            ddl(conn, sqlf("DROP INDEX %U", sqlf(kBindings[t].index, id).c_str()));
        }
        if (made >= 5)
            db_xml_cache_delete(conn, id);
        if (made >= 4)
            deleteGenerator(conn, registration, id);
        if (made >= 3 && indexed)
            DB_xml_delete_index_table(conn, id);
        // The text index goes before the table it is built on.
        if (made >= 2) {
            dropTextIndex(conn, id, kDocIndex);
            ddl(conn, sqlf("DROP TABLE %U", doc.c_str()));
        }
        // The record goes last, as its id names the objects dropped above.
        S_delete_column_rec(conn, id);
    }
    column->xmlcolumn_id = 0;
    return rc;
}

// Changes the record only; tables and indexes are not rebuilt. Passing current lets an unchanged
// minimum id, flags and keyword return without a call, while a null current goes straight to the
// write.
int DB_xmlcolumn_alter(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* current,
                       const _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || column == nullptr)
        return -65;
    DB_instance_clear_xerr(conn);
    if (current != nullptr && current->minimum_id == column->minimum_id &&
        current->mode_flags == column->mode_flags &&
        ZES_wstrcmp(current->config_keyword, column->config_keyword) == 0)
        return 0;
    const LONG index =
        column->index != nullptr ? db_xmlindex_id(const_cast<_ZE_XmlIndexInfo*>(column->index)) : 0;
    return S_update_column_rec(conn, column->xmlcolumn_id, index, column->minimum_id,
                               column->config_keyword, column->mode_flags);
}

// Keeps the INTEGER column in the user table, set to NULL. Errors after the name check do not stop
// the removal.
int DB_xmlcolumn_delete(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column,
                        const ZE_REGINFO* registration) {
    if (conn == nullptr || column == nullptr || registration == nullptr)
        return -65;
    DB_instance_clear_xerr(conn);
    const int32_t id = column->xmlcolumn_id;
    const std::u16string colName = upperName(column->column_name);
    if (db_table_check_name(conn, colName.c_str()) != 0)
        return -322;
    int first = 0;
    ZE_ERRORW firstError{};
    auto note = [&](int rc) {
        if (rc != 0 && rc != DB_CLI_NO_ROWS) {
            first = rc;
            firstError = conn->xerr;
        }
    };
    const std::vector<std::u16string> tables = userTables(conn, registration);
    // Objects already gone are no failure.
    for (size_t t = 0; t < tables.size(); ++t) {
        int rc = ddl(conn, sqlf("ALTER TABLE %U DROP CONSTRAINT %U", tables[t].c_str(),
                                sqlf(kBindings[t].key, id).c_str()));
        note(rc == kXmlMissing ? 0 : rc);
        rc = DB_table_drop_index(conn, tables[t].c_str(), sqlf(kBindings[t].index, id).c_str());
        note(rc == -22 || rc == kXmlMissing ? 0 : rc);
    }
    // Runs after the keys are dropped and before the documents go, so no row is left with the id
    // of a removed document. An empty table gives DB_CLI_NO_ROWS, which note ignores.
    for (const std::u16string& t : tables)
        note(ddl(conn, sqlf("UPDATE %U SET %U = NULL", t.c_str(), colName.c_str())));
    // Failures of the column's own objects are kept apart from those on the user tables, and the
    // first one is returned when the user tables had none.
    int later = deleteGenerator(conn, registration, id);
    dropTextIndex(conn, id, kDocIndex);
    int rc = ddl(conn, sqlf("DROP TABLE %U", docTable(conn, id).c_str()));
    if (later == 0 && rc != 0 && rc != kXmlMissing)
        later = rc;
    rc = S_delete_column_rec(conn, id);
    if (later == 0)
        later = rc;
    db_xml_cache_delete(conn, id);
    if (first != 0) {
        // Later calls may have overwritten the error record, so the saved one is put back to match
        // the returned code.
        conn->xerr = firstError;
        return first;
    }
    return later;
}

// Unlike DB_xmlcolumn_delete, this starts from the registration's column records and also removes
// the index tables and the index definitions. The user columns stay and keep their values.
int DB_xml_columns_delete_all(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration) {
    if (conn == nullptr || registration == nullptr)
        return -65;
    DB_instance_clear_xerr(conn);
    struct Col {
        int32_t id;
        std::u16string name, index;
    };
    std::vector<Col> cols;
    {
        // The list is read in full and the statement closed before the removal starts, since the
        // loop deletes the very records it was read from.
        Stmt st(conn);
        int32_t id = 0;
        WCHAR name[33], index[33];
        SQLLEN ind[3] = {0};
        int rc = st.prepare(sqlf("SELECT col.column_id, col.column_name, idx.index_name FROM %U "
                                 "col    LEFT JOIN %U idx ON col.index_id = idx.index_id WHERE "
                                 "registration_id = %d",
                                 columnsTable(conn).c_str(), indexesTable(conn).c_str(),
                                 registration->id));
        if (rc == 0)
            rc = st.defineInt(&id, &ind[0]);
        if (rc == 0)
            rc = st.defineText(name, 33, &ind[1]);
        if (rc == 0)
            rc = st.defineText(index, 33, &ind[2]);
        if (rc == 0)
            rc = st.execute();
        // The LEFT JOIN also returns columns without an index. Their index name is NULL and is
        // stored as an empty string, because the buffer would still hold the name of the row
        // before.
        while (rc == 0 && (rc = st.fetch()) == 0)
            cols.push_back({id, name, ind[2] == SQL_NULL_DATA ? u"" : index});
        if (rc != DB_CLI_END_OF_ROWS)
            return st.failed(rc);
    }
    if (cols.empty())
        return DB_XML_COLUMN_NOT_FOUND;
    int first = 0;
    ZE_ERRORW firstError{};
    // Keeps the first failure with its error record and lets the loop go on.
    auto note = [&](int rc) {
        if (rc != 0 && first == 0) {
            first = rc;
            firstError = conn->xerr;
        }
    };
    const std::vector<std::u16string> tables = userTables(conn, registration);
    for (const Col& c : cols) {
        for (size_t t = 0; t < tables.size(); ++t) {
            // The result is ignored, so a key that is already gone does not count.
            ddl(conn, sqlf("ALTER TABLE %U DROP CONSTRAINT %U", tables[t].c_str(),
                           sqlf(kBindings[t].key, c.id).c_str()));
            int rc = ddl(conn, sqlf("DROP INDEX %U", sqlf(kBindings[t].index, c.id).c_str()));
            note(rc == kXmlMissing || rc == -64 ? 0 : rc);
        }
        note(deleteGenerator(conn, registration, c.id));
        for (int which : {kIdxIndex, kDocIndex}) {
            const int rc = dropTextIndex(conn, c.id, which);
            // A DBMS error, such as a text index the extender refuses to drop, is noted and the
            // removal continues. Any other code returns at once and leaves this column's tables
            // and the remaining columns in place.
            if (rc != 0 && rc != DB_CLI_ERR_DBMS)
                return rc;
            note(rc);
        }
        // The index table refers to the document table, so it is dropped first.
        for (const std::u16string& t : {idxTable(conn, c.id), docTable(conn, c.id)}) {
            const int rc = ddl(conn, sqlf("DROP TABLE %U", t.c_str()));
            note(rc == kXmlMissing ? 0 : rc);
        }
        note(S_delete_column_rec(conn, c.id));
        db_xml_cache_delete(conn, c.id);
        if (!c.index.empty()) {
            // The index definition is deleted after the column record that points to it. Its
            // failure is not reported, and KeptError keeps it from replacing the error record.
            KeptError kept(conn);
            DB_xmlindex_delete(conn, c.index.c_str());
        }
    }
    if (first != 0)
        conn->xerr = firstError;
    return first;
}

// Fills the caller's structure from the cached column record. On success the caller owns
// column->index when it is not null, since it is allocated here with ZES_malloc.
int DB_xmlcolumn_get_info(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column_name,
                          _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || table == nullptr || column_name == nullptr || column == nullptr)
        return -65;
    DB_instance_clear_xerr(conn);
    WCHAR database[DB_NAME_OUT_UNITS] = {0};
    const DB_XmlCacheEntry* e = nullptr;
    int rc = db_xml_cache_get_named(conn, table, column_name, &e, database);
    if (rc != 0)
        return rc;
    ZES_initialize_xmlcolumn(column);
    column->xmlcolumn_id = e->column_id;
    ZES_wstrncpy(column->column_name, e->column, ZE_XMLCOLUMN_COLUMN_UNITS - 1);
    WCHAR full[DB_NAME_OUT_UNITS];
    // The entry's own database comes first; when it has none, the one taken from the table name is
    // used.
    DB_table_make_name(e->database[0] != 0 ? e->database : database, e->owner, e->table, full);
    ZES_wstrncpy(column->table, full, ZE_XMLCOLUMN_TABLE_UNITS - 1);
    ZES_wstrncpy(column->config_keyword, e->config_keyword, ZE_XMLCOLUMN_KEYWORD_UNITS - 1);
    column->minimum_id = e->minimum_id;
    column->mode_flags = e->xflags;
    // Set to null before the index is read, so that a failure below never leaves a pointer to
    // freed memory in the structure.
    column->index = nullptr;
    if (e->index_id > 0) {
        auto* index = static_cast<_ZE_XmlIndexInfo*>(ZES_malloc(sizeof(_ZE_XmlIndexInfo)));
        if (index == nullptr)
            return -12;
        rc = db_xmlindex_get_info_by_id(conn, e->index_id, index);
        if (rc != 0) {
            ZES_free(index);
            return rc;
        }
        column->index = index;
    }
    return 0;
}

// Empties the document and index tables without dropping them, so the column's id, record and text
// indexes stay.
int DB_xml_column_truncate(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                           const WCHAR* column_name) {
    if (conn == nullptr || registration == nullptr || column_name == nullptr)
        return -65;
    DB_instance_clear_xerr(conn);
    int32_t id = 0;
    {
        // The id is read from the records and not from the cache, and the statement is closed
        // before the tables are altered.
        Stmt st(conn);
        SQLLEN ind = 0;
        int rc = st.prepare(sqlf("SELECT column_id FROM %U WHERE registration_id = %d AND "
                                 "column_name = '%U'",
                                 columnsTable(conn).c_str(), registration->id,
                                 db2sys::literal(upperName(column_name).c_str()).c_str()));
        if (rc == 0)
            rc = st.defineInt(&id, &ind);
        if (rc == 0)
            rc = st.execute();
        if (rc == 0)
            rc = st.fetch();
        if (rc == DB_CLI_END_OF_ROWS)
            return DB_XML_COLUMN_NOT_FOUND;
        if (rc != 0)
            return st.failed(rc);
    }
    const std::u16string doc = docTable(conn, id), idx = idxTable(conn, id);
    const std::vector<std::u16string> tables = userTables(conn, registration);
    // Turns a missing object, and one more code of the caller's choice, into success. Passing 0
    // adds no further code.
    auto tolerate = [](int rc, int also) { return rc == kXmlMissing || rc == also ? 0 : rc; };
    {
        // A column may have no index table, so a failure to empty it is ignored and leaves no
        // error behind.
        KeptError kept(conn);
        ddl(conn,
            sqlf("ALTER TABLE %U ACTIVATE NOT LOGGED INITIALLY WITH EMPTY TABLE", idx.c_str()));
    }
    // The keys that refer to the document table are taken off before it is emptied and put back
    // afterwards. The index table's key is tolerated as missing for columns without that table.
    int rc =
        tolerate(ddl(conn, sqlf("ALTER TABLE %U DROP CONSTRAINT xmlix%d_fk1", idx.c_str(), id)), 0);
    for (size_t t = 0; t < tables.size() && rc == 0; ++t)
        rc = tolerate(ddl(conn, sqlf("ALTER TABLE %U DROP CONSTRAINT %U", tables[t].c_str(),
                                     sqlf(kBindings[t].key, id).c_str())),
                      0);
    if (rc == 0)
        rc = tolerate(ddl(conn, sqlf("ALTER TABLE %U ACTIVATE NOT LOGGED INITIALLY WITH EMPTY "
                                     "TABLE",
                                     doc.c_str())),
                      DB_CLI_NO_ROWS);
    // With ON DELETE CASCADE, deleting a document also deletes its rows in the index table. The
    // user table's keys have no such rule.
    if (rc == 0)
        rc = tolerate(ddl(conn, sqlf("ALTER TABLE %U ADD CONSTRAINT xmlix%d_fk1 FOREIGN KEY "
                                     "(%U)REFERENCES %U (%U) ON DELETE CASCADE",
                                     idx.c_str(), id, u"zel_xml_id", doc.c_str(), u"zel_xml_id")),
                      0);
    // DB2 checks existing rows when a key is added, and the document table is now empty, so the
    // user columns must hold only NULL by this point. A missing table is a failure here, unlike
    // above.
    for (size_t t = 0; t < tables.size() && rc == 0; ++t)
        rc = ddl(conn, sqlf("ALTER TABLE %U ADD CONSTRAINT %U FOREIGN KEY (%U)REFERENCES %U (%U)",
                            tables[t].c_str(), sqlf(kBindings[t].key, id).c_str(),
                            upperName(column_name).c_str(), doc.c_str(), u"zel_xml_id"));
    // Tolerated failures can leave an error in the record although the result is 0.
    if (rc == 0)
        DB_instance_clear_xerr(conn);
    return rc;
}

// The column's text indexes brought up to date: the index table's (when
// the column has one) and then the documents'; XML_IDX_FULLTEXT_UPD_COMMIT
// of the keyword gives both a commit count.
int DB_xmlindex_update_text_index(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || column == nullptr)
        return -65;
    DB_LayerStorageConfig* config = nullptr;
    if (column->config_keyword[0] != 0) {
        int rc = 0;
        config = readConfig(conn, column->config_keyword, &rc);
        // Running out of memory (-12) is passed on; any other reason for an unreadable keyword
        // becomes -87.
        if (config == nullptr)
            return rc == -12 ? rc : -87;
    }
    const WCHAR* commit = xmlParam(config, 9);
    // A value of 1000 gives " COMMITCOUNT  1000". Without a value, or without a keyword, the
    // clause is empty and the extender's default applies. The text is copied here because commit
    // points into the configuration freed on the next line.
    const std::u16string clause = commit[0] != 0 ? sqlf("%U COMMITCOUNT  %U", u"", commit) : u"";
    freeConfig(config);
    const int id = static_cast<int>(column->xmlcolumn_id);
    const bool indexed = column->index != nullptr &&
                         (column->index->index_type == 1 || column->index->index_type == 2);
    int rc = 0;
    if (indexed)
        rc = run_text_index_command(
            conn,
            (sqlf("db2text UPDATE INDEX %s.xmlix%d_txt FOR TEXT ", "ZEL", id) + clause).c_str());
    // The documents' index is updated only when the first update succeeded. The runner commits
    // each on its own, so the first stays updated if this one fails.
    if (rc == 0)
        rc = run_text_index_command(
            conn,
            (sqlf("db2text UPDATE INDEX %s.xmldoc%d_txt FOR TEXT ", "ZEL", id) + clause).c_str());
    return rc;
}

namespace {

// The same test on types 1 and 2 as in DB_xmlcolumn_create; the two have to agree, or indexes are
// dropped or built on a table that was never made.
bool hasIndexTable(const _ZE_XmlColumnInfo* column) {
    return column->index != nullptr &&
           (column->index->index_type == 1 || column->index->index_type == 2);
}

} // namespace

// Load-only mode: the document index, both text indexes and the index
// table's indexes dropped. A text-index command that the extender refuses
// with a message code is logged and recorded and the switch goes on.
int DB_xml_set_load_mode(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || column == nullptr)
        return -65;
    const int id = static_cast<int>(column->xmlcolumn_id);
    // A missing index is not tolerated, so a second switch to load mode stops here before it
    // touches the text indexes.
    int rc = ddl(conn, sqlf("DROP INDEX xml_doc%d_ix ", id));
    if (rc != 0)
        return rc;
    for (int which : {kIdxIndex, kDocIndex}) {
        // Cleared first, so that a code left by an earlier call is not taken for the extender's
        // answer. A refusal with 184 lets the loop go on, while -79 or 0 returns the failure.
        conn->xerr.ext_error = 0;
        rc = dropTextIndex(conn, id, which);
        // The runner records the extender's message code (positive) as the
        // DBMS code; any other failure is the call's.
        if (rc != 0 && conn->xerr.ext_error <= 0)
            return rc;
    }
    if (!hasIndexTable(column))
        return 0;
    // For column 5 these are xmlix5_id, xmlix5_tg, xmlix5_db and xmlix5_st. The first that cannot
    // be dropped ends the switch.
    for (const char* kind : {"id", "tg", "db", "st"})
        if ((rc = ddl(conn, sqlf("DROP INDEX xmlix%d_%s ", id, kind))) != 0)
            return rc;
    return 0;
}

// Normal mode: the document index and text index, and the index table's
// indexes and text index, made again with the keyword's storage.
int DB_xml_set_normal_mode(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || column == nullptr)
        return -65;
    DB_LayerStorageConfig* config = nullptr;
    if (column->config_keyword[0] != 0) {
        int read = 0;
        // A keyword that cannot be read does not stop the switch: its error is cleared and the
        // indexes are built without its options, so that the column can be searched again.
        config = readConfig(conn, column->config_keyword, &read);
        DB_instance_clear_xerr(conn);
    }
    struct FreeConfig {
        DB_LayerStorageConfig* c;
        ~FreeConfig() { freeConfig(c); }
    } freeLater{config};
    const int id = static_cast<int>(column->xmlcolumn_id);
    // The name must be the one used at creation and dropped in load mode. If the index still
    // exists the statement fails, and nothing further is built.
    int rc = ddl(conn, sqlf("CREATE INDEX xml_doc%d_ix ON %U (doc_property)", id,
                            docTable(conn, id).c_str()));
    if (rc == 0)
        rc = createDocTextIndex(conn, id, config);
    if (rc == 0 && hasIndexTable(column))
        rc = createIndexTableIndexes(conn, id, config);
    return rc;
}

// The column's record written from the caller's (index, minimum id, keyword,
// flags); this connection reads it again at its next use.
int DB_xmlcolumn_update(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || column == nullptr)
        return -65;
    // A column without an index passes 0, which S_update_column_rec stores as NULL.
    const int32_t index_id = column->index != nullptr ? db_xmlindex_id(column->index) : 0;
    const int rc = S_update_column_rec(conn, column->xmlcolumn_id, index_id, column->minimum_id,
                                       column->config_keyword, column->mode_flags);
    // Also drops the cached copy when the write failed, so the next use reads what the database
    // really holds.
    db_xml_cache_delete(conn, column->xmlcolumn_id);
    return rc;
}
