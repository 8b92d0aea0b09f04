// A column's index replaced by another one tag by tag, and the repair of an
// alteration that was interrupted. See dbxml.h.
//
// The tags that stay as they are keep their index rows (their tag id in the
// new definition becomes 0, which the index-row writer passes over); the
// rows of dropped and retyped tags go, and new and retyped tags are
// registered under new ids, so that indexing the documents again adds rows
// only for them.
#include <vector>

#include "dbxml_alter_lists.h"
#include "dbxml_int.h"
#include "zelerror.h"

using namespace dbxml;

namespace {

// An alias of 0 is none (NULL).
void bindTag(DbBinds& b, LONG index_id, const XMLTAG_INFO& t) {
    // The five names match the placeholders of the PL/SQL block in S_update_indexed_tags, so a
    // bind renamed here has to be renamed there too.
    b.i32(":index_id", index_id);
    b.text(":tag_name", t.name);
    b.i32(":alias", t.alias, true);
    b.text(":description", t.description, true);
    b.i32(":is_excluded", t.excluded);
}

// The comparison handed to db_xml_alter_lists, which takes its context as an untyped pointer; here
// that is the connection.
bool sameTag(void* conn, const WCHAR* a, const WCHAR* b) {
    return sameName(static_cast<_DB_ConnectionRecord*>(conn), a, b);
}

} // namespace

// One package call per tag, stopping at the first failure; rows updated before it are not undone
// here. The row is addressed by index id and tag name, as no tag id is bound.
int S_update_indexed_tags(_DB_ConnectionRecord* conn, LONG count, const XMLTAG_INFO* tags,
                          LONG index_id) {
    for (LONG i = 0; i < count; ++i) {
        const XMLTAG_INFO& t = tags[i];
        // The block traps every exception and hands it out through :sql_code and :error_string.
        // The 5 counts bindTag's binds without those two.
        const int rc = packageCall(
            conn,
            "DECLARE indexIdVal   %U.xml_util.xml_index_tags_index_id_t; index_tag   "
            "%U.xml_util.xml_index_tags_record_t; BEGIN /* VelZEL plsql */ indexIdVal              "
            ":= :index_id; index_tag.tag_name      := :tag_name; index_tag.tag_alias         := "
            ":alias; index_tag.description   := :description; index_tag.is_excluded   := "
            ":is_excluded; %U.xml_util.xml_index_tags_def_update(indexIdVal, index_tag); "
            "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
            5, "xml_util.xml_tags_def_update", [&](DbBinds& b) { bindTag(b, index_id, t); });
        if (rc != 0)
            return rc;
    }
    return 0;
}

int S_delete_indexed_tags(_DB_ConnectionRecord* conn, LONG count, const XMLTAG_INFO* tags,
                          const _ZE_XmlColumnInfo* column, int all_removed) {
    // Also keeps the list below from being empty: "IN ()" would not be valid SQL.
    if (count <= 0)
        return 0;
    const LONG index_id = column->index != nullptr ? db_xmlindex_id(column->index) : 0;
    const std::u16string rows = idxTable(column->xmlcolumn_id, u"");
    try {
        std::vector<int32_t> ids;
        for (LONG i = 0; i < count; ++i)
            ids.push_back(db_xmltag_id(const_cast<XMLTAG_INFO*>(&tags[i])));
        // With all_removed the per-tag delete is skipped, since the TRUNCATE at the end empties
        // the table at once.
        if (!all_removed) {
            // The index rows of those tags in one statement (the ids are
            // integers, written as numbers).
            std::u16string list;
            // The comma goes before every id but the first: ids 4 and 7 give "4,7".
            for (int32_t id : ids)
                list += (list.empty() ? u"" : u",") + sqlf("%d", static_cast<int>(id));
            const int rc =
                run(conn, sqlf("DELETE FROM %U WHERE tag_id IN (%U)", rows.c_str(), list.c_str()));
            if (rc != 0)
                return dbmsFailure(conn, rc);
        }
        // The (index, tag) rows, through the package.
        for (LONG i = 0; i < count; ++i) {
            const int32_t tag_id = ids[size_t(i)];
            const int rc = packageCall(
                conn,
                "DECLARE indexIdVal   %U.xml_util.xml_index_tags_index_id_t; BEGIN /* VelZEL "
                "plsql */ %U.xml_util.xml_index_tags_def_delete(:index_id, :tag_id); EXCEPTION "
                "WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
                2, "xml_util.xml_tags_def_delete", [&](DbBinds& b) {
                    b.i32(":index_id", index_id);
                    b.i32(":tag_id", tag_id);
                });
            if (rc != 0)
                return rc;
        }
        if (!all_removed)
            return 0;
        // Oracle commits the open transaction on TRUNCATE, and the rows cannot be rolled back. It
        // therefore runs last, once every (index, tag) row has been deleted without error.
        const int rc = run(conn, sqlf("TRUNCATE TABLE %U", rows.c_str()));
        return rc == 0 ? 0 : dbmsFailure(conn, rc);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Sorts the tags of both definitions into updates, deletes and inserts, then applies them in that
// order, each step only when the one before succeeded. *changed becomes 1 only for added or
// removed tags, not for a new alias or description, and it is set before the database work, so it
// can be 1 beside a failure code.
int DB_xml_alter_index(_DB_ConnectionRecord* conn, _ZE_XmlColumnInfo* column,
                       const _ZE_XmlIndexInfo* old_index, int redo, int* changed) {
    if (changed != nullptr)
        *changed = 0;
    if (conn == nullptr || column == nullptr || column->index == nullptr || old_index == nullptr ||
        changed == nullptr)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        _ZE_XmlIndexInfo* fresh = column->index;
        // An empty owner stands for the connected user; any other has to match the session user,
        // compared without case.
        if (fresh->owner[0] != 0 && ZES_wstrcasecmp(fresh->owner, conn->session_user) != 0)
            return DB_XML_INDEX_NOT_OWNER;
        const std::u16string owner = upper(currentUser(conn));
        const std::u16string name = upper(W(fresh->name));
        // The tag rows belong to the index, not to the column, so an index that two or more
        // columns use (result 1) is refused: the change would reach the other columns too.
        const int used = db_xmlindex_multiply_used(conn, owner.c_str(), name.c_str());
        if (used < 0)
            return used;
        if (used == 1)
            return DB_XML_INDEX_IN_USE;
        // The new definition takes over the old index's id, so the (index, tag) rows of unchanged
        // tags still belong to it.
        const LONG index_id = db_xmlindex_id(old_index);
        db_xmlindex_id(fresh) = index_id;
        DB_XmlAlterLists lists;
        db_xml_alter_lists(old_index, fresh, redo, sameTag, conn, &lists);
        const std::vector<XMLTAG_INFO>& updates = lists.updates;
        std::vector<XMLTAG_INFO>& deletes = lists.deletes;
        std::vector<XMLTAG_INFO>& inserts = lists.inserts;
        *changed = inserts.empty() && deletes.empty() ? 0 : 1;
        int rc = updates.empty()
                     ? 0
                     : S_update_indexed_tags(conn, LONG(updates.size()), updates.data(), index_id);
        // True only when nothing remains: 3 old tags with 3 deletes and no insert empty the table,
        // while 3 deletes with 1 insert (a retyped tag, say) delete by tag id.
        const bool all_removed =
            inserts.empty() && LONG(deletes.size()) == old_index->num_tags && !deletes.empty();
        if (rc == 0 && !deletes.empty())
            rc = S_delete_indexed_tags(conn, LONG(deletes.size()), deletes.data(), column,
                                       all_removed ? 1 : 0);
        if (rc == 0 && !inserts.empty()) {
            // A shallow copy whose tag array is the inserts list, so only new and retyped tags are
            // registered; fresh keeps its own array.
            _ZE_XmlIndexInfo added = *fresh;
            added.num_tags = LONG(inserts.size());
            added.tags = inserts.data();
            rc = insertTagPairs(conn, &added);
            // sources runs parallel to inserts: each id given to a copy is written back to the tag
            // it was made from.
            for (size_t i = 0; rc == 0 && i < inserts.size(); ++i)
                db_xmltag_id(lists.sources[i]) = db_xmltag_id(&inserts[i]);
        }
        return rc;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Deletes the index rows whose tag id the stored definition no longer lists: with stored tags 4
// and 9, rows of tag 7 go. Nothing is done for a column without an index.
int DB_xml_redo_alter_index(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        if (column->index == nullptr)
            return 0;
        _ZE_XmlIndexInfo stored{};
        ZES_initialize_xmlindex(&stored);
        // Only the stored index id is needed, so the tags are freed at once, before the result is
        // checked.
        int rc = DB_xmlindex_get_info(conn, column->index->name, &stored);
        const LONG index_id = db_xmlindex_id(&stored);
        DB_xmlindex_free_tags(&stored);
        if (rc != 0)
            return rc;
        WCHAR tags[DB_NAME_OUT_UNITS];
        db_make_xmlindextags_table_name(conn, tags);
        Stmt st(conn, 1, 0);
        rc = st.prepare(sqlf("DELETE FROM %U WHERE tag_id NOT IN ( SELECT tag_id FROM %U WHERE "
                             "index_id=:indexid)",
                             idxTable(column->xmlcolumn_id, u"").c_str(), tags));
        // ORA-00942 means that a table does not exist; there is then nothing to repair, which
        // counts as success. The execute below treats it the same way.
        if (rc != 0)
            return conn->xerr.ext_error == 942 ? 0 : rc;
        DbBinds b(st.sda);
        b.i32(":indexid", index_id);
        if (b.rc != 0 || db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT) != 0) {
            if (db_sda_oci_error(&st.sda).code == 942)
                return 0;
            return st.failed();
        }
        // The repair commits its own work, including whatever the caller had open on this
        // connection.
        return db_transaction_commit(conn) == 0 ? 0 : DB_ERR_DBMS;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}
