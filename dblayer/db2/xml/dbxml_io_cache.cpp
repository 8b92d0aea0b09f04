// The XML column cache of a DB2 connection (dbxml_io.h): entries read from
// ZEL_XML_COLUMNS with the registration's names and the column's index
// tags, kept until the XML columns change.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbcatalog_cache.h"
#include "dbconn.h"
#include "dbname.h"
#include "dbxml_io.h"
#include "dbxml_io_int.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;
using namespace db2xml;

namespace {

bool sameText(const WCHAR* a, const WCHAR* b) {
    return ZES_wstrcasecmp(a, b) == 0;
}

void freeEntry(DB_XmlCacheEntry* e) {
    std::free(e->tags);
    std::free(e);
}

// Unlinks and frees the entries the predicate selects.
template <typename Pred> void dropEntries(_DB_ConnectionRecord* conn, Pred pred) {
    DB_XmlCacheEntry** at = &conn->xml_cache;
    while (*at != nullptr) {
        DB_XmlCacheEntry* e = *at;
        if (pred(*e)) {
            *at = e->next;
            freeEntry(e);
        } else {
            at = &e->next;
        }
    }
}

// The index type and tags of an entry's index.
int readIndex(_DB_ConnectionRecord* conn, DB_XmlCacheEntry* e) {
    if (e->index_id <= 0)
        return 0;
    {
        Stmt st(conn);
        int32_t id = e->index_id, type = 0;
        SQLLEN id_ind = 0, type_ind = 0;
        int rc = st.prepare(
            sqlf("SELECT index_type FROM %U WHERE index_id = ?", indexesTable(conn).c_str()));
        if (rc == 0)
            rc = st.bindInt(&id, &id_ind);
        if (rc == 0)
            rc = st.defineInt(&type, &type_ind);
        if (rc == 0)
            rc = st.execute();
        if (rc == 0)
            rc = st.fetch();
        if (rc == DB_CLI_END_OF_ROWS)
            return 0;
        if (rc != 0)
            return st.failed(rc);
        e->index_type = type_ind == SQL_NULL_DATA ? 0 : type;
    }
    Stmt st(conn);
    int32_t id = e->index_id, tag_id = 0, type = 0, excluded = 0;
    SQLLEN id_ind = 0, tag_ind = 0, type_ind = 0, excl_ind = 0, name_ind = 0;
    WCHAR name[DB_CACHE_NAME_UNITS];
    int rc = st.prepare(sqlf("SELECT tag_id, tag_name, data_type, is_excluded FROM %U WHERE "
                             "index_id = ? ORDER BY tag_id",
                             tagsTable(conn).c_str()));
    if (rc == 0)
        rc = st.bindInt(&id, &id_ind);
    if (rc == 0)
        rc = st.defineInt(&tag_id, &tag_ind);
    if (rc == 0)
        rc = st.defineText(name, DB_CACHE_NAME_UNITS, &name_ind);
    if (rc == 0)
        rc = st.defineInt(&type, &type_ind);
    if (rc == 0)
        rc = st.defineInt(&excluded, &excl_ind);
    if (rc == 0)
        rc = st.execute();
    std::vector<DB_XmlCacheTag> tags;
    while (rc == 0 && (rc = st.fetch()) == 0) {
        DB_XmlCacheTag t;
        std::memset(&t, 0, sizeof t);
        ZES_wstrncpy(t.name, name_ind == SQL_NULL_DATA ? u"" : name, DB_CACHE_NAME_UNITS - 1);
        t.tag_id = tag_id;
        t.data_type = type;
        t.excluded = excl_ind == SQL_NULL_DATA ? 0 : excluded;
        tags.push_back(t);
    }
    if (rc != DB_CLI_END_OF_ROWS)
        return st.failed(rc);
    if (!tags.empty()) {
        e->tags = static_cast<DB_XmlCacheTag*>(std::malloc(tags.size() * sizeof(DB_XmlCacheTag)));
        if (e->tags == nullptr)
            return -12;
        std::memcpy(e->tags, tags.data(), tags.size() * sizeof(DB_XmlCacheTag));
        e->tag_count = static_cast<int32_t>(tags.size());
    }
    return 0;
}

// Reads the XML columns the condition selects (its markers bound by bind)
// into new cache entries; their column ids into *ids.
template <typename Bind>
int readEntries(_DB_ConnectionRecord* conn, const char* condition, Bind bind,
                std::vector<int32_t>* ids) {
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_registration_table_name(conn, registry);
    const int32_t stamp = db_xml_get_TLM(conn);
    std::vector<DB_XmlCacheEntry*> made;
    {
        Stmt st(conn);
        DB_XmlCacheEntry row;
        std::memset(&row, 0, sizeof row);
        SQLLEN ind[10] = {0};
        int rc = st.prepare(sqlf("SELECT x.column_id, x.registration_id, x.column_name, "
                                 "x.index_id, x.minimum_id, x.config_keyword, x.xflags, "
                                 "r.database_name, r.owner, r.table_name FROM %U x INNER JOIN %U "
                                 "r ON x.registration_id = r.registration_id WHERE %s ORDER BY "
                                 "x.column_id",
                                 columnsTable(conn).c_str(), registry, condition));
        if (rc == 0)
            rc = bind(st);
        if (rc == 0)
            rc = st.defineInt(&row.column_id, &ind[0]);
        if (rc == 0)
            rc = st.defineInt(&row.registration_id, &ind[1]);
        if (rc == 0)
            rc = st.defineText(row.column, DB_CACHE_NAME_UNITS, &ind[2]);
        if (rc == 0)
            rc = st.defineInt(&row.index_id, &ind[3]);
        if (rc == 0)
            rc = st.defineInt(&row.minimum_id, &ind[4]);
        if (rc == 0)
            rc = st.defineText(row.config_keyword, DB_CACHE_NAME_UNITS, &ind[5]);
        if (rc == 0)
            rc = st.defineInt(&row.xflags, &ind[6]);
        if (rc == 0)
            rc = st.defineText(row.database, DB_CACHE_NAME_UNITS, &ind[7]);
        if (rc == 0)
            rc = st.defineText(row.owner, DB_CACHE_NAME_UNITS, &ind[8]);
        if (rc == 0)
            rc = st.defineText(row.table, DB_CACHE_NAME_UNITS, &ind[9]);
        if (rc == 0)
            rc = st.execute();
        while (rc == 0 && (rc = st.fetch()) == 0) {
            auto* e = static_cast<DB_XmlCacheEntry*>(std::calloc(1, sizeof(DB_XmlCacheEntry)));
            if (e == nullptr) {
                rc = -12;
                break;
            }
            *e = row;
            if (ind[3] == SQL_NULL_DATA)
                e->index_id = 0;
            if (ind[4] == SQL_NULL_DATA)
                e->minimum_id = 1;
            if (ind[5] == SQL_NULL_DATA)
                e->config_keyword[0] = 0;
            if (ind[6] == SQL_NULL_DATA)
                e->xflags = 0;
            if (ind[7] == SQL_NULL_DATA)
                e->database[0] = 0;
            e->stamp = stamp;
            e->next = nullptr;
            made.push_back(e);
        }
        if (rc != DB_CLI_END_OF_ROWS) {
            for (DB_XmlCacheEntry* e : made)
                freeEntry(e);
            return rc == -12 ? rc : st.failed(rc);
        }
    }
    int rc = 0;
    for (DB_XmlCacheEntry* e : made)
        if (rc == 0)
            rc = readIndex(conn, e);
    if (rc != 0) {
        for (DB_XmlCacheEntry* e : made)
            freeEntry(e);
        return rc;
    }
    // Newest last read at the head; the same column read before goes.
    for (DB_XmlCacheEntry* e : made) {
        const int32_t id = e->column_id;
        dropEntries(conn, [id](const DB_XmlCacheEntry& old) { return old.column_id == id; });
        e->next = conn->xml_cache;
        conn->xml_cache = e;
        ids->push_back(id);
    }
    return 0;
}

const DB_XmlCacheEntry* findById(_DB_ConnectionRecord* conn, int32_t id) {
    for (const DB_XmlCacheEntry* e = conn->xml_cache; e != nullptr; e = e->next)
        if (e->column_id == id)
            return e;
    return nullptr;
}

} // namespace

int32_t db_xml_get_TLM(_DB_ConnectionRecord* conn) {
    typedef int32_t (*Tlm)(void*);
    if (conn == nullptr || conn->server_link.xml_get_time_of_last_DDL == nullptr)
        return 0;
    return reinterpret_cast<Tlm>(conn->server_link.xml_get_time_of_last_DDL)(
        conn->server_link.server_ctx);
}

DB_XmlCacheEntry** db_get_xml_cache_handle(_DB_ConnectionRecord* conn) {
    return conn != nullptr ? &conn->xml_cache : nullptr;
}

// Entries read before the XML definitions last changed go; each is read
// again at its next look-up.
int db_xml_cache_refresh(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return -65;
    const int32_t stamp = db_xml_get_TLM(conn);
    // Without a server's time every entry is read again.
    dropEntries(conn,
                [stamp](const DB_XmlCacheEntry& e) { return stamp == 0 || e.stamp != stamp; });
    return 0;
}

int db_xml_cache_get_named(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                           const DB_XmlCacheEntry** entry, WCHAR* database) {
    WCHAR parsed[DB_NAME_OUT_UNITS] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
          bare[DB_TABLE_UNITS + 1] = {0};
    WCHAR* db = database != nullptr ? database : parsed;
    db[0] = 0;
    const int rc = DB_table_parse_name(conn, table, db, owner, bare);
    if (rc != 0)
        return rc;
    return db_xml_cache_get(conn, db, owner, bare, column, entry);
}

int db_xml_cache_get(_DB_ConnectionRecord* conn, const WCHAR* database, const WCHAR* owner,
                     const WCHAR* table, const WCHAR* column, const DB_XmlCacheEntry** entry) {
    if (conn == nullptr || owner == nullptr || table == nullptr || column == nullptr ||
        entry == nullptr)
        return -65;
    *entry = nullptr;
    const int32_t stamp = db_xml_get_TLM(conn);
    dropEntries(conn, [stamp](const DB_XmlCacheEntry& e) { return e.stamp != stamp; });
    for (const DB_XmlCacheEntry* e = conn->xml_cache; e != nullptr; e = e->next)
        if (sameText(e->owner, owner) && sameText(e->table, table) && sameText(e->column, column) &&
            (database == nullptr || database[0] == 0 || e->database[0] == 0 ||
             sameText(e->database, database))) {
            *entry = e;
            return 0;
        }
    std::u16string o(owner), t(table), c(column);
    for (std::u16string* s : {&o, &t, &c})
        for (char16_t& ch : *s)
            if (ch >= u'a' && ch <= u'z')
                ch = static_cast<char16_t>(ch - 32);
    SQLLEN ind[3] = {0};
    std::vector<int32_t> ids;
    const int rc = readEntries(
        conn, "r.owner = ? AND r.table_name = ? AND x.column_name = ?",
        [&](Stmt& st) {
            int r = st.bindText(o.c_str(), 32, &ind[0]);
            if (r == 0)
                r = st.bindText(t.c_str(), 160, &ind[1]);
            if (r == 0)
                r = st.bindText(c.c_str(), 32, &ind[2]);
            return r;
        },
        &ids);
    if (rc != 0)
        return rc;
    if (ids.empty())
        return DB_XML_COLUMN_NOT_FOUND;
    *entry = findById(conn, ids.front());
    return 0;
}

int db_xml_cache_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int32_t* count,
                       const DB_XmlCacheEntry*** entries) {
    if (conn == nullptr || registration == nullptr || count == nullptr || entries == nullptr)
        return -65;
    *count = 0;
    *entries = nullptr;
    int32_t id = registration->id;
    SQLLEN ind = 0;
    std::vector<int32_t> ids;
    int rc = readEntries(
        conn, "x.registration_id = ?", [&](Stmt& st) { return st.bindInt(&id, &ind); }, &ids);
    if (rc != 0 || ids.empty())
        return rc;
    auto** out =
        static_cast<const DB_XmlCacheEntry**>(std::calloc(ids.size(), sizeof(DB_XmlCacheEntry*)));
    if (out == nullptr)
        return -12;
    for (size_t i = 0; i < ids.size(); ++i)
        out[i] = findById(conn, ids[i]);
    *entries = out;
    *count = static_cast<int32_t>(ids.size());
    return 0;
}

// The registration's XML columns among the described columns (integers as
// the database describes them) retyped as XML.
int db_find_xml_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int count,
                       ZE_COLUMN_DEFW* defs) {
    if (conn == nullptr || registration == nullptr || (count > 0 && defs == nullptr))
        return -65;
    int32_t n = 0;
    const DB_XmlCacheEntry** entries = nullptr;
    const int rc = db_xml_cache_table(conn, registration, &n, &entries);
    if (rc != 0)
        return rc;
    for (int32_t k = 0; k < n; ++k) {
        if (entries[k] == nullptr)
            continue;
        for (int i = 0; i < count; ++i)
            if ((defs[i].zel_type == ZE_INT32_TYPE || defs[i].zel_type == ZE_INT64_TYPE) &&
                ZES_wstrcasecmp(defs[i].column_name, entries[k]->column) == 0) {
                defs[i].zel_type = ZE_XML_TYPE;
                defs[i].size = 0;
                defs[i].decimal_digits = 0;
            }
    }
    std::free(entries);
    return 0;
}

void db_xml_cache_delete(_DB_ConnectionRecord* conn, int32_t column_id) {
    if (conn == nullptr)
        return;
    dropEntries(conn, [column_id](const DB_XmlCacheEntry& e) { return e.column_id == column_id; });
}

int db_get_indexed_tag_type(_DB_ConnectionRecord* conn, const WCHAR* tag_path, LONG index_id,
                            LONG* data_type) {
    if (data_type == nullptr)
        return 0;
    *data_type = 0;
    const DB_XmlCacheEntry* head = conn != nullptr ? conn->xml_cache : nullptr;
    if (head == nullptr || head->index_id != index_id || tag_path == nullptr)
        return 0;
    for (int32_t i = 0; i < head->tag_count; ++i)
        if (ZES_wstrcmp(head->tags[i].name, tag_path) == 0) {
            *data_type = head->tags[i].data_type;
            break;
        }
    return 0;
}
