// XML column operations: creating, altering, describing, emptying and
// deleting XML columns with their document and index tables (dbxml.h).
// DDL commits on its own, so a multi-step operation undoes its earlier
// steps when a later one fails and reports the first failure.

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "dblayer_config.h"
#include "dbname.h"
#include "dbregistry_io.h"
#include "dbregistry_mv.h"
#include "dbs_registry.h"
#include "dbtable_io.h"
#include "dbutil.h"
#include "dbxml_int.h"
#include "zelalloc.h"

namespace {

using namespace dbxml;

// Oracle numbers of missing objects.
enum {
    // These are compared with the raw result of run(), so they work only before dbmsFailure has
    // turned that result into DB_ERR_DBMS.
    kNoTable = 942,
    kNoSequence = 2289,
    kXmlColumnNoIndex = 1418,
    kNoConstraint = 2443,
    // The number Oracle gives when DISABLE CONSTRAINT names a constraint that does not exist.
    kNoConstraintToo = 2431,
    kNoColumn = 904,
    kIndexTemplate = 1, // an index definition shared by the columns that name it
};

// The DBTUNE parameters of a keyword (empty: none read): 0 or -87.
struct Tune {
    // Null means that no keyword was read. str() then returns an empty string for each parameter,
    // as it does for a parameter that is not set, so callers test for empty before adding a
    // clause.
    DBTUNE_KEYWORD_INFO* info = nullptr;
    std::u16string str(int32_t id) const {
        if (info == nullptr)
            return std::u16string();
        const WCHAR* v = db_get_dbtune_str_param(info, id);
        return v != nullptr ? std::u16string(v) : std::u16string();
    }
};
// An empty keyword is not an error: it leaves info null and the SQL goes out without storage
// clauses. A keyword that is named but not found gives -87, with info reset so that no half-read
// entry is used.
int readTune(_DB_ConnectionRecord* conn, const WCHAR* keyword, Tune* t) {
    t->info = nullptr;
    if (keyword == nullptr || keyword[0] == 0)
        return 0;
    int rc = db_read_layer_config(conn, keyword, &t->info);
    if (rc != 0 || t->info == nullptr || !t->info->found) {
        t->info = nullptr;
        return -87;
    }
    return 0;
}

std::u16string businessTable(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    WCHAR out[DB_NAME_OUT_UNITS];
    DB_table_make_name(conn, reg->owner, reg->table, out);
    return out;
}
// Named after the registration id, not after the business table. It matters only for
// multiversioned registrations, so calls are guarded by multiversioned().
std::u16string addsTable(const ZE_REGINFO* reg) {
    WCHAR out[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(reg->id, reg->owner, out);
    return out;
}
// When true, column, index and constraint changes on the business table have to be repeated on the
// adds table.
bool multiversioned(const ZE_REGINFO* reg) {
    return (reg->flags & DB_REG_MULTIVERSION) != 0;
}

// Runs sql; an Oracle number becomes -51 with the DBMS error recorded.
int step(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    // For statements where any Oracle error is a failure. Where a missing object is acceptable,
    // use runTolerant and pass its result to dbmsFailure.
    int rc = run(conn, sql);
    return rc == 0 ? 0 : dbmsFailure(conn, rc);
}

// Increments by 10, so successive NEXTVAL calls give 1, 11, 21. The grant lets other users draw
// from the sequence; a failed grant fails the whole call although the sequence already exists by
// then.
int createSequence(_DB_ConnectionRecord* conn, const std::u16string& name) {
    int rc = step(conn, sqlf("CREATE SEQUENCE %U START WITH 1 INCREMENT BY 10 NOCYCLE NOCACHE",
                             name.c_str()));
    if (rc == 0)
        rc = step(conn, sqlf("GRANT SELECT ON %U TO PUBLIC", name.c_str()));
    return rc;
}

// "CREATE INDEX ... INDEXTYPE IS CTXSYS.CONTEXT" with the keyword's
// parameters.
std::u16string textIndex(const char* name_format, int32_t n, const std::u16string& table,
                         const char* column, const Tune& tune) {
    // The variable sql first holds just the index name and is then rebuilt as the statement.
    // Format "xmlix%d_tx" with 7 and column text_tag gives CREATE INDEX xmlix7_tx ON the table
    // (text_tag), with PARAMETERS added only if the keyword sets them.
    std::u16string sql = sqlf(name_format, static_cast<int>(n));
    sql = sqlf("CREATE INDEX %U ON %U (%s) INDEXTYPE IS CTXSYS.CONTEXT", sql.c_str(), table.c_str(),
               column);
    const std::u16string params = tune.str(DBTUNE_XML_IDX_INDEX_TEXT);
    if (!params.empty())
        sql += sqlf(" PARAMETERS('%U')", params.c_str());
    return sql;
}

// Sends all five values on each call, so a caller that changes one of them must supply the others
// too. The 5 is the number of binds made in the lambda, whose names have to match those in the
// block.
int updateColumnRecord(_DB_ConnectionRecord* conn, LONG column_id, LONG index_id, LONG minimum_id,
                       const WCHAR* keyword, LONG xflags) {
    return packageCall(
        conn,
        "DECLARE xml_column %U.xml_util.xml_columns_record_t; BEGIN /* VelZEL plsql */ "
        "xml_column.column_id := :column_id; xml_column.index_id := :index_id; "
        "xml_column.minimum_id := :minimum_id; xml_column.config_keyword := :config_keyword; "
        "xml_column.xflags := :xflags; %U.xml_util.xml_columns_def_update(xml_column); "
        "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
        5, "xml_util.xml_columns_def_update", [&](DbBinds& b) {
            b.i32(":column_id", column_id);
            b.i32(":index_id", index_id);
            b.i32(":minimum_id", minimum_id);
            b.text(":config_keyword", keyword, true);
            b.i32(":xflags", xflags);
        });
}

int deleteColumnRecord(_DB_ConnectionRecord* conn, LONG column_id) {
    int rc = packageCall(conn,
                         "DECLARE column_id %U.xml_util.xml_columns_column_id_t; BEGIN /* VelZEL "
                         "plsql */ column_id := :column_id; "
                         "%U.xml_util.xml_columns_def_delete(column_id); EXCEPTION WHEN OTHERS "
                         "THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
                         1, "xml_util.xml_columns_def_delete",
                         [&](DbBinds& b) { b.i32(":column_id", column_id); });
    // A result of -4 counts as success, so callers that are cleaning up do not report it as a
    // failure.
    return rc == -4 ? 0 : rc;
}

// Keeps the first failure of a run of steps that all run.
struct FirstFailure {
    // Used by the delete operations, which go on after an error to remove as much as they can.
    _DB_ConnectionRecord* conn;
    int rc = 0;
    ZE_ERRORW error{};
    explicit FirstFailure(_DB_ConnectionRecord* c) : conn(c) {}
    void note(int code) {
        // The error record is copied together with the code, because the steps that follow may
        // overwrite the one on the connection.
        if (code != 0 && rc == 0) {
            rc = code;
            error = conn->xerr;
        }
    }
    // Call it after the last step: it puts the first failure's error record back so that it
    // matches the returned code.
    int result() {
        if (rc != 0)
            conn->xerr = error;
        return rc;
    }
};

// What column creation made, undone in reverse order.
struct Undo {
    // A statement is added only after the step it reverses has succeeded, so running the list
    // touches nothing that the operation did not make itself.
    _DB_ConnectionRecord* conn;
    std::vector<std::u16string> statements;
    bool record = false;
    LONG column_id = 0;
    explicit Undo(_DB_ConnectionRecord* c) : conn(c) {}
    // Best effort: results are ignored, so one failed undo statement does not stop the rest, and
    // the connection keeps the error that led here.
    void runAll() {
        KeptError kept(conn);
        // Last made, first dropped. Foreign keys on the business table go before the document
        // table they reference, which Oracle would otherwise refuse to drop.
        for (auto it = statements.rbegin(); it != statements.rend(); ++it)
            run(conn, *it);
        if (record)
            deleteColumnRecord(conn, column_id);
        // The cache may have been read while the column existed, so it is dropped as well.
        db_xml_cache_free(conn);
    }
};

// Creates the index table, its sequence and its indexes, then updates the column record. It undoes
// its own objects on failure, so a caller has to undo them only after this has returned 0. The
// document table must exist already, as the foreign key references it.
int createIndexTable(_DB_ConnectionRecord* conn, _ZE_XmlColumnInfo* column,
                     const std::u16string& owner) {
    Tune tune;
    int rc = readTune(conn, column->config_keyword, &tune);
    if (rc != 0)
        return rc;
    const int32_t n = column->xmlcolumn_id;
    const std::u16string idx = idxTable(n, owner);
    const std::u16string doc = docTable(n, owner);
    // Column definitions and the primary key; the closing bracket comes later, after the foreign
    // key, because the optional USING INDEX clause has to follow PRIMARY KEY directly.
    std::u16string sql = sqlf("CREATE TABLE %U (xml_key_column INTEGER NOT NULL, %U INTEGER NOT "
                              "NULL, tag_id INTEGER NOT NULL, double_tag DOUBLE PRECISION, "
                              "string_tag NVARCHAR2(256), text_tag CLOB, CONSTRAINT xmlix%d_pk "
                              "PRIMARY KEY (xml_key_column)",
                              idx.c_str(), u"ZEL_XML_ID", static_cast<int>(n));
    const std::u16string pk = tune.str(DBTUNE_XML_IDX_INDEX_PK);
    if (!pk.empty())
        sql += sqlf("%U USING INDEX %U", u"", pk.c_str());
    // ON DELETE CASCADE makes Oracle remove a document's index rows together with the document.
    sql += sqlf("%U, CONSTRAINT xmlix%d_fk1 FOREIGN KEY (%U)REFERENCES %U (%U) ON DELETE CASCADE)",
                u"", static_cast<int>(n), u"ZEL_XML_ID", doc.c_str(), u"ZEL_XML_ID");
    // LOB and storage clauses are table properties, so they can be added only after the column
    // list has been closed.
    const std::u16string lob = tune.str(DBTUNE_XML_IDX_TEXT_TAG_STORAGE);
    if (!lob.empty())
        sql += sqlf("%U LOB (text_tag) STORE AS (%U) ", u"", lob.c_str());
    sql += u" " + tune.str(DBTUNE_XML_IDX_STORAGE);
    rc = step(conn, sql);
    if (rc != 0)
        return rc;
    // Dropping the table takes its indexes with it, so they need no statements of their own.
    // Results are ignored, since the sequence may not exist yet, and the failure code is handed
    // back for a one-line return.
    auto undo = [&](int failure) {
        KeptError kept(conn);
        run(conn, sqlf("DROP TABLE %U", idx.c_str()));
        run(conn, sqlf("DROP SEQUENCE %U", idxSequence(n, u"").c_str()));
        return failure;
    };
    rc = createSequence(conn, idxSequence(n, u""));
    if (rc != 0)
        return undo(rc);
    // Pairs each plain index with the DBTUNE parameter that holds its storage clause.
    // DB_xml_set_normal_mode creates the same indexes and DB_xml_set_load_mode drops them by name,
    // so a change here belongs there too.
    const struct {
        const char* format;
        int32_t param;
    } indexes[] = {{"CREATE INDEX xmlix%d_id ON %U (ZEL_XML_ID) ", DBTUNE_XML_IDX_INDEX_ID},
                   {"CREATE INDEX xmlix%d_tg ON %U (tag_id) ", DBTUNE_XML_IDX_INDEX_TAG},
                   {"CREATE INDEX xmlix%d_db ON %U (double_tag) ", DBTUNE_XML_IDX_INDEX_DOUBLE},
                   {"CREATE INDEX xmlix%d_st ON %U (string_tag) ", DBTUNE_XML_IDX_INDEX_STRING}};
    const bool loadOnly = (column->mode_flags & DB_XML_LOAD_ONLY) != 0;
    for (size_t i = 0; i < sizeof indexes / sizeof indexes[0]; ++i) {
        // In load-only mode the index table has none of its indexes.
        if (loadOnly)
            break;
        rc = step(conn, sqlf(indexes[i].format, static_cast<int>(n), idx.c_str()) +
                            tune.str(indexes[i].param));
        if (rc != 0)
            return undo(rc);
    }
    if (!loadOnly) {
        // The text index has its own index type and parameters, so it is built by textIndex
        // instead of from the table above.
        rc = step(conn, textIndex("xmlix%d_tx", n, idx, "text_tag", tune));
        if (rc != 0)
            return undo(rc);
    }
    const LONG index_id = column->index != nullptr ? db_xmlindex_id(column->index) : 0;
    // The record is updated last, when the table and its indexes exist, so a failure before this
    // point leaves it unchanged.
    rc = updateColumnRecord(conn, n, index_id, -1, column->config_keyword, column->mode_flags);
    if (rc != 0)
        return undo(rc);
    db_xml_cache_free(conn);
    return 0;
}

} // namespace

// Creates the index table for a column that already has its document table. The owner comes from
// the cached entry, or is the session user when the column is not cached.
int DB_xml_create_index_table(_DB_ConnectionRecord* conn, _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    try {
        const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(conn, column->xmlcolumn_id);
        // The owner is passed as a string of its own, not as a pointer into the entry, because
        // createIndexTable frees the cache that e belongs to.
        return createIndexTable(conn, column, e != nullptr ? W(e->owner) : currentUser(conn));
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Removes the index table and its sequence but keeps the document table. Objects already missing
// are accepted, so the call can be repeated after a partial failure.
int DB_xml_delete_index_table(_DB_ConnectionRecord* conn, LONG column_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    try {
        const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(conn, column_id);
        // Copied now, because the entry must not be relied on once the cache is freed.
        const std::u16string owner = e != nullptr ? W(e->owner) : currentUser(conn);
        int rc =
            runTolerant(conn, sqlf("DROP TABLE %U", idxTable(column_id, owner).c_str()), kNoTable);
        if (rc == 0)
            rc = runTolerant(conn, sqlf("DROP SEQUENCE %U", idxSequence(column_id, u"").c_str()),
                             kNoSequence);
        if (rc != 0)
            return dbmsFailure(conn, rc);
        rc = updateColumnRecord(conn, column_id, -1, 0, u"", -1);
        if (rc != 0)
            return rc;
        // Resets just the positive doc_property values; null, zero and negative ones stay. A
        // missing document table is accepted.
        rc = runTolerant(conn,
                         sqlf("UPDATE %U SET doc_property = NULL WHERE doc_property > 0",
                              docTable(column_id, owner).c_str()),
                         kNoTable);
        db_xml_cache_free(conn);
        return rc == 0 ? 0 : dbmsFailure(conn, rc);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Creates the record, the document table, the optional index table, the sequence and the
// business-table column, in that order. Checks come first and change nothing in the database; once
// the record exists, failing steps go through fail(), which takes back what was made. On success
// column holds the new id, the final flags and the upper-cased name.
int DB_xmlcolumn_create(_DB_ConnectionRecord* conn, _ZE_XmlColumnInfo* column,
                        const ZE_REGINFO* reg) {
    if (conn == nullptr || column == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        const std::u16string owner = W(reg->owner);
        const std::u16string table = businessTable(conn, reg);
        const std::u16string name = upper(W(column->column_name));
        copyText(column->column_name, ZE_XMLCOLUMN_COLUMN_UNITS, name);
        if (DB_check_identifier(conn, name.c_str()) != 0)
            return -322;

        // 2: an existing column must be a nullable INTEGER without values.
        bool exists = false;
        {
            int16_t count = 0;
            ZE_COLUMN_DEFW* defs = nullptr;
            int rc = db_table_describe_from_dbms(conn, table.c_str(), reg, &count, &defs, nullptr,
                                                 nullptr);
            if (rc != 0)
                return rc;
            // Stays -1 when the table has no column of this name; the column is then added further
            // down instead of being reused.
            int found = -1;
            for (int i = 0; i < count; ++i)
                if (ZES_wstrcasecmp(defs[i].column_name, name.c_str()) == 0)
                    found = i;
            // The verdict is held back until defs has been freed, since the array is the caller's
            // to release on each path.
            int check = 0;
            if (found >= 0) {
                exists = true;
                if (defs[found].zel_type != ZE_INT32_TYPE && defs[found].zel_type != ZE_INT64_TYPE)
                    check = -53;
                else if (!defs[found].nulls_allowed)
                    check = -26;
            }
            ZES_free(defs);
            if (check != 0)
                return check;
        }
        if (exists) {
            // The adds table has a column of the same name and is about to get the same foreign
            // key, so both tables are checked. A value already present could not match a row in
            // the still empty document table.
            std::vector<std::u16string> tables{table};
            if (multiversioned(reg))
                tables.push_back(addsTable(reg));
            for (const std::u16string& t : tables) {
                int32_t n = 0;
                int rc = dbadm::queryInt(
                    conn,
                    sqlf("SELECT COUNT(*) FROM %U WHERE %U IS NOT NULL", t.c_str(), name.c_str()),
                    &n);
                // No data leaves n at 0 and counts as an empty column.
                if (rc != 0 && rc != 1403)
                    return rc < 0 ? rc : DB_ERR_DBMS;
                if (n > 0)
                    return DB_XML_COLUMN_HAS_VALUES;
            }
        }

        // 3: the document column type.
        Tune tune;
        int rc = readTune(conn, column->config_keyword, &tune);
        if (rc != 0)
            return rc;
        // Just these two flags are taken from the caller. The flags for the stored type are worked
        // out below, so stale ones passed in are dropped.
        LONG xflags = column->mode_flags & (DB_XML_LOAD_ONLY | DB_XML_UNCOMPRESSED);
        // The keyword can switch compression off but cannot switch it back on when the caller
        // asked for uncompressed documents.
        if (ZES_wstrcasecmp(tune.str(DBTUNE_XML_DOC_MODE).c_str(), u"UNCOMPRESSED") == 0)
            xflags |= DB_XML_UNCOMPRESSED;
        const char* docType = "BLOB";
        // The flags and the type of xml_doc must agree. Uncompressed with type "CLOB" gives
        // DB_XML_AS_CLOB and a CLOB column; an unset or other type gives DB_XML_AS_BLOB and BLOB.
        // Compressed documents are BLOB with no type flag.
        if (xflags & DB_XML_UNCOMPRESSED) {
            const std::u16string t = tune.str(DBTUNE_XML_DOC_UNCOMPRESSED_TYPE);
            if (ZES_wstrcasecmp(t.c_str(), u"CLOB") == 0) {
                xflags |= DB_XML_AS_CLOB;
                docType = "CLOB";
            } else if (ZES_wstrcasecmp(t.c_str(), u"NCLOB") == 0) {
                xflags |= DB_XML_AS_NCLOB;
                docType = "NCLOB";
            } else {
                xflags |= DB_XML_AS_BLOB;
            }
        }
        column->mode_flags = xflags;
        if (column->minimum_id <= 0)
            column->minimum_id = 1;

        // 4: the column record.
        int32_t n = 0;
        // The number goes into the names of all the column's objects, so it is drawn first. A
        // later failure does not return it to the sequence, and gaps in the ids are normal.
        rc = nextval(conn, adminSchema(conn) + u".XML_COLUMN_ID_GENERATOR", &n);
        if (rc != 0)
            return rc;
        // The record is inserted without an index id; createIndexTable fills that in once the
        // index table exists.
        rc = packageCall(
            conn,
            "DECLARE xml_column %U.xml_util.xml_columns_record_t; BEGIN /* VelZEL plsql */ "
            "xml_column.column_id := :column_id; xml_column.registration_id := "
            ":registration_id; xml_column.column_name := :column_name; xml_column.minimum_id "
            ":= :minimum_id; xml_column.config_keyword := :config_keyword; xml_column.xflags := "
            ":xflags; %U.xml_util.xml_columns_def_insert(xml_column); EXCEPTION WHEN OTHERS THEN "
            ":sql_code := SQLCODE; :error_string := SQLERRM; END;",
            6, "xml_util.xml_columns_def_insert", [&](DbBinds& b) {
                b.i32(":column_id", n);
                b.i32(":registration_id", reg->id);
                b.text(":column_name", name.c_str());
                b.i32(":minimum_id", column->minimum_id);
                b.text(":config_keyword", column->config_keyword, true);
                b.i32(":xflags", xflags);
            });
        if (rc != 0)
            return rc;
        column->xmlcolumn_id = n;
        // From here on a failed step has to return through fail(), otherwise the record and the
        // tables would be left behind.
        Undo undo(conn);
        undo.record = true;
        undo.column_id = n;
        // Saves the error before the undo statements can replace it, undoes the work and clears
        // the id, so the caller does not hold the number of a column that no longer exists.
        auto fail = [&](int failure) {
            ZE_ERRORW kept = conn->xerr;
            undo.runAll();
            conn->xerr = kept;
            column->xmlcolumn_id = 0;
            return failure;
        };

        // 5-7: the document table and its indexes.
        const std::u16string doc = docTable(n, owner);
        std::u16string sql =
            sqlf("CREATE TABLE %U   (%U INTEGER NOT NULL,   doc_property "
                 "INTEGER,   xml_doc    %s NOT NULL,   xml_doc_val CLOB,   "
                 "CONSTRAINT xml_doc%d_pk PRIMARY KEY (%U) ",
                 doc.c_str(), u"ZEL_XML_ID", docType, static_cast<int>(n), u"ZEL_XML_ID");
        // With a keyword, USING INDEX has to come before the closing bracket, and the LOB and
        // storage clauses after it. Without one the table is closed at once and takes the
        // database's defaults.
        if (tune.info != nullptr) {
            const std::u16string ix = tune.str(DBTUNE_XML_DOC_INDEX);
            if (!ix.empty())
                sql += sqlf("%U USING INDEX %U ", u"", ix.c_str());
            sql += u")";
            const std::u16string lob = tune.str(DBTUNE_XML_DOC_LOB_STORAGE);
            if (!lob.empty())
                sql += sqlf("%U LOB (xml_doc) STORE AS (%U)", u"", lob.c_str());
            const std::u16string val = tune.str(DBTUNE_XML_DOC_VAL_LOB_STORAGE);
            if (!val.empty())
                sql += sqlf("%U LOB (xml_doc_val) STORE AS (%U) ", u"", val.c_str());
            sql += u" " + tune.str(DBTUNE_XML_DOC_STORAGE);
        } else {
            sql += u")";
        }
        rc = step(conn, sql);
        if (rc != 0)
            return fail(rc);
        // The two indexes created next need no undo entries, because dropping the table removes
        // them.
        undo.statements.push_back(sqlf("DROP TABLE %U", doc.c_str()));
        // Load-only columns start without these indexes; DB_xml_set_normal_mode creates them later
        // under the same names.
        if (!(xflags & DB_XML_LOAD_ONLY)) {
            rc = step(conn, sqlf("CREATE INDEX xml_doc%d_ix ON %U (doc_property) ",
                                 static_cast<int>(n), doc.c_str()) +
                                tune.str(DBTUNE_XML_DOC_INDEX));
            if (rc == 0)
                rc = step(conn, textIndex("xmldocix%d_tx", n, doc, "xml_doc_val", tune));
            if (rc != 0)
                return fail(rc);
        }

        // 8: the index table.
        if (column->index != nullptr &&
            (column->index->index_type == 1 || column->index->index_type == 2)) {
            rc = createIndexTable(conn, column, owner);
            if (rc != 0)
                return fail(rc);
            // Added in this order so that the reversed run drops the index table first and its
            // sequence second, and both before the document table that the index table references.
            undo.statements.push_back(sqlf("DROP SEQUENCE %U", idxSequence(n, u"").c_str()));
            undo.statements.push_back(sqlf("DROP TABLE %U", idxTable(n, owner).c_str()));
        }

        // 9: the document-id sequence.
        rc = createSequence(conn, docSequence(n, owner));
        if (rc != 0)
            return fail(rc);
        undo.statements.push_back(sqlf("DROP SEQUENCE %U", docSequence(n, owner).c_str()));

        // 10: the cache reads the new column at its next look-up.
        db_xml_cache_free(conn);

        // 11: the column on the business table (and the adds table).
        struct Target {
            // One table to receive the column, with its own name formats: index and constraint
            // names have to differ between the business and adds tables. For column 7 they are
            // zel_xmlid_ix7 and zel_xmlid_aix7.
            std::u16string table;
            const char* index;
            const char* key;
            int32_t param;
        };
        std::vector<Target> targets{
            {table, "zel_xmlid_ix%d", "zel_xmlid_fk%d", DBTUNE_B_INDEX_XML}};
        if (multiversioned(reg))
            targets.push_back(
                {addsTable(reg), "zel_xmlid_aix%d", "zel_xmlid_afk%d", DBTUNE_A_INDEX_XML});
        for (const Target& t : targets) {
            // A column that was there before is reused and gets no undo entry, so a later failure
            // does not drop a column the user had made.
            const bool added = !exists;
            if (added) {
                rc = step(conn, sqlf("ALTER TABLE %U ADD %U INTEGER NULL", t.table.c_str(),
                                     name.c_str()));
                if (rc != 0)
                    return fail(rc);
                undo.statements.push_back(
                    sqlf("ALTER TABLE %U DROP COLUMN %U", t.table.c_str(), name.c_str()));
            }
            const std::u16string ixName = sqlf(t.index, static_cast<int>(n));
            rc = step(conn, sqlf("CREATE INDEX %U on %U (%U) %U", ixName.c_str(), t.table.c_str(),
                                 name.c_str(), tune.str(t.param).c_str()));
            if (rc != 0)
                return fail(rc);
            undo.statements.push_back(
                sqlf("DROP INDEX %U", (owner.empty() ? ixName : owner + u"." + ixName).c_str()));
            const std::u16string fkName = sqlf(t.key, static_cast<int>(n));
            // Ties the column to the document table: a row can hold only the id of an existing
            // document or null. It also keeps the document table from being dropped or truncated
            // while the constraint is enabled.
            rc = step(conn, sqlf("ALTER TABLE %U ADD CONSTRAINT %U FOREIGN KEY (%U)REFERENCES %U "
                                 "(%U)",
                                 t.table.c_str(), fkName.c_str(), name.c_str(), doc.c_str(),
                                 u"ZEL_XML_ID"));
            if (rc != 0)
                return fail(rc);
            undo.statements.push_back(
                sqlf("ALTER TABLE %U DROP CONSTRAINT %U", t.table.c_str(), fkName.c_str()));
        }

        // 12-13: grants.
        if (ZES_wstrcasecmp(conn->session_user, conn->instance_owner) != 0) {
            std::vector<std::u16string> granted{doc};
            if (column->index != nullptr &&
                (column->index->index_type == 1 || column->index->index_type == 2))
                granted.push_back(idxTable(n, owner));
            for (const std::u16string& g : granted) {
                rc = step(conn, sqlf("GRANT SELECT, INSERT, UPDATE, DELETE ON %U TO %U", g.c_str(),
                                     conn->instance_owner));
                if (rc != 0)
                    return fail(rc);
            }
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Updates the record when the minimum id, keyword or flags differ from current. A null current
// skips the comparison and writes straight away.
int DB_xmlcolumn_alter(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* current,
                       const _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    try {
        if (current != nullptr && current->minimum_id == column->minimum_id &&
            ZES_wstrcasecmp(current->config_keyword, column->config_keyword) == 0 &&
            current->mode_flags == column->mode_flags)
            return 0;
        const LONG index_id = column->index != nullptr ? db_xmlindex_id(column->index) : 0;
        int rc = updateColumnRecord(conn, column->xmlcolumn_id, index_id, column->minimum_id,
                                    column->config_keyword, column->mode_flags);
        // Dropped whatever the result, so the next look-up shows what the database really holds.
        db_xml_cache_free(conn);
        return rc;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Looks up a column of a table given as "owner.table" or as a bare name, which is taken to be the
// session user's. The caller owns the index structure that entryToRecord allocates in the record.
int DB_xmlcolumn_get_info(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column_name,
                          _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || table == nullptr || column_name == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    try {
        // Done before the search, so the record is in a defined state even when an error is
        // returned.
        ZES_initialize_xmlcolumn(column);
        std::u16string owner, name;
        splitName(conn, table, &owner, &name);
        const DB_XmlColumnEntry* e =
            db_xml_cache_find(conn, owner.c_str(), name.c_str(), column_name);
        if (e == nullptr) {
            // A null entry may come from a failed load. Refreshing again brings out that error; if
            // it succeeds, the column really is not there.
            int rc = db_xml_cache_refresh(conn);
            return rc != 0 ? rc : DB_XML_COLUMN_NOT_FOUND;
        }
        return entryToRecord(*e, column);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Runs all its steps and returns the first failure. An index table has to be removed beforehand,
// for instance with DB_xml_delete_index_table: its foreign key references the document table, and
// Oracle does not drop a table that is still referenced.
int DB_xmlcolumn_delete(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column,
                        const ZE_REGINFO* reg) {
    if (conn == nullptr || column == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        FirstFailure first(conn);
        const int32_t n = column->xmlcolumn_id;
        const std::u16string owner = W(reg->owner);
        const std::u16string name = upper(W(column->column_name));
        // Goes first because dropping the column also removes its index and its foreign key, which
        // would otherwise block dropping the document table.
        first.note(step(conn, sqlf("ALTER TABLE %U DROP COLUMN %U",
                                   businessTable(conn, reg).c_str(), name.c_str())));
        if (multiversioned(reg))
            first.note(step(
                conn, sqlf("ALTER TABLE %U DROP COLUMN %U", addsTable(reg).c_str(), name.c_str())));
        int rc =
            runTolerant(conn, sqlf("DROP SEQUENCE %U", docSequence(n, owner).c_str()), kNoSequence);
        first.note(rc == 0 ? 0 : dbmsFailure(conn, rc));
        rc = runTolerant(conn, sqlf("DROP TABLE %U", docTable(n, owner).c_str()), kNoTable);
        first.note(rc == 0 ? 0 : dbmsFailure(conn, rc));
        first.note(deleteColumnRecord(conn, n));
        db_xml_cache_free(conn);
        return first.result();
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Removes the document and index tables, sequences and records of all XML columns of a
// registration. The columns stay on the business table and lose just their constraints and index.
int DB_xml_columns_delete_all(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        WCHAR columns[DB_NAME_OUT_UNITS];
        WCHAR indexes[DB_NAME_OUT_UNITS];
        db_make_xmlcolumns_table_name(conn, columns);
        db_make_xmlindexes_table_name(conn, indexes);
        struct Row {
            int32_t id;
            std::u16string name, index;
        };
        // The rows are collected before anything is dropped, since the work below deletes records
        // from the very table this query reads. The inner block also ends the statement before the
        // DDL starts.
        std::vector<Row> rows;
        {
            Stmt st(conn, 1, 3);
            // The outer join (+) keeps columns that have no index; their index name comes back
            // null and is stored as an empty string.
            int rc = st.prepare(sqlf("SELECT col.column_id, col.column_name, idx.index_name FROM "
                                     "%U col,     %U idx WHERE col.index_id = idx.index_id(+) AND "
                                     "registration_id = :reg_id",
                                     columns, indexes));
            if (rc != 0)
                return rc;
            int32_t reg_id = reg->id, id = 0;
            WCHAR name[33] = {0}, index[33] = {0};
            int16_t ind[3] = {0};
            using oradrv::ext::INT;
            using oradrv::ext::STR;
            if (db_sda_bind_by_name(&st.sda, ":reg_id", &reg_id, 4, INT, nullptr, nullptr) != 0 ||
                db_sda_define_by_pos(&st.sda, 1, &id, 4, INT, &ind[0], nullptr, nullptr) != 0 ||
                db_sda_define_by_pos(&st.sda, 2, name, sizeof name, STR, &ind[1], nullptr,
                                     nullptr) != 0 ||
                db_sda_define_by_pos(&st.sda, 3, index, sizeof index, STR, &ind[2], nullptr,
                                     nullptr) != 0)
                return st.failed();
            rc = db_sda_execute_and_fetch(&st.sda, 1);
            while (rc == 0 || rc == 1405 || rc == 24347) {
                rows.push_back({id, name, ind[2] == -1 ? std::u16string() : W(index)});
                rc = db_sda_fetch(&st.sda, 1);
            }
            if (rc != 1403)
                return st.failed();
        }
        if (rows.empty())
            return DB_XML_COLUMN_NOT_FOUND;
        FirstFailure first(conn);
        const std::u16string owner = W(reg->owner);
        const std::u16string table = businessTable(conn, reg);
        // Missing objects are accepted and real failures noted, so one damaged column does not
        // keep the others from being deleted.
        auto tolerant = [&](const std::u16string& sql, int missing1, int missing2 = 0) {
            int rc = runTolerant(conn, sql, missing1, missing2);
            first.note(rc == 0 ? 0 : dbmsFailure(conn, rc));
        };
        for (const Row& r : rows) {
            const int n = r.id;
            {
                // The foreign keys have to go before the document table. Their results are ignored
                // and the error record is put back, so a constraint that is already gone leaves no
                // trace.
                KeptError kept(conn);
                run(conn, sqlf("ALTER TABLE %U DROP CONSTRAINT zel_xmlid_fk%d", table.c_str(), n));
                if (multiversioned(reg))
                    run(conn, sqlf("ALTER TABLE %U DROP CONSTRAINT zel_xmlid_afk%d",
                                   addsTable(reg).c_str(), n));
            }
            const std::u16string ix = sqlf("zel_xmlid_ix%d", n);
            tolerant(sqlf("DROP INDEX %U", (owner.empty() ? ix : owner + u"." + ix).c_str()),
                     kXmlColumnNoIndex);
            tolerant(sqlf("DROP SEQUENCE %U", docSequence(n, owner).c_str()), kNoSequence);
            tolerant(sqlf("DROP SEQUENCE %U", idxSequence(n, owner).c_str()), kNoSequence);
            // The index table goes before the document table, because its own foreign key
            // references it.
            tolerant(sqlf("DROP TABLE %U", idxTable(n, owner).c_str()), kNoTable);
            tolerant(sqlf("DROP TABLE %U", docTable(n, owner).c_str()), kNoTable);
            first.note(deleteColumnRecord(conn, n));
            // The column's own index goes with it; a template stays for the
            // other columns that use it.
            if (!r.index.empty()) {
                KeptError kept(conn);
                _ZE_XmlIndexInfo index;
                ZES_initialize_xmlindex(&index);
                // Shared only if the definition can be read and is a template. When the look-up
                // fails the index counts as the column's own and its deletion is still tried.
                const bool shared = DB_xmlindex_get_info(conn, r.index.c_str(), &index) == 0 &&
                                    index.index_type == kIndexTemplate;
                // The look-up may have filled in tags, so they are released whichever way the test
                // went.
                DB_xmlindex_free_tags(&index);
                // The result is not noted: a failure here does not change what the function
                // returns.
                if (!shared)
                    DB_xmlindex_delete(conn, r.index.c_str());
            }
        }
        db_xml_cache_free(conn);
        return first.result();
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Reads the table directly instead of the cache. No matching row gives DB_ERR_DBMS, the same code
// as a real failure; DB_xml_column_truncate reports either one as a column not found.
int db_xml_column_get_id_by_name(_DB_ConnectionRecord* conn, LONG registration_id,
                                 const WCHAR* column_name, LONG* column_id) {
    if (conn == nullptr || column_name == nullptr || column_id == nullptr)
        return ZE_INVALID_POINTER;
    try {
        WCHAR columns[DB_NAME_OUT_UNITS];
        db_make_xmlcolumns_table_name(conn, columns);
        Stmt st(conn, 2, 1);
        int rc = st.prepare(sqlf("SELECT column_id FROM %U WHERE registration_id = "
                                 ":registration_id AND column_name = :column_name",
                                 columns));
        if (rc != 0)
            return DB_ERR_DBMS;
        // The query compares exactly, so the name is upper-cased to match the form in which
        // DB_xmlcolumn_create stores it.
        std::u16string name = upper(W(column_name));
        if (name.size() > 31)
            name.resize(31);
        DbBinds b(st.sda);
        b.i32(":registration_id", registration_id);
        b.text(":column_name", name.c_str());
        int32_t id = 0;
        // b.rc gathers the outcome of the binds above, so one test covers them and the define.
        if (b.rc != 0 || db_sda_define_by_pos(&st.sda, 1, &id, 4, oradrv::ext::INT, nullptr,
                                              nullptr, nullptr) != 0)
            return st.failed();
        rc = db_sda_execute_and_fetch(&st.sda, 1);
        // No row is an ordinary outcome and returns without calling failed(), so no DBMS error is
        // recorded for it.
        if (rc != 0 && rc != 24347)
            return rc == 1403 ? DB_ERR_DBMS : st.failed();
        *column_id = id;
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Empties the document and index tables of a column. Oracle refuses to truncate a table that an
// enabled foreign key references, so the constraints pointing at the document table are disabled,
// the table is truncated, and they are enabled again.
int DB_xml_column_truncate(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                           const WCHAR* column_name) {
    if (conn == nullptr || reg == nullptr || column_name == nullptr)
        return ZE_INVALID_POINTER;
    try {
        LONG id = 0;
        if (db_xml_column_get_id_by_name(conn, reg->id, column_name, &id) != 0)
            return DB_XML_COLUMN_NOT_FOUND;
        const int n = static_cast<int>(id);
        const std::u16string owner = W(reg->owner);
        const std::u16string idx = idxTable(n, owner);
        const std::u16string table = businessTable(conn, reg);
        bool hasIndexTable = true;
        // Returns 0, the accepted missing number, or -1 after logging. The steps below run while
        // rc >= 0: a result of 942 lets the chain go on, -1 ends it.
        auto accept = [&](const std::u16string& sql, int missing) {
            int rc = run(conn, sql);
            if (rc == 0 || rc == missing)
                return rc;
            dbadm::logf(conn, "DB_xml_column_truncate: ZEL_Oracle_Error (%d)\n", rc);
            return -1;
        };
        int rc = accept(sqlf("TRUNCATE TABLE %U", idx.c_str()), kNoTable);
        // Without an index table there is no fk1 constraint either, so both steps on that
        // constraint are skipped.
        if (rc == kNoTable)
            hasIndexTable = false;
        if (rc >= 0 && hasIndexTable)
            rc = accept(sqlf("ALTER TABLE %U DISABLE CONSTRAINT xmlix%d_fk1", idx.c_str(), n),
                        kNoConstraintToo);
        if (rc >= 0 && multiversioned(reg))
            rc = accept(sqlf("ALTER TABLE %U DISABLE CONSTRAINT zel_xmlid_afk%d",
                             addsTable(reg).c_str(), n),
                        kNoConstraintToo);
        if (rc >= 0)
            rc = accept(sqlf("ALTER TABLE %U DISABLE CONSTRAINT zel_xmlid_fk%d", table.c_str(), n),
                        kNoConstraintToo);
        if (rc >= 0)
            rc = accept(sqlf("TRUNCATE TABLE %U", docTable(n, owner).c_str()), kNoTable);
        // Enabling a constraint makes Oracle check the rows already present. The document table is
        // empty by now, so the business rows may hold no document ids at this point.
        if (rc >= 0)
            rc = accept(sqlf("ALTER TABLE %U ENABLE CONSTRAINT zel_xmlid_fk%d", table.c_str(), n),
                        kNoConstraintToo);
        if (rc >= 0 && multiversioned(reg))
            rc = accept(
                sqlf("ALTER TABLE %U ENABLE CONSTRAINT zel_xmlid_afk%d", addsTable(reg).c_str(), n),
                kNoConstraintToo);
        if (rc >= 0 && hasIndexTable)
            rc = accept(sqlf("ALTER TABLE %U ENABLE CONSTRAINT xmlix%d_fk1", idx.c_str(), n),
                        kNoConstraintToo);
        if (rc < 0) {
            // The -1 from accept is internal; callers get DB_ERR_DBMS, and it is recorded on the
            // connection as well.
            conn->xerr.zel_error = DB_ERR_DBMS;
            return DB_ERR_DBMS;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// The database describes an XML column as a plain integer. This marks such definitions as
// ZE_XML_TYPE and clears size and digits, changing defs in place. Already converted columns are no
// longer integers, so a second call leaves them alone.
int db_find_xml_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int count,
                       ZE_COLUMN_DEFW* defs) {
    if (conn == nullptr || reg == nullptr || (count > 0 && defs == nullptr))
        return ZE_INVALID_POINTER;
    try {
        int rc = db_xml_cache_refresh(conn);
        if (rc != 0)
            return rc;
        // The handle is not null here, because a successful refresh guarantees that the cache
        // exists.
        for (const DB_XmlColumnEntry* e = *db_get_xml_cache_handle(conn); e != nullptr;
             e = e->next) {
            if (ZES_wstrcasecmp(e->owner, reg->owner) != 0 ||
                ZES_wstrcasecmp(e->table, reg->table) != 0)
                continue;
            // The type is tested along with the name, so a column of the same name that is not an
            // integer keeps its own definition.
            for (int i = 0; i < count; ++i)
                if ((defs[i].zel_type == ZE_INT32_TYPE || defs[i].zel_type == ZE_INT64_TYPE) &&
                    ZES_wstrcasecmp(defs[i].column_name, e->column) == 0) {
                    defs[i].zel_type = ZE_XML_TYPE;
                    defs[i].size = 0;
                    defs[i].decimal_digits = 0;
                }
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// ---- Load-only and normal mode -------------------------------------------------------------

namespace {

// The column's owner (its cache entry's, else the current user) and
// whether its index keeps an index table.
struct ModeColumn {
    // A copy, not a pointer into the cache, so it stays usable when the cache is reloaded.
    std::u16string owner;
    bool indexed = false;
    int32_t n = 0;
};

ModeColumn modeColumn(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column) {
    ModeColumn m;
    m.n = column->xmlcolumn_id;
    const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(conn, m.n);
    m.owner = e != nullptr ? W(e->owner) : currentUser(conn);
    // The caller's index decides first, the cached one next, and with neither the type is 0. Only
    // types 1 and 2 have an index table, the same test DB_xmlcolumn_create uses.
    const LONG type = column->index != nullptr ? column->index->index_type
                      : e != nullptr           ? e->index.index_type
                                               : 0;
    m.indexed = type == 1 || type == 2;
    return m;
}

// An index of the owner's schema, by its name's format and the column id.
std::u16string indexName(const ModeColumn& m, const char* format) {
    // Gives the qualified name that DROP INDEX needs: owner GIS, column 7 and "xml_doc%d_ix" give
    // GIS.xml_doc7_ix.
    return sqlf("%U.", m.owner.c_str()) + sqlf(format, static_cast<int>(m.n));
}

} // namespace

// Drops the secondary indexes so that bulk loads need not maintain them; the primary keys stay. It
// stops at the first failure without putting dropped indexes back, and an index that is already
// missing counts as a failure. The column record's flags are not changed here.
int DB_xml_set_load_mode(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    try {
        const ModeColumn m = modeColumn(conn, column);
        // The document table's indexes, which exist for any column in normal mode; the index
        // table's five are added if it has one.
        std::vector<const char*> names = {"xml_doc%d_ix", "xmldocix%d_tx"};
        if (m.indexed)
            names.insert(names.end(),
                         {"xmlix%d_id", "xmlix%d_tg", "xmlix%d_db", "xmlix%d_tx", "xmlix%d_st"});
        for (const char* name : names) {
            const int rc = step(conn, sqlf("DROP INDEX %U ", indexName(m, name).c_str()));
            if (rc != 0)
                return rc;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Recreates what DB_xml_set_load_mode drops, from the data now in the tables. Names and columns
// must match those used at creation, or the next switch to load mode would not find the indexes.
int DB_xml_set_normal_mode(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    try {
        const ModeColumn m = modeColumn(conn, column);
        // The keyword's clauses when DBTUNE holds it (an empty keyword is
        // DEFAULTS); without it the indexes take none.
        Tune tune;
        const WCHAR* keyword =
            column->config_keyword[0] != 0 ? column->config_keyword : u"DEFAULTS";
        DBTUNE_KEYWORD_INFO* info = nullptr;
        // Unlike readTune, a keyword that cannot be found is not an error here; tune stays empty
        // and the indexes are created without storage clauses.
        if (db_read_layer_config(conn, keyword, &info) == 0 && info != nullptr && info->found)
            tune.info = info;
        const std::u16string doc = docTable(m.n, m.owner);
        // All statements are built before the first one runs, so running out of memory while
        // building them leaves the database unchanged.
        std::vector<std::u16string> statements = {
            sqlf("CREATE INDEX xml_doc%d_ix ON %U (doc_property) ", static_cast<int>(m.n),
                 doc.c_str()) +
                tune.str(DBTUNE_XML_DOC_INDEX),
            textIndex("xmldocix%d_tx", m.n, doc, "xml_doc_val", tune)};
        if (m.indexed) {
            const std::u16string idx = idxTable(m.n, m.owner);
            const int n = static_cast<int>(m.n);
            statements.push_back(
                sqlf("CREATE INDEX xmlix%d_id ON %U (%U) ", n, idx.c_str(), u"ZEL_XML_ID") +
                tune.str(DBTUNE_XML_IDX_INDEX_ID));
            statements.push_back(sqlf("CREATE INDEX xmlix%d_tg ON %U (tag_id) ", n, idx.c_str()) +
                                 tune.str(DBTUNE_XML_IDX_INDEX_TAG));
            statements.push_back(
                sqlf("CREATE INDEX xmlix%d_db ON %U (double_tag) ", n, idx.c_str()) +
                tune.str(DBTUNE_XML_IDX_INDEX_DOUBLE));
            statements.push_back(textIndex("xmlix%d_tx", m.n, idx, "text_tag", tune));
            statements.push_back(
                sqlf("CREATE INDEX xmlix%d_st ON %U (string_tag) ", n, idx.c_str()) +
                tune.str(DBTUNE_XML_IDX_INDEX_STRING));
        }
        // Stops at the first failure; indexes created before it stay in place.
        for (const std::u16string& sql : statements) {
            const int rc = step(conn, sql);
            if (rc != 0)
                return rc;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Writes the record without comparing it with the old one, unlike DB_xmlcolumn_alter. It stores
// the mode flags but neither drops nor creates indexes; the two mode functions above do that.
int DB_xmlcolumn_update(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    try {
        // An index id of 0 records that the column has no index, so pass the current index if the
        // column is to keep it.
        const LONG index_id = column->index != nullptr ? db_xmlindex_id(column->index) : 0;
        const int rc = updateColumnRecord(conn, column->xmlcolumn_id, index_id, column->minimum_id,
                                          column->config_keyword, column->mode_flags);
        // Every connection's cache reads the record again.
        db_xml_cache_free(conn);
        return rc;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}
