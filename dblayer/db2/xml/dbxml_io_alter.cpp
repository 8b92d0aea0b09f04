// A column's XML index replaced by another one tag by tag, and the repair of
// an alteration that was interrupted (zeldb_xml.h).
//
// The tags that stay as they are keep their index rows (their tag id in the
// new definition becomes 0, which the index-row writer passes over); the
// rows of dropped and retyped tags go, and new and retyped tags are
// registered under new ids, so that indexing the documents again adds rows
// only for them. The tag definitions change through the engine's
// procedures on the second connection; the index rows are deleted in the
// caller's transaction.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbxml_alter_lists.h"
#include "dbxml_io.h"
#include "dbxml_io_int.h"
#include "zelschema.h"
#include "zelwstr.h"

using namespace db2cli;
using namespace db2xml;

namespace {

// Tag ids sent to zel_xmlidxtag_del in one call.
constexpr size_t kDeleteBatch = 200;

bool sameText(void* conn, const WCHAR* a, const WCHAR* b) {
    return db_compare_names(static_cast<_DB_ConnectionRecord*>(conn), a != nullptr ? a : u"",
                            b != nullptr ? b : u"") == 0;
}

} // namespace

int S_update_indexed_tags(_DB_ConnectionRecord* conn, LONG count, const XMLTAG_INFO* tags,
                          LONG index_id) {
    for (LONG i = 0; i < count; ++i) {
        const XMLTAG_INFO& t = tags[i];
        int32_t index = index_id, alias = t.alias, excluded = t.excluded, id = 0;
        SQLLEN ind[6] = {0};
        const int rc = callProcedure(conn, "zel_xmlidxtag_upd", 6, [&](Stmt& st) {
            int r = st.bindInt(&index, &ind[0]);
            if (r == 0)
                r = st.bindText(t.name, 256, &ind[1]);
            if (r == 0)
                r = st.bindInt(&alias, &ind[2]);
            if (r == 0)
                r = st.bindText(t.description, 64, &ind[3], true);
            if (r == 0)
                r = st.bindInt(&excluded, &ind[4]);
            if (r == 0)
                r = st.outInt(&id, &ind[5]);
            return r;
        });
        if (rc != 0)
            return DB_CLI_ERR_DBMS;
    }
    return 0;
}

int S_delete_indexed_tags(_DB_ConnectionRecord* conn, LONG count, const XMLTAG_INFO* tags,
                          const _ZE_XmlColumnInfo* column, int truncate) {
    if (conn == nullptr || column == nullptr || (count > 0 && tags == nullptr))
        return -65;
    if (count <= 0)
        return 0;
    const std::u16string rows = idxTable(conn, column->xmlcolumn_id);
    std::vector<int32_t> ids;
    for (LONG i = 0; i < count; ++i)
        ids.push_back(db_xmltag_id(const_cast<XMLTAG_INFO*>(&tags[i])));
    int rc = 0;
    if (!truncate) {
        // The index rows of the tags, one marker per tag.
        Stmt st(conn);
        std::u16string sql = sqlf("DELETE FROM %U WHERE tag_id IN (", rows.c_str());
        for (size_t i = 0; i < ids.size(); ++i)
            sql += i + 1 < ids.size() ? u"?," : u"? )";
        std::vector<SQLLEN> inds(ids.size(), 0);
        rc = st.prepare(sql);
        for (size_t i = 0; i < ids.size() && rc == 0; ++i)
            rc = st.bindInt(&ids[i], &inds[i]);
        if (rc == 0)
            rc = st.execute();
        if (rc != 0 && rc != DB_CLI_NO_ROWS) {
            st.failed(rc);
            return DB_CLI_ERR_DBMS;
        }
    }
    // The tag definitions, in batches of decimal id lists.
    const int32_t index_id = column->index != nullptr ? column->index->unused : 0;
    for (size_t at = 0; at < ids.size(); at += kDeleteBatch) {
        std::u16string list;
        for (size_t i = at; i < ids.size() && i < at + kDeleteBatch; ++i)
            list +=
                sqlf(i + 1 < ids.size() && i + 1 < at + kDeleteBatch ? "%d," : "%d", int(ids[i]));
        int32_t index = index_id;
        SQLLEN ind[2] = {0};
        rc = callProcedure(conn, "zel_xmlidxtag_del", 2, [&](Stmt& st) {
            int r = st.bindInt(&index, &ind[0]);
            if (r == 0)
                r = st.bindText(list.c_str(), 2048, &ind[1]);
            return r;
        });
        if (rc != 0)
            return DB_CLI_ERR_DBMS;
    }
    if (!truncate)
        return 0;
    rc = ddl(conn, sqlf("DELETE FROM %U", rows.c_str()), 0);
    return rc == DB_CLI_NO_ROWS ? 0 : rc;
}

int DB_xml_alter_index(_DB_ConnectionRecord* conn, _ZE_XmlColumnInfo* column,
                       const _ZE_XmlIndexInfo* old_index, int redo, int* changed) {
    if (changed != nullptr)
        *changed = 0;
    if (conn == nullptr || column == nullptr || column->index == nullptr || old_index == nullptr ||
        changed == nullptr)
        return -65;
    DB_instance_clear_xerr(conn);
    try {
        _ZE_XmlIndexInfo* fresh = column->index;
        const std::u16string user = currentUser(conn);
        if (fresh->owner[0] != 0 && ZES_wstrcasecmp(fresh->owner, user.c_str()) != 0) {
            conn->xerr.zel_error = DB_XML_INDEX_NOT_OWNER;
            return DB_XML_INDEX_NOT_OWNER;
        }
        std::u16string owner, name;
        splitIndexName(conn, fresh->name, &owner, &name);
        int used = 0;
        int rc = S_is_index_multiply_used(conn, user.c_str(), name.c_str(), &used);
        if (rc != 0)
            return rc;
        if (used) {
            conn->xerr.zel_error = DB_XML_INDEX_IN_USE;
            return DB_XML_INDEX_IN_USE;
        }
        const LONG index_id = old_index->unused;
        db_xmlindex_id(fresh) = index_id;
        DB_XmlAlterLists lists;
        db_xml_alter_lists(old_index, fresh, redo, sameText, conn, &lists);
        const std::vector<XMLTAG_INFO>& updates = lists.updates;
        std::vector<XMLTAG_INFO>& deletes = lists.deletes;
        std::vector<XMLTAG_INFO>& inserts = lists.inserts;
        if (!updates.empty())
            rc = S_update_indexed_tags(conn, LONG(updates.size()), updates.data(), index_id);
        const bool truncate =
            inserts.empty() && !deletes.empty() && LONG(deletes.size()) == old_index->num_tags;
        if (rc == 0 && !deletes.empty())
            rc = S_delete_indexed_tags(conn, LONG(deletes.size()), deletes.data(), column,
                                       truncate ? 1 : 0);
        if (rc == 0 && !inserts.empty()) {
            rc = S_insert_tag_index_pairs(conn, LONG(inserts.size()), inserts.data(), index_id);
            for (size_t i = 0; rc == 0 && i < inserts.size(); ++i)
                db_xmltag_id(lists.sources[i]) = db_xmltag_id(&inserts[i]);
        }
        *changed = inserts.empty() && deletes.empty() ? 0 : 1;
        return rc;
    } catch (const std::bad_alloc&) {
        return -12;
    }
}

int DB_xml_redo_alter_index(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || column == nullptr)
        return -65;
    DB_instance_clear_xerr(conn);
    if (column->index == nullptr)
        return 0;
    _ZE_XmlIndexInfo stored;
    ZES_initialize_xmlindex(&stored);
    int rc = DB_xmlindex_get_info(conn, column->index->name, &stored);
    int32_t index_id = db_xmlindex_id(&stored);
    DB_xmlindex_free_tags(&stored);
    if (rc != 0)
        return rc;
    Stmt st(conn);
    SQLLEN ind = 0;
    rc = st.prepare(sqlf("DELETE FROM %U WHERE tag_id NOT IN ( SELECT tag_id FROM %U WHERE "
                         "index_id= ?)",
                         idxTable(conn, column->xmlcolumn_id).c_str(), tagsTable(conn).c_str()));
    if (rc == 0)
        rc = st.bindInt(&index_id, &ind);
    if (rc == 0)
        rc = st.execute();
    if (rc == 0 || rc == DB_CLI_NO_ROWS)
        return 0;
    // A column without an index table has nothing to repair.
    if (db_cli_current_error(&st.def, "42S02") || db_cli_current_error(&st.def, "42704"))
        return 0;
    return st.failed(rc);
}
