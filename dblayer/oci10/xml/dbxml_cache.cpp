// The XML column code's shared pieces and the connection's XML column
// cache (dbxml.h, dbxml_int.h).

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "dblayer_config.h"
#include "dbname.h"
#include "dbsqltext.h"
#include "dbutil.h"
#include "dbxml_int.h"
#include "zelalloc.h"

namespace dbxml {

// Hands the text to the statement descriptor and returns 0 or DB_ERR_DBMS. The Oracle number does
// not reach the caller as a return value; failed() passes it to dberr for the connection's error
// record.
int Stmt::prepare(const std::u16string& sql) {
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc == 0)
        return 0;
    return failed();
}

// Shared exit for a failed prepare, define, bind or fetch on this statement. It takes the OCI
// error from this statement's own descriptor, so it has to be called while the Stmt still exists.
int Stmt::failed() {
    dberr(sda.conn, db_sda_oci_error(&sda));
    return DB_ERR_DBMS;
}

// Gives back the raw result of the DDL call: 0, a positive Oracle number or a negative code.
// Callers depend on the raw number, since runTolerant compares it with the numbers of missing
// objects and dbmsFailure records it.
int run(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    return db_execute_ddlsql(conn, sql.c_str(), 0, 2);
}

// Runs a statement for which a missing object is as good as success. With missing1 = 942, a DROP
// TABLE that ends in 942 returns 0 and the connection's error record stays as it was before the
// call. A missing2 of 0 means there is no second accepted number.
int runTolerant(_DB_ConnectionRecord* conn, const std::u16string& sql, int missing1, int missing2) {
    KeptError kept(conn);
    int rc = run(conn, sql);
    if (rc == 0 || rc == missing1 || (missing2 != 0 && rc == missing2))
        return 0;
    // A real failure must outlive this function, so the new error replaces the copy that kept puts
    // back when it goes out of scope.
    kept.saved = conn->xerr;
    return rc;
}

// Turns the result of run() into a code for callers. Negative codes pass through untouched; a
// positive number such as 942 becomes DB_ERR_DBMS and is stored in ext_error, unless an earlier
// and more exact number is already there.
int dbmsFailure(_DB_ConnectionRecord* conn, int number) {
    if (number < 0)
        return number;
    if (conn->xerr.ext_error == 0)
        conn->xerr.ext_error = number;
    conn->xerr.zel_error = DB_ERR_DBMS;
    return DB_ERR_DBMS;
}

// Draws the next number of a sequence into value. Negative codes are passed on, while a positive
// Oracle number is folded into DB_ERR_DBMS, so callers here need only test for non-zero.
int nextval(_DB_ConnectionRecord* conn, const std::u16string& sequence, int32_t* value) {
    int rc = dbadm::queryInt(conn, sqlf("SELECT %U.NEXTVAL FROM DUAL", sequence.c_str()), value);
    if (rc == 0)
        return 0;
    return rc < 0 ? rc : DB_ERR_DBMS;
}

std::u16string currentUser(_DB_ConnectionRecord* conn) {
    return W(conn->session_user);
}

// The schema that holds the shared objects, such as the XML_COLUMN_ID_GENERATOR sequence that
// DB_xmlcolumn_create draws column ids from.
std::u16string adminSchema(_DB_ConnectionRecord* conn) {
    return W(conn->instance_owner);
}

// Changes ASCII letters alone: 'a' (97) becomes 'A' (65), and units outside a to z, accented
// letters included, stay as they are.
std::u16string upper(const std::u16string& s) {
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    return out;
}

// A null name is compared as an empty one, so callers may pass fields that were never set.
bool sameName(_DB_ConnectionRecord* conn, const WCHAR* a, const WCHAR* b) {
    return db_compare_wnames(conn, a != nullptr ? a : u"", b != nullptr ? b : u"") == 0;
}

void copyText(WCHAR* out, size_t units, const std::u16string& s) {
    db_copy_text(out, units, s);
}

// Splits at the first dot and upper-cases both parts, except an owner that starts with a double
// quote, which keeps its case. "gis.roads" gives GIS and ROADS; "roads" alone gives the session
// user as owner and ROADS as name.
void splitName(_DB_ConnectionRecord* conn, const WCHAR* qualified, std::u16string* owner,
               std::u16string* name) {
    std::u16string q = W(qualified);
    const size_t dot = q.find(u'.');
    std::u16string o = dot == std::u16string::npos ? currentUser(conn) : q.substr(0, dot);
    std::u16string n = dot == std::u16string::npos ? q : q.substr(dot + 1);
    *owner = !o.empty() && o[0] == u'"' ? o : upper(o);
    *name = upper(n);
}

namespace {
// Builds the name of a per-column object from its number. "zel_xml_doc%d" with 7 and owner GIS
// gives GIS.zel_xml_doc7; an empty owner gives the bare zel_xml_doc7, which Oracle then resolves
// in the session's current schema.
std::u16string objectName(const char* format, int32_t n, const std::u16string& owner) {
    std::u16string base = sqlf(format, static_cast<int>(n));
    return owner.empty() ? base : owner + u"." + base;
}
} // namespace

std::u16string docTable(int32_t n, const std::u16string& owner) {
    return objectName("zel_xml_doc%d", n, owner);
}
std::u16string idxTable(int32_t n, const std::u16string& owner) {
    return objectName("zel_xml_idx%d", n, owner);
}
std::u16string docSequence(int32_t n, const std::u16string& owner) {
    return objectName("xml_doc%d_id_generator", n, owner);
}
std::u16string idxSequence(int32_t n, const std::u16string& owner) {
    return objectName("xml_idx%d_id_generator", n, owner);
}

// Copies a cache entry into a caller's record. The record gets an index structure of its own
// instead of a pointer into the cache, because entries are deleted at the next reload. A column
// without an index (id 0 or less) leaves index null.
int entryToRecord(const DB_XmlColumnEntry& e, _ZE_XmlColumnInfo* column) {
    column->xmlcolumn_id = e.column_id;
    copyText(column->column_name, ZE_XMLCOLUMN_COLUMN_UNITS, e.column);
    copyText(column->table, ZE_XMLCOLUMN_TABLE_UNITS, W(e.owner) + u"." + W(e.table));
    copyText(column->config_keyword, ZE_XMLCOLUMN_KEYWORD_UNITS, e.keyword);
    column->minimum_id = e.minimum_id;
    column->mode_flags = e.xflags;
    column->index = nullptr;
    if (db_xmlindex_id(&e.index) <= 0)
        return 0;
    auto* copy = static_cast<_ZE_XmlIndexInfo*>(ZES_calloc(1, sizeof(_ZE_XmlIndexInfo)));
    if (copy == nullptr)
        return DB_ERR_NO_MEMORY;
    if (db_xmlindex_duplicate(&e.index, copy) != 0) {
        // The index pointer is still null here, so after this failure the record holds no
        // reference to the freed block.
        ZES_free(copy);
        return DB_ERR_NO_MEMORY;
    }
    column->index = copy;
    return 0;
}

} // namespace dbxml

// ---- The cache ---------------------------------------------------------------------------

struct DB_XmlCache {
    // Linked list owned by the cache, in column_id order. It is null before the first load and
    // also when there are no XML columns, which is why loaded is kept apart from it.
    DB_XmlColumnEntry* head = nullptr;
    int32_t read_at = 0; // the definition time it was read at
    bool loaded = false;
};

namespace {

using namespace dbxml;

// The next pointer is read before the entry is deleted. An index's tags are separate storage and
// have to be released before the entry that refers to them.
void freeEntries(DB_XmlColumnEntry* e) {
    while (e != nullptr) {
        DB_XmlColumnEntry* next = e->next;
        DB_xmlindex_free_tags(&e->index);
        delete e;
        e = next;
    }
}

// Creates the connection's cache on first use, still empty and not loaded. Null means that memory
// ran out.
DB_XmlCache* cacheOf(_DB_ConnectionRecord* conn) {
    if (conn->xml_cache == nullptr)
        conn->xml_cache = new (std::nothrow) DB_XmlCache();
    return conn->xml_cache;
}

// Every row of zel_xml_columns with its registration's owner and table.
int loadEntries(_DB_ConnectionRecord* conn, DB_XmlColumnEntry** out) {
    *out = nullptr;
    WCHAR columns[DB_NAME_OUT_UNITS];
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_xmlcolumns_table_name(conn, columns);
    db_make_registration_table_name(conn, registry);
    // The 9 matches the nine selected columns; the select list, the defines and the indicator
    // array have to change together.
    Stmt st(conn, 0, 9);
    int rc = st.prepare(
        sqlf("SELECT c.column_id, c.registration_id, c.column_name, c.index_id, c.minimum_id, "
             "c.config_keyword, c.xflags, r.owner, r.table_name FROM %U c, %U r WHERE "
             "c.registration_id = r.registration_id ORDER BY c.column_id",
             columns, registry));
    if (rc != 0)
        return rc;
    int32_t id = 0, reg = 0, index_id = 0, minimum = 0, xflags = 0;
    // Fetch buffers shared by all rows: each fetch overwrites them, so a row's values are copied
    // into its entry before the next fetch. The sizes are in units with room for the terminator,
    // while the defines take bytes through sizeof.
    WCHAR name[33] = {0}, keyword[33] = {0}, owner[33] = {0}, table[161] = {0};
    // Oracle sets an indicator to -1 when the column is null. The buffer may then still hold the
    // previous row's value, so the indicator is tested before the buffer is used.
    int16_t ind[9] = {0};
    using oradrv::ext::INT;
    using oradrv::ext::STR;
    if (db_sda_define_by_pos(&st.sda, 1, &id, 4, INT, &ind[0], nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 2, &reg, 4, INT, &ind[1], nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 3, name, sizeof name, STR, &ind[2], nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 4, &index_id, 4, INT, &ind[3], nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 5, &minimum, 4, INT, &ind[4], nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 6, keyword, sizeof keyword, STR, &ind[5], nullptr, nullptr) !=
            0 ||
        db_sda_define_by_pos(&st.sda, 7, &xflags, 4, INT, &ind[6], nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 8, owner, sizeof owner, STR, &ind[7], nullptr, nullptr) !=
            0 ||
        db_sda_define_by_pos(&st.sda, 9, table, sizeof table, STR, &ind[8], nullptr, nullptr) != 0)
        return st.failed();
    DB_XmlColumnEntry* head = nullptr;
    // Points at the link to fill next, so entries are appended and keep the query's order without
    // a special case for the first one.
    DB_XmlColumnEntry** tail = &head;
    // Entries whose index definition is still to be read. That takes further queries, which run
    // after the fetch loop has finished with this statement.
    std::vector<DB_XmlColumnEntry*> withIndex;
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    // 1405 (a fetched value is null) and 24347 (a null in an aggregate) still deliver a row, so
    // they count as success here.
    while (rc == 0 || rc == 1405 || rc == 24347) {
        auto* e = new (std::nothrow) DB_XmlColumnEntry();
        if (e == nullptr) {
            freeEntries(head);
            return DB_ERR_NO_MEMORY;
        }
        // Also clears next, so the list is properly ended after each append.
        std::memset(e, 0, sizeof *e);
        e->column_id = id;
        e->registration_id = reg;
        copyText(e->column, 33, ind[2] == -1 ? u"" : name);
        db_xmlindex_id(&e->index) = ind[3] == -1 ? 0 : index_id;
        // A null minimum id reads as 1, the same default that DB_xmlcolumn_create applies.
        e->minimum_id = ind[4] == -1 ? 1 : minimum;
        copyText(e->keyword, 33, ind[5] == -1 ? u"" : keyword);
        e->xflags = ind[6] == -1 ? 0 : xflags;
        copyText(e->owner, 33, ind[7] == -1 ? u"" : owner);
        copyText(e->table, 161, ind[8] == -1 ? u"" : table);
        *tail = e;
        tail = &e->next;
        if (db_xmlindex_id(&e->index) > 0)
            withIndex.push_back(e);
        rc = db_sda_fetch(&st.sda, 1);
    }
    // The loop should end with 1403, no more data. With any other number the list may be
    // incomplete, so it is thrown away rather than cached.
    if (rc != 1403) {
        freeEntries(head);
        return st.failed();
    }
    for (DB_XmlColumnEntry* e : withIndex) {
        // The id is copied first because the call below writes its result into the same structure
        // the id is stored in.
        const LONG wanted = db_xmlindex_id(&e->index);
        rc = db_xmlindex_get_info_by_id(conn, wanted, &e->index);
        // An index id without a definition does not fail the load; the column stays in the cache
        // as one without an index.
        if (rc == DB_XML_INDEX_NOT_FOUND) {
            ZES_initialize_xmlindex(&e->index);
            db_xmlindex_id(&e->index) = 0;
            rc = 0;
        }
        if (rc != 0) {
            freeEntries(head);
            return rc;
        }
    }
    *out = head;
    return 0;
}

} // namespace

// Gives the address of the list head without loading anything, so call db_xml_cache_refresh first
// for current entries. The address is good until db_xml_cache_free deletes the cache.
DB_XmlColumnEntry** db_get_xml_cache_handle(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return nullptr;
    DB_XmlCache* c = cacheOf(conn);
    return c != nullptr ? &c->head : nullptr;
}

// Time of the last definition change as the server reports it through a callback, or 0 when the
// connection has no such callback. The callback is stored untyped and is cast to its signature
// before the call.
int32_t db_xml_get_TLM(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->server_link.xml_get_time_of_last_DDL == nullptr)
        return 0;
    typedef int32_t (*TimeFn)(void*);
    return reinterpret_cast<TimeFn>(conn->server_link.xml_get_time_of_last_DDL)(
        conn->server_link.server_ctx);
}

// Makes the cache current, reloading when it was never read or the server's time differs from
// read_at. Entry pointers obtained earlier may be dead after this call, and the find functions
// below make it too.
int db_xml_cache_refresh(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_XmlCache* c = cacheOf(conn);
    if (c == nullptr)
        return DB_ERR_NO_MEMORY;
    // Taken before the load and stored as read_at afterwards. A change stamped later, while the
    // rows are being read, then differs from read_at and causes a reload on the next call.
    const int32_t now = db_xml_get_TLM(conn);
    // Without a server's time every look-up reads the definitions again.
    if (c->loaded && now != 0 && now == c->read_at)
        return 0;
    DB_XmlColumnEntry* fresh = nullptr;
    int rc = loadEntries(conn, &fresh);
    if (rc != 0)
        return rc;
    // The old list is freed only once the new one is complete, so a failed load leaves the
    // previous entries in place.
    freeEntries(c->head);
    c->head = fresh;
    c->read_at = now;
    c->loaded = true;
    return 0;
}

// Serves both as clean-up and as invalidation: with the cache gone, the next look-up loads again
// even if the server's time has not moved. Pointers to entries must not be used after it.
void db_xml_cache_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->xml_cache == nullptr)
        return;
    freeEntries(conn->xml_cache->head);
    delete conn->xml_cache;
    conn->xml_cache = nullptr;
}

// Finds an entry without regard to case. A null or empty owner matches any owner, and the lowest
// column_id wins. Null can mean no match or a failed refresh; DB_xmlcolumn_get_info refreshes
// again to tell them apart.
const DB_XmlColumnEntry* db_xml_cache_find(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                           const WCHAR* table, const WCHAR* column) {
    if (db_xml_cache_refresh(conn) != 0)
        return nullptr;
    for (const DB_XmlColumnEntry* e = conn->xml_cache->head; e != nullptr; e = e->next)
        if (ZES_wstrcasecmp(e->column, column) == 0 && ZES_wstrcasecmp(e->table, table) == 0 &&
            (owner == nullptr || owner[0] == 0 || ZES_wstrcasecmp(e->owner, owner) == 0))
            return e;
    return nullptr;
}

// Same refresh and same double meaning of null as db_xml_cache_find. The entry belongs to the
// cache, so copy what is needed before another look-up or db_xml_cache_free.
const DB_XmlColumnEntry* db_xml_cache_find_by_id(_DB_ConnectionRecord* conn, int32_t column_id) {
    if (db_xml_cache_refresh(conn) != 0)
        return nullptr;
    for (const DB_XmlColumnEntry* e = conn->xml_cache->head; e != nullptr; e = e->next)
        if (e->column_id == column_id)
            return e;
    return nullptr;
}

// ---- Text indexes --------------------------------------------------------------------------

namespace {

// One CTX_DDL.SYNC_INDEX call of a text index: 0 or -51.
int syncIndex(_DB_ConnectionRecord* conn, const std::u16string& index,
              const std::u16string& memory) {
    // Builds the block in pieces because the memory argument is optional. Index xmlix7_tx with
    // memory 50M gives SYNC_INDEX('xmlix7_tx' , '50M'). The handler returns an exception's number
    // and text through bind variables.
    std::u16string text = sqlf("BEGIN CTXSYS.CTX_DDL.SYNC_INDEX('%U'", index.c_str());
    if (!memory.empty())
        text += sqlf("%U , '%U'", u"", dbadm::literal(memory.c_str()).c_str());
    text += sqlf("%U); EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; "
                 "END;",
                 u"");
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    int rc = dbsstate::prepareBlock(st, text, 0, &res);
    if (rc == 0)
        rc = dbsstate::executeBlock(st, &res,
                                    u"Error executing stored procedure ctxsys.ctx_ddl.sync_index");
    if (rc != 0) {
        dbadm::logf(conn, "S_update_text_index_by_column: Error updating text index '%U'.\n\n",
                    index.c_str());
        return DB_ERR_DBMS;
    }
    return 0;
}

} // namespace

// Synchronises the index table's text index first, if there is one, and then the document table's.
// A failure of the first ends the call, so the second is not started.
int DB_xmlindex_update_text_index(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    try {
        std::u16string memory;
        // Without a keyword no DBTUNE entry is read, memory stays empty and the sync call goes out
        // without its second argument. A keyword that cannot be found is an error, -87.
        if (column->config_keyword[0] != 0) {
            DBTUNE_KEYWORD_INFO* info = nullptr;
            int rc = db_read_layer_config(conn, column->config_keyword, &info);
            if (rc != 0 || info == nullptr || !info->found)
                return -87;
            const WCHAR* m = db_get_dbtune_str_param(info, DBTUNE_XML_IDX_TEXT_UPDATE_MEMORY);
            if (m != nullptr)
                memory = m;
        }
        const int n = static_cast<int>(column->xmlcolumn_id);
        // Types below 1 and columns without an index have no xmlix text index to synchronise. For
        // column 7 with index type 2 both xmlix7_tx and xmldocix7_tx are handled.
        if (column->index != nullptr && column->index->index_type >= 1) {
            int rc = syncIndex(conn, sqlf("xmlix%d_tx", n), memory);
            if (rc != 0)
                return rc;
        }
        return syncIndex(conn, sqlf("xmldocix%d_tx", n), memory);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}
