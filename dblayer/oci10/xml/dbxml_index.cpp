// XML index definitions: the rows of zel_xml_indexes and
// zel_xml_index_tags, written through the package xml_util (dbxml.h).

#include <cstdlib>
#include <cstring>
#include <new>

#include "dbname.h"
#include "dbxml_int.h"
#include "zelalloc.h"

namespace {

using namespace dbxml;

// Keeps XML index definitions as one index row plus one row per tag, and reads them back into
// index records. Writes go through packageCall: create stores the index row first, because the tag
// rows carry its new id, and alter is a delete followed by a create. Reads go through IndexReader,
// which fetches an index row and then has fetchTags load its tags on a second statement. A loaded
// record owns a heap array of tags, which DB_xmlindex_free_tags releases.
const char* const kSelectIndex = "SELECT index_id, owner, index_name, index_type, description";

// The id is zeroed apart from the other fields, so a lookup that finds no row leaves a record with
// id 0.
void clearRecord(_ZE_XmlIndexInfo* index) {
    ZES_initialize_xmlindex(index);
    db_xmlindex_id(index) = 0;
}

// The record's tags from zel_xml_index_tags in the order of their ids.
int fetchTags(_DB_ConnectionRecord* conn, LONG index_id, _ZE_XmlIndexInfo* index) {
    // The old tags pointer is overwritten, not freed, so tags the record still owns must be
    // released or handed on before this call.
    index->num_tags = 0;
    index->tags = nullptr;
    WCHAR tags[DB_NAME_OUT_UNITS];
    db_make_xmlindextags_table_name(conn, tags);
    Stmt st(conn, 1, 6);
    int rc = st.prepare(sqlf("SELECT tag_id, tag_name, data_type, tag_alias, description, "
                             "is_excluded     FROM %U     WHERE index_id = :index_id ORDER BY "
                             "tag_id",
                             tags));
    if (rc != 0)
        return rc;
    // Bound by address with a length of 4, so the value has to sit in a 32-bit variable that lives
    // until the execute.
    int32_t id = index_id;
    int32_t tag_id = 0, type = 0, alias = 0, excluded = 0;
    WCHAR name[ZE_XMLTAG_NAME_UNITS] = {0};
    WCHAR description[ZE_XMLTAG_DESCRIPTION_UNITS + 1] = {0};
    int16_t ind[6] = {0};
    using oradrv::ext::INT;
    using oradrv::ext::STR;
    if (db_sda_bind_by_name(&st.sda, ":index_id", &id, 4, INT, nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 1, &tag_id, 4, INT, &ind[0], nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 2, name, sizeof name, STR, &ind[1], nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 3, &type, 4, INT, &ind[2], nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 4, &alias, 4, INT, &ind[3], nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 5, description, sizeof description, STR, &ind[4], nullptr,
                             nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 6, &excluded, 4, INT, &ind[5], nullptr, nullptr) != 0)
        return st.failed();
    // Number of records the array has room for; num_tags is how many are filled.
    LONG capacity = 0;
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    // 1405 (a NULL column), 24347 (a NULL in an aggregate) and 1406 (a truncated value) still
    // deliver a row, so the loop keeps it and goes on.
    while (rc == 0 || rc == 1405 || rc == 24347 || rc == 1406) {
        // At 0 of 0 the first tag allocates 100 records; the 101st tag finds 100 of 100 and grows
        // the array to 200.
        if (index->num_tags == capacity) {
            // The array grows by a hundred records.
            void* grown = ZES_realloc(index->tags, size_t(capacity + 100) * sizeof(XMLTAG_INFO));
            if (grown == nullptr) {
                // The result goes to a separate pointer, so after a failed realloc index->tags
                // still holds the old array and can be freed here.
                DB_xmlindex_free_tags(index);
                return DB_ERR_NO_MEMORY;
            }
            index->tags = static_cast<XMLTAG_INFO*>(grown);
            capacity += 100;
        }
        XMLTAG_INFO* t = &index->tags[index->num_tags++];
        ZES_initialize_xmltag(t);
        db_xmltag_id(t) = tag_id;
        // A NULL column is known only by its indicator of -1. The buffer may still hold the
        // previous row's text, so a NULL description after a row with "abc" would otherwise repeat
        // "abc".
        copyText(t->name, ZE_XMLTAG_NAME_UNITS, ind[1] == -1 ? u"" : name);
        t->data_type = type;
        t->alias = ind[3] == -1 ? 0 : alias;
        copyText(t->description, ZE_XMLTAG_DESCRIPTION_UNITS, ind[4] == -1 ? u"" : description);
        t->excluded = ind[5] == -1 ? 0 : excluded;
        rc = db_sda_fetch(&st.sda, 1);
    }
    // 1403, no more rows, is the one normal end, also for an index without tags. After any other
    // code the tags read so far are dropped, so a caller never gets a partial list.
    if (rc != 1403) {
        DB_xmlindex_free_tags(index);
        return st.failed();
    }
    return 0;
}

// One index row of a prepared select of kSelectIndex: -334 when none.
struct IndexReader {
    Stmt st;
    int32_t id = 0, type = 0;
    WCHAR owner[ZE_XMLINDEX_OWNER_UNITS + 1] = {0};
    WCHAR name[ZE_XMLINDEX_NAME_UNITS + 1] = {0};
    WCHAR description[ZE_XMLINDEX_DESCRIPTION_UNITS + 1] = {0};
    int16_t ind[5] = {0};
    // True until the first call of next, which executes the statement and fetches in one step;
    // later calls only fetch.
    bool first = true;
    explicit IndexReader(_DB_ConnectionRecord* conn) : st(conn, 2, 5) {}

    // The positions follow the column order of kSelectIndex, so a change to that list has to be
    // made here as well.
    int define() {
        using oradrv::ext::INT;
        using oradrv::ext::STR;
        if (db_sda_define_by_pos(&st.sda, 1, &id, 4, INT, &ind[0], nullptr, nullptr) != 0 ||
            db_sda_define_by_pos(&st.sda, 2, owner, sizeof owner, STR, &ind[1], nullptr, nullptr) !=
                0 ||
            db_sda_define_by_pos(&st.sda, 3, name, sizeof name, STR, &ind[2], nullptr, nullptr) !=
                0 ||
            db_sda_define_by_pos(&st.sda, 4, &type, 4, INT, &ind[3], nullptr, nullptr) != 0 ||
            db_sda_define_by_pos(&st.sda, 5, description, sizeof description, STR, &ind[4], nullptr,
                                 nullptr) != 0)
            return st.failed();
        return 0;
    }

    // Gives 0 with the record filled, -334 at the end of the rows, or the failure's code. The
    // record is cleared before the fetch, so nothing from an earlier row survives in it.
    int next(_DB_ConnectionRecord* conn, _ZE_XmlIndexInfo* index) {
        clearRecord(index);
        int rc = first ? db_sda_execute_and_fetch(&st.sda, 1) : db_sda_fetch(&st.sda, 1);
        first = false;
        if (rc == 1403)
            return DB_XML_INDEX_NOT_FOUND;
        // A NULL column is accepted and handled through the indicators below; 1406 counts as a
        // failure here, so a cut-off owner or name is never returned.
        if (rc != 0 && rc != 1405 && rc != 24347)
            return st.failed();
        db_xmlindex_id(index) = id;
        copyText(index->owner, ZE_XMLINDEX_OWNER_UNITS, ind[1] == -1 ? u"" : owner);
        copyText(index->name, ZE_XMLINDEX_NAME_UNITS, ind[2] == -1 ? u"" : name);
        index->index_type = type;
        copyText(index->description, ZE_XMLINDEX_DESCRIPTION_UNITS,
                 ind[4] == -1 ? u"" : description);
        // The tags are read with their own statement while this one stays open, so the caller can
        // go on to the next index row.
        return fetchTags(conn, id, index);
    }
};

int insertIndexRow(_DB_ConnectionRecord* conn, _ZE_XmlIndexInfo* index) {
    int32_t id = 0;
    int rc = nextval(conn, adminSchema(conn) + u".XML_INDEX_ID_GENERATOR", &id);
    if (rc != 0)
        return rc;
    // Stored in the record before the insert because insertTagPairs takes the index id from there;
    // the record keeps this id even when the insert fails.
    db_xmlindex_id(index) = id;
    // An owner that starts with a quote keeps its case; any other is stored in upper case, which
    // is how splitName forms the owner for later lookups.
    const std::u16string owner = index->owner[0] == u'"' ? W(index->owner) : upper(W(index->owner));
    // The bind count of 5 covers the values bound in the lambda, not :sql_code and :error_string,
    // through which the block reports an exception. A new field needs the block text, the count
    // and the lambda changed together.
    return packageCall(
        conn,
        "DECLARE xml_index %U.xml_util.xml_indexes_record_t; BEGIN /* VelZEL plsql */ "
        "xml_index.index_id    := :index_id; xml_index.index_name  := :index_name; "
        "xml_index.owner       := :owner; xml_index.index_type  := :index_type; "
        "xml_index.description := :description; %U.xml_util.xml_indexes_def_insert(xml_index); "
        "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
        5, "xml_util.xml_indexes_def_insert", [&](DbBinds& b) {
            b.i32(":index_id", id);
            b.text(":index_name", upper(W(index->name)).c_str());
            b.text(":owner", owner.c_str());
            b.i32(":index_type", index->index_type);
            b.text(":description", index->description, true);
        });
}

// Owner and name are bound exactly as given, so callers must already have them in their stored
// form.
int deleteByName(_DB_ConnectionRecord* conn, const std::u16string& owner,
                 const std::u16string& name) {
    return packageCall(
        conn,
        "DECLARE ownerVal %U.xml_util.xml_indexes_owner_t; indexNameVal "
        "%U.xml_util.xml_indexes_name_t; BEGIN /* VelZEL plsql */ ownerVal          := :owner; "
        "indexNameVal      := :index_name; %U.xml_util.xml_indexes_def_delete(ownerVal, "
        "indexNameVal); EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := "
        "SQLERRM; END;",
        2, "xml_util.xml_indexes_def_delete", [&](DbBinds& b) {
            b.text(":owner", owner.c_str());
            b.text(":index_name", name.c_str());
        });
}

} // namespace

namespace dbxml {

// Needs the index id already set in the record. It stops at the first failure and leaves the
// earlier tags' rows in place, so undoing them is up to the caller.
int insertTagPairs(_DB_ConnectionRecord* conn, _ZE_XmlIndexInfo* index) {
    for (LONG i = 0; i < index->num_tags; ++i) {
        XMLTAG_INFO* t = &index->tags[i];
        int32_t tag_id = 0;
        int rc = nextval(conn, adminSchema(conn) + u".XML_TAG_ID_GENERATOR", &tag_id);
        if (rc != 0)
            return rc;
        // Replaces whatever id the tag had, so a definition copied from another index gets tag ids
        // of its own.
        db_xmltag_id(t) = tag_id;
        rc = packageCall(
            conn,
            "DECLARE indexIdVal   %U.xml_util.xml_index_tags_index_id_t; index_tag   "
            "%U.xml_util.xml_index_tags_record_t; BEGIN /* VelZEL plsql */ indexIdVal              "
            ":= :index_id; index_tag.tag_id        := :tag_id; index_tag.tag_name      := "
            ":tag_name; index_tag.data_type     := :data_type; index_tag.tag_alias         := "
            ":alias; index_tag.description   := :description; index_tag.is_excluded   := "
            ":is_excluded; %U.xml_util.xml_index_tags_def_insert(indexIdVal, index_tag); "
            "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
            7, "xml_util.xml_tags_def_insert", [&](DbBinds& b) {
                b.i32(":index_id", db_xmlindex_id(index));
                b.i32(":tag_id", tag_id);
                b.text(":tag_name", t->name);
                b.i32(":data_type", t->data_type);
                b.i32(":alias", t->alias, true);
                b.text(":description", t->description, true);
                b.i32(":is_excluded", t->excluded);
            });
        if (rc != 0)
            return rc;
    }
    return 0;
}

} // namespace dbxml

// Gives 1 when two or more columns use the index, 0 when fewer do, and a negative code on failure,
// so callers must test for below 0 before testing for 1. The names are compared as passed, without
// folding case.
int db_xmlindex_multiply_used(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name) {
    WCHAR columns[DB_NAME_OUT_UNITS];
    WCHAR indexes[DB_NAME_OUT_UNITS];
    db_make_xmlcolumns_table_name(conn, columns);
    db_make_xmlindexes_table_name(conn, indexes);
    Stmt st(conn, 2, 1);
    int rc = st.prepare(sqlf("SELECT COUNT(*) FROM %U WHERE index_id = (SELECT index_id FROM %U  "
                             "  WHERE owner = :owner AND index_name = :index_name)",
                             columns, indexes));
    if (rc != 0)
        return rc;
    DbBinds b(st.sda);
    b.text(":owner", owner);
    b.text(":index_name", name);
    int32_t count = 0;
    int16_t ind = 0;
    // DbBinds keeps a bind failure in its rc, so one test after both binds is enough.
    if (b.rc != 0 ||
        db_sda_define_by_pos(&st.sda, 1, &count, 4, oradrv::ext::INT, &ind, nullptr, nullptr) != 0)
        return st.failed();
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    if (rc == 1403)
        return 0;
    if (rc != 0 && rc != 1405)
        return st.failed();
    // A count of 1 gives 0 and a count of 2 gives 1: a single column using the index does not
    // block its deletion or change.
    return ind != -1 && count >= 2 ? 1 : 0;
}

int db_xmlindex_duplicate(const _ZE_XmlIndexInfo* source, _ZE_XmlIndexInfo* target) {
    *target = *source;
    // The struct copy has just made both records point at the same array; clearing the pointer
    // keeps a later free of the target from releasing the source's tags.
    target->tags = nullptr;
    if (source->num_tags <= 0 || source->tags == nullptr) {
        target->num_tags = 0;
        return 0;
    }
    target->tags =
        static_cast<XMLTAG_INFO*>(ZES_malloc(size_t(source->num_tags) * sizeof(XMLTAG_INFO)));
    if (target->tags == nullptr) {
        // The count must go to 0 with the null pointer, or the target would claim tags it does not
        // have.
        target->num_tags = 0;
        return DB_ERR_NO_MEMORY;
    }
    std::memcpy(target->tags, source->tags, size_t(source->num_tags) * sizeof(XMLTAG_INFO));
    return 0;
}

// Frees the tags but not the record, and leaves it as an index with no tags, so a second call
// finds no old array to free again.
void DB_xmlindex_free_tags(_ZE_XmlIndexInfo* index) {
    if (index == nullptr)
        return;
    ZES_free(index->tags);
    index->tags = nullptr;
    index->num_tags = 0;
}

// Gives 0 or the first failure's code. On success the record holds the new index id, the new tag
// ids and the current user as owner.
int DB_xmlindex_create(_DB_ConnectionRecord* conn, _ZE_XmlIndexInfo* index) {
    if (conn == nullptr || index == nullptr)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        // The caller's owner is overwritten: an index is always created for the current user.
        copyText(index->owner, ZE_XMLINDEX_OWNER_UNITS, currentUser(conn));
        int rc = insertIndexRow(conn, index);
        if (rc != 0 || index->num_tags <= 0)
            return rc;
        rc = insertTagPairs(conn, index);
        if (rc != 0) {
            // The clean-up may record an error of its own. kept saves the tag failure first and
            // restores it on leaving the block, so the caller sees why the create failed; the
            // result of the delete is ignored.
            KeptError kept(conn);
            deleteByName(conn, upper(W(index->owner)), upper(W(index->name)));
        }
        return rc;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Accepts "owner.name" or a bare name, which means the current user's index. Only the owner may
// delete, and only while at most one column uses the index.
int DB_xmlindex_delete(_DB_ConnectionRecord* conn, const WCHAR* index_name) {
    if (conn == nullptr || index_name == nullptr)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        std::u16string owner, name;
        splitName(conn, index_name, &owner, &name);
        if (ZES_wstrcasecmp(owner.c_str(), conn->session_user) != 0)
            return DB_XML_INDEX_NOT_OWNER;
        int used = db_xmlindex_multiply_used(conn, owner.c_str(), name.c_str());
        // A failed count ends the call here, so nothing is deleted when the use of the index is
        // unknown.
        if (used < 0)
            return used;
        if (used == 1)
            return DB_XML_INDEX_IN_USE;
        return deleteByName(conn, owner, name);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// The record carries the complete new definition, not just the changes. Since it is stored by a
// create, the index and its tags come out with new ids, written into the record.
int DB_xmlindex_alter(_DB_ConnectionRecord* conn, _ZE_XmlIndexInfo* index) {
    if (conn == nullptr || index == nullptr)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        // An empty owner stands for the current user, so only an owner that is filled in and
        // differs is refused.
        if (index->owner[0] != 0 && ZES_wstrcasecmp(index->owner, conn->session_user) != 0)
            return DB_XML_INDEX_NOT_OWNER;
        const std::u16string owner = upper(currentUser(conn));
        const std::u16string name = upper(W(index->name));
        int used = db_xmlindex_multiply_used(conn, owner.c_str(), name.c_str());
        if (used < 0)
            return used;
        if (used == 1)
            return DB_XML_INDEX_IN_USE;
        // The old rows go first, so the new definition can be stored under the same owner and
        // name.
        int rc = deleteByName(conn, owner, name);
        if (rc != 0)
            return rc;
        return DB_xmlindex_create(conn, index);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// On success the record owns the tags it was given, and the caller releases them with
// DB_xmlindex_free_tags.
int DB_xmlindex_get_info(_DB_ConnectionRecord* conn, const WCHAR* index_name,
                         _ZE_XmlIndexInfo* index) {
    if (conn == nullptr || index_name == nullptr || index == nullptr)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        std::u16string owner, name;
        splitName(conn, index_name, &owner, &name);
        WCHAR indexes[DB_NAME_OUT_UNITS];
        db_make_xmlindexes_table_name(conn, indexes);
        IndexReader r(conn);
        // Only the table name is put into the text; owner and name are bound, so quotes in them
        // cannot change the statement.
        int rc = r.st.prepare(sqlf("%s FROM %U WHERE owner = :owner and index_name = :index_name",
                                   kSelectIndex, indexes));
        if (rc != 0)
            return rc;
        DbBinds b(r.st.sda);
        b.text(":owner", owner.c_str());
        b.text(":index_name", name.c_str());
        if (b.rc != 0)
            return r.st.failed();
        rc = r.define();
        return rc != 0 ? rc : r.next(conn, index);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Unlike the lookup by name, this does not clear the connection's error record first, so an
// earlier error stays there after a success.
int db_xmlindex_get_info_by_id(_DB_ConnectionRecord* conn, LONG index_id, _ZE_XmlIndexInfo* index) {
    if (conn == nullptr || index == nullptr)
        return ZE_INVALID_POINTER;
    try {
        WCHAR indexes[DB_NAME_OUT_UNITS];
        db_make_xmlindexes_table_name(conn, indexes);
        IndexReader r(conn);
        int rc = r.st.prepare(sqlf("%s FROM %U WHERE index_id = :index_id", kSelectIndex, indexes));
        if (rc != 0)
            return rc;
        DbBinds b(r.st.sda);
        b.i32(":index_id", index_id);
        if (b.rc != 0)
            return r.st.failed();
        rc = r.define();
        return rc != 0 ? rc : r.next(conn, index);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// The caller gets an array of records and must free each record's tags before the array itself.
// With no matching index the result is 0, a count of 0 and a null list.
int DB_xmlindex_get_list(_DB_ConnectionRecord* conn, LONG* count, _ZE_XmlIndexInfo** list) {
    if (conn == nullptr || count == nullptr || list == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *list = nullptr;
    try {
        db_clear_zel_error(conn);
        WCHAR indexes[DB_NAME_OUT_UNITS];
        db_make_xmlindexes_table_name(conn, indexes);
        IndexReader r(conn);
        // Only rows whose index_type is 1 are listed; others can still be read by name or id.
        int rc = r.st.prepare(sqlf("%s FROM %U WHERE index_type = %d", kSelectIndex, indexes, 1));
        if (rc == 0)
            rc = r.define();
        _ZE_XmlIndexInfo one;
        while (rc == 0) {
            rc = r.next(conn, &one);
            if (rc != 0)
                break;
            // The array grows by one record per row. The record is then copied flat, so its tags
            // array passes to the list and must not be freed through one as well.
            void* grown = ZES_realloc(*list, size_t(*count + 1) * sizeof(_ZE_XmlIndexInfo));
            if (grown == nullptr) {
                // This record is not in the list yet, so the clean-up loop below would miss its
                // tags.
                DB_xmlindex_free_tags(&one);
                rc = DB_ERR_NO_MEMORY;
                break;
            }
            *list = static_cast<_ZE_XmlIndexInfo*>(grown);
            (*list)[(*count)++] = one;
        }
        // -334 from next means the rows ran out, which is the normal end of the loop; any other
        // code discards the whole list.
        if (rc == DB_XML_INDEX_NOT_FOUND)
            return 0;
        // The tags are reachable only through the records, so they are freed before the array that
        // holds those records.
        for (LONG i = 0; i < *count; ++i)
            DB_xmlindex_free_tags(&(*list)[i]);
        ZES_free(*list);
        *list = nullptr;
        *count = 0;
        return rc;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}
