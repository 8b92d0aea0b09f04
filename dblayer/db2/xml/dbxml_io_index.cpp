// XML indexes and tags of the DB2 layer (dbxml_io.h): the definitions in
// ZEL_XML_INDEXES and ZEL_XML_INDEX_TAGS read, listed, written and deleted,
// and a column's index table made and dropped.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbcatalog_cache.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbinstance.h"
#include "dbname.h"
#include "dbtable_io.h"
#include "dbxml_io.h"
#include "dbxml_io_int.h"
#include "dbxpath_tag.h"
#include "xmldoc_parse.h"
#include "zelalloc.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelwstr.h"

using namespace db2cli;
using namespace db2xml;

namespace {

// Reads, lists, writes and deletes XML index definitions with their tags, and makes or drops the
// side table that holds a column's indexed values. Look-ups share one path: a condition goes
// through readIndexes, which fetches the records and then loads the tags of each into an allocated
// array that the caller must free. Changes go through stored procedures, after ownership and
// shared-use checks where an existing definition is removed. Altering is a delete followed by a
// create, so the checks must come before both. Failures are returned as codes, with details left
// in the connection's xerr.
const char kIndexSelect[] = "SELECT index_id, owner, index_name,        index_type, description";

} // namespace

// Trims outer spaces, splits at the last dot and folds each unquoted part to upper case, so
// bob.orders gives BOB and ORDERS, while "Bob".ix gives Bob and IX. Without a dot the owner is the
// current user. A null name is treated as an empty one.
void db2xml::splitIndexName(_DB_ConnectionRecord* conn, const WCHAR* qualified,
                            std::u16string* owner, std::u16string* name) {
    std::u16string s(qualified != nullptr ? qualified : u"");
    while (!s.empty() && s.front() == u' ')
        s.erase(0, 1);
    while (!s.empty() && s.back() == u' ')
        s.pop_back();
    const size_t dot = s.rfind(u'.');
    *owner = dot == std::u16string::npos ? currentUser(conn) : s.substr(0, dot);
    *name = dot == std::u16string::npos ? s : s.substr(dot + 1);
    for (std::u16string* part : {owner, name}) {
        if (!part->empty() && part->front() == u'"') {
            if (part->size() >= 2 && part->back() == u'"')
                *part = part->substr(1, part->size() - 2);
            // A quoted part loses its quotes but keeps its case. A part with only the opening
            // quote is left exactly as it came.
            continue;
        }
        // Only the letters a to z are folded, by the fixed distance of 32 between the cases;
        // accented letters stay as they are.
        for (char16_t& c : *part)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - 32);
    }
}

namespace db2xml {

// Replaces the contents of out with the tags of one index in tag_id order. On failure out may
// already hold some rows, so callers must look at the return code first.
int indexTags(_DB_ConnectionRecord* conn, int32_t index_id, std::vector<XMLTAG_INFO>* out) {
    out->clear();
    Stmt st(conn);
    // These variables are the statement's buffers: the marker reads id, and each fetch overwrites
    // the others. They must stay in scope until the last fetch.
    int32_t id = index_id, tag_id = 0, type = 0, alias = 0, excluded = 0;
    WCHAR name[ZE_XMLTAG_NAME_UNITS], description[ZE_XMLTAG_DESCRIPTION_UNITS];
    SQLLEN ind[7] = {0};
    int rc = st.prepare(sqlf("SELECT tag_id, tag_name, data_type, tag_alias, description, "
                             "is_excluded     FROM %U      WHERE index_id = ? ORDER BY tag_id",
                             tagsTable(conn).c_str()));
    if (rc == 0)
        rc = st.bindInt(&id, &ind[0]);
    if (rc == 0)
        rc = st.defineInt(&tag_id, &ind[1]);
    if (rc == 0)
        rc = st.defineText(name, ZE_XMLTAG_NAME_UNITS, &ind[2]);
    if (rc == 0)
        rc = st.defineInt(&type, &ind[3]);
    if (rc == 0)
        rc = st.defineInt(&alias, &ind[4]);
    if (rc == 0)
        rc = st.defineText(description, ZE_XMLTAG_DESCRIPTION_UNITS, &ind[5]);
    if (rc == 0)
        rc = st.defineInt(&excluded, &ind[6]);
    if (rc == 0)
        rc = st.execute();
    // Each row is copied into a fresh record before the next fetch reuses the buffers.
    while (rc == 0 && (rc = st.fetch()) == 0) {
        XMLTAG_INFO t;
        ZES_initialize_xmltag(&t);
        // For a NULL column the buffer is not to be relied on and may hold an earlier row's text,
        // so the indicator decides.
        ZES_wstrncpy(t.name, ind[2] == SQL_NULL_DATA ? u"" : name, ZE_XMLTAG_NAME_UNITS - 1);
        t.data_type = type;
        t.alias = ind[4] == SQL_NULL_DATA ? 0 : alias;
        ZES_wstrncpy(t.description, ind[5] == SQL_NULL_DATA ? u"" : description,
                     ZE_XMLTAG_DESCRIPTION_UNITS - 1);
        t.excluded = ind[6] == SQL_NULL_DATA ? 0 : excluded;
        db_xmltag_id(&t) = tag_id;
        out->push_back(t);
    }
    return rc == DB_CLI_END_OF_ROWS ? 0 : st.failed(rc);
}

} // namespace db2xml

namespace {

// The definition and its tag rows removed (zel_xmlidx_del).
int deleteIndexRow(_DB_ConnectionRecord* conn, const std::u16string& owner,
                   const std::u16string& name) {
    SQLLEN ind[2] = {0};
    // The markers are bound in the procedure's parameter order, owner before name. Both expect
    // names already split and folded by splitIndexName.
    return callProcedure(conn, "zel_xmlidx_del", 2, [&](Stmt& st) {
        int r = st.bindText(owner.c_str(), 32, &ind[0]);
        if (r == 0)
            r = st.bindText(name.c_str(), 32, &ind[1]);
        return r;
    });
}

// The tags of an index into index->tags (a new array).
int readTags(_DB_ConnectionRecord* conn, _ZE_XmlIndexInfo* index) {
    // Cleared before anything can fail, so that a record whose tags could not be read can still be
    // handed to the free function.
    index->tags = nullptr;
    index->num_tags = 0;
    std::vector<XMLTAG_INFO> tags;
    const int rc = indexTags(conn, db_xmlindex_id(index), &tags);
    if (rc != 0)
        return rc;
    if (!tags.empty()) {
        index->tags = static_cast<XMLTAG_INFO*>(ZES_malloc(tags.size() * sizeof(XMLTAG_INFO)));
        if (index->tags == nullptr)
            return -12;
        // A flat copy is enough to move the tags into the array that the record now owns. With no
        // tags the pointer stays null and the count 0.
        std::memcpy(index->tags, tags.data(), tags.size() * sizeof(XMLTAG_INFO));
        index->num_tags = static_cast<LONG>(tags.size());
    }
    return 0;
}

// The index records the condition selects (markers bound by bind), each
// with its tags.
template <typename Bind>
int readIndexes(_DB_ConnectionRecord* conn, const std::u16string& condition, Bind bind,
                std::vector<_ZE_XmlIndexInfo>* out) {
    {
        // The statement lives in its own block, so it is destroyed before readTags prepares
        // statements of its own on the same connection.
        Stmt st(conn);
        int32_t id = 0, type = 0;
        WCHAR owner[ZE_XMLINDEX_OWNER_UNITS], name[ZE_XMLINDEX_NAME_UNITS],
            description[ZE_XMLINDEX_DESCRIPTION_UNITS];
        SQLLEN ind[5] = {0};
        // The condition becomes part of the SQL text, so callers pass fixed text with ? markers
        // and supply names and ids through bind.
        int rc = st.prepare(sqlf("%s FROM %U WHERE %U", kIndexSelect, indexesTable(conn).c_str(),
                                 condition.c_str()));
        if (rc == 0)
            rc = bind(st);
        if (rc == 0)
            rc = st.defineInt(&id, &ind[0]);
        if (rc == 0)
            rc = st.defineText(owner, ZE_XMLINDEX_OWNER_UNITS, &ind[1]);
        if (rc == 0)
            rc = st.defineText(name, ZE_XMLINDEX_NAME_UNITS, &ind[2]);
        if (rc == 0)
            rc = st.defineInt(&type, &ind[3]);
        if (rc == 0)
            rc = st.defineText(description, ZE_XMLINDEX_DESCRIPTION_UNITS, &ind[4]);
        if (rc == 0)
            rc = st.execute();
        while (rc == 0 && (rc = st.fetch()) == 0) {
            _ZE_XmlIndexInfo x;
            ZES_initialize_xmlindex(&x);
            db_xmlindex_id(&x) = id;
            x.index_type = type;
            ZES_wstrncpy(x.owner, owner, ZE_XMLINDEX_OWNER_UNITS - 1);
            ZES_wstrncpy(x.name, name, ZE_XMLINDEX_NAME_UNITS - 1);
            ZES_wstrncpy(x.description, ind[4] == SQL_NULL_DATA ? u"" : description,
                         ZE_XMLINDEX_DESCRIPTION_UNITS - 1);
            // No tags are owned yet. The null pointer lets the clean-up below run over every
            // record, including those whose tags were never reached.
            x.num_tags = 0;
            x.tags = nullptr;
            out->push_back(x);
        }
        // On this path the records hold no tag arrays, so nothing has to be freed.
        if (rc != DB_CLI_END_OF_ROWS)
            return st.failed(rc);
    }
    for (_ZE_XmlIndexInfo& x : *out) {
        const int rc = readTags(conn, &x);
        if (rc != 0) {
            // All or nothing: one failed tag read releases the arrays already loaded for the other
            // records and empties the list.
            for (_ZE_XmlIndexInfo& y : *out)
                DB_xmlindex_free_tags(&y);
            out->clear();
            return rc;
        }
    }
    return 0;
}

// Fetches a single record by texts or by id, not both: the id uses the first indicator, which the
// first text would also use. At most two texts fit the indicator array.
int readOne(_DB_ConnectionRecord* conn, const std::u16string& condition,
            const std::vector<std::u16string>& texts, int32_t* id, _ZE_XmlIndexInfo* index) {
    std::vector<_ZE_XmlIndexInfo> found;
    SQLLEN ind[2] = {0};
    int rc = readIndexes(
        conn, condition,
        [&](Stmt& st) {
            int r = 0;
            for (size_t i = 0; i < texts.size() && r == 0; ++i)
                r = st.bindText(texts[i].c_str(), 32, &ind[i]);
            if (r == 0 && id != nullptr)
                r = st.bindInt(id, &ind[0]);
            return r;
        },
        &found);
    if (rc != 0)
        return rc;
    // No match is an error here, recorded on the connection as well as returned, unlike in
    // readIndexes, where an empty result is a success.
    if (found.empty()) {
        conn->xerr.zel_error = DB_XML_INDEX_NOT_FOUND;
        return DB_XML_INDEX_NOT_FOUND;
    }
    *index = found.front();
    // The caller's record has taken over the tag array of the first match by plain copy, so only
    // the arrays of the further matches are freed.
    for (size_t i = 1; i < found.size(); ++i)
        DB_xmlindex_free_tags(&found[i]);
    return 0;
}

} // namespace

void DB_xmlindex_free_tags(_ZE_XmlIndexInfo* index) {
    ZES_xmlindex_free_tags(index);
}

// Releases a list from DB_xmlindex_get_list. The tag arrays go first, because the pointers to them
// are in the block freed last.
void DB_xmlindex_free_list(LONG count, _ZE_XmlIndexInfo* list) {
    for (LONG i = 0; list != nullptr && i < count; ++i)
        DB_xmlindex_free_tags(&list[i]);
    ZES_free(list);
}

// Looks up an index by its optionally qualified name. On success the caller owns index->tags and
// releases it with DB_xmlindex_free_tags.
int DB_xmlindex_get_info(_DB_ConnectionRecord* conn, const WCHAR* index_name,
                         _ZE_XmlIndexInfo* index) {
    if (conn == nullptr || index_name == nullptr || index == nullptr)
        return -65;
    DB_instance_clear_xerr(conn);
    std::u16string owner, name;
    splitIndexName(conn, index_name, &owner, &name);
    return readOne(conn, u"owner = ? and index_name = ?", {owner, name}, nullptr, index);
}

// Does not clear the connection's error first, unlike the look-up by name. The tags are owned by
// the caller in the same way.
int db_xmlindex_get_info_by_id(_DB_ConnectionRecord* conn, LONG index_id, _ZE_XmlIndexInfo* index) {
    if (conn == nullptr || index == nullptr)
        return -65;
    int32_t id = index_id;
    return readOne(conn, u"index_id = ?", {}, &id, index);
}

// Lists the definitions of index_type 1 for all owners. Having none is a success with a count of 0
// and a null list.
int DB_xmlindex_get_list(_DB_ConnectionRecord* conn, LONG* count, _ZE_XmlIndexInfo** list) {
    if (conn == nullptr || count == nullptr || list == nullptr)
        return -65;
    DB_instance_clear_xerr(conn);
    *count = 0;
    *list = nullptr;
    std::vector<_ZE_XmlIndexInfo> found;
    int rc = readIndexes(
        conn, sqlf("index_type = %d", 1), [](Stmt&) { return 0; }, &found);
    if (rc != 0 || found.empty())
        return rc;
    auto* out = static_cast<_ZE_XmlIndexInfo*>(ZES_malloc(found.size() * sizeof(_ZE_XmlIndexInfo)));
    if (out == nullptr) {
        for (_ZE_XmlIndexInfo& x : found)
            DB_xmlindex_free_tags(&x);
        return -12;
    }
    // The copy carries the tag pointers along, and ownership moves to the caller's array; the
    // local vector does not free them when it goes.
    std::memcpy(out, found.data(), found.size() * sizeof(_ZE_XmlIndexInfo));
    *list = out;
    *count = static_cast<LONG>(found.size());
    return 0;
}

// Sets flag to 1 when at least two columns use the index: a count of 1 gives 0, a count of 2 gives
// 1. For an unknown index the inner select yields NULL, which matches no column, so the count is
// 0.
int S_is_index_multiply_used(_DB_ConnectionRecord* conn, const WCHAR* owner,
                             const WCHAR* index_name, int* flag) {
    *flag = 0;
    Stmt st(conn);
    int32_t n = 0;
    SQLLEN ind[3] = {0};
    int rc = st.prepare(sqlf("SELECT COUNT(*) FROM %U WHERE index_id = (SELECT index_id FROM %U "
                             "WHERE owner = ? AND index_name = ?)",
                             columnsTable(conn).c_str(), indexesTable(conn).c_str()));
    if (rc == 0)
        rc = st.bindText(owner, 32, &ind[0]);
    if (rc == 0)
        rc = st.bindText(index_name, 32, &ind[1]);
    if (rc == 0)
        rc = st.defineInt(&n, &ind[2]);
    if (rc == 0)
        rc = st.execute();
    // COUNT(*) always yields one row, so a single fetch is enough and any nonzero code is a real
    // failure.
    if (rc == 0)
        rc = st.fetch();
    if (rc != 0)
        return st.failed(rc);
    *flag = n > 1 ? 1 : 0;
    return 0;
}

namespace {

// -336 (recorded) while more than one column uses the index, or the
// look-up's failure; else 0.
int refuseSharedIndex(_DB_ConnectionRecord* conn, const std::u16string& owner,
                      const std::u16string& name) {
    int used = 0;
    const int rc = S_is_index_multiply_used(conn, owner.c_str(), name.c_str(), &used);
    if (rc != 0)
        return rc;
    if (used) {
        conn->xerr.zel_error = DB_XML_INDEX_IN_USE;
        return DB_XML_INDEX_IN_USE;
    }
    return 0;
}

} // namespace

int DB_xmlindex_delete(_DB_ConnectionRecord* conn, const WCHAR* index_name) {
    if (conn == nullptr || index_name == nullptr)
        return -65;
    DB_instance_clear_xerr(conn);
    std::u16string owner, name;
    splitIndexName(conn, index_name, &owner, &name);
    // The owner may delete the index, and so may a ZEL administrator. The administrator look-up is
    // made only when the names differ.
    if (ZES_wstrcasecmp(owner.c_str(), conn->current_user) != 0 &&
        !DB_instance_user_is_zel_admin(conn, conn->current_user)) {
        conn->xerr.zel_error = DB_XML_INDEX_NOT_OWNER;
        return DB_XML_INDEX_NOT_OWNER;
    }
    // Checked after ownership and before the delete, so a shared index keeps both its definition
    // and its tags.
    const int rc = refuseSharedIndex(conn, owner, name);
    return rc != 0 ? rc : deleteIndexRow(conn, owner, name);
}

// Writes the definition first, because the tag rows need its id. The caller's record changes along
// the way: the owner becomes the current user, and the new ids are stored in the record and its
// tags.
int DB_xmlindex_create(_DB_ConnectionRecord* conn, _ZE_XmlIndexInfo* index) {
    if (conn == nullptr || index == nullptr)
        return -65;
    DB_instance_clear_xerr(conn);
    const std::u16string user = currentUser(conn);
    ZES_wstrncpy(index->owner, user.c_str(), ZE_XMLINDEX_OWNER_UNITS - 1);
    index->owner[ZE_XMLINDEX_OWNER_UNITS - 1] = 0;
    LONG id = 0;
    int rc = S_insert_index_rec(conn, index, &id);
    if (rc != 0)
        return rc;
    db_xmlindex_id(index) = id;
    // An index without tags is valid and is complete at this point.
    if (index->num_tags <= 0 || index->tags == nullptr)
        return 0;
    rc = S_insert_tag_index_pairs(conn, index->num_tags, index->tags, id);
    if (rc != 0) {
        // The definition goes again; the tags' failure is the one reported.
        const ZE_ERRORW kept = conn->xerr;
        std::u16string owner, name;
        splitIndexName(conn, index->name, &owner, &name);
        deleteIndexRow(conn, owner, name);
        // The delete works on the same connection and could replace the error details, so the
        // saved copy is put back after it.
        conn->xerr = kept;
    }
    return rc;
}

// The definition written again with the record's tags: only by its owner,
// and only while at most one column uses it.
int DB_xmlindex_alter(_DB_ConnectionRecord* conn, _ZE_XmlIndexInfo* index) {
    if (conn == nullptr || index == nullptr)
        return -65;
    DB_instance_clear_xerr(conn);
    // An empty owner in the record passes; the owner used below comes from the name, or is the
    // current user if the name is unqualified.
    if (index->owner[0] != 0 && ZES_wstrcasecmp(index->owner, conn->current_user) != 0) {
        conn->xerr.zel_error = DB_XML_INDEX_NOT_OWNER;
        return DB_XML_INDEX_NOT_OWNER;
    }
    std::u16string owner, name;
    splitIndexName(conn, index->name, &owner, &name);
    // The shared-use check has to come first, since the old definition is gone once the delete
    // succeeds. The delete precedes the create because both use the same name. The record's id is
    // then the one the insert returns.
    int rc = refuseSharedIndex(conn, owner, name);
    if (rc == 0)
        rc = deleteIndexRow(conn, owner, name);
    return rc != 0 ? rc : DB_xmlindex_create(conn, index);
}

// A tag path of an index: 0, or -345 with the check's code as the DBMS code
// and the path up to the failing character as the message.
int DB_xpath_validate_tag(_DB_ConnectionRecord* conn, const WCHAR* path) {
    if (conn == nullptr || path == nullptr)
        return -65;
    const std::u16string p(path);
    size_t at = 0;
    const int rc = zel_xpath_validate_path(p, &at);
    if (rc == 0)
        return 0;
    // The whole record is zeroed, so no text from an earlier error is left beside the new codes.
    std::memset(&conn->xerr, 0, sizeof conn->xerr);
    conn->xerr.zel_error = DB_XML_XPATH_SYNTAX;
    conn->xerr.ext_error = rc;
    // With the failure at position 4 this keeps 5 characters, the failing one last.
    std::u16string context = p.substr(0, at + 1);
    const size_t units = sizeof conn->xerr.err_msg1 / sizeof(WCHAR);
    // A long path is shortened from the front, so the failing character stays at the end: a
    // failure at 300 gives 301 characters, of which the first 46 are dropped.
    if (context.size() > 255)
        context = context.substr(context.size() - 255);
    ZES_wstrncpy(conn->xerr.err_msg1, context.c_str(), static_cast<int>(units - 1));
    conn->xerr.err_msg1[units - 1] = 0;
    return DB_XML_XPATH_SYNTAX;
}

int DB_xml_copy_xmlindexinfo_from_tags(_ZE_XmlIndexInfo* index, int case_sensitive,
                                       const DB_XmlTagValues* values) {
    return zel_xml_index_add_value_tags(index, case_sensitive, values);
}

// Inserts one definition through the procedure and gives back its id. An empty owner is replaced
// by the current user.
int S_insert_index_rec(_DB_ConnectionRecord* conn, const _ZE_XmlIndexInfo* index, LONG* index_id) {
    if (conn == nullptr || index == nullptr)
        return -65;
    std::u16string owner(index->owner), name(index->name);
    if (owner.empty())
        owner = currentUser(conn);
    // Names are kept as the catalogue folds them: upper case unless quoted.
    for (std::u16string* part : {&owner, &name})
        if (!part->empty() && part->front() != u'"')
            for (char16_t& c : *part)
                if (c >= u'a' && c <= u'z')
                    c = static_cast<char16_t>(c - 32);
    // Markers are bound by address and index is const, so the type is bound through a local copy.
    // The id is an output marker, filled when the procedure runs.
    int32_t type = index->index_type, id = 0, msg_code = 0;
    SQLLEN ind[5] = {0};
    const int rc = callProcedure(
        conn, "zel_xmlidx_ins", 5,
        [&](Stmt& st) {
            int r = st.bindText(owner.c_str(), 32, &ind[0]);
            if (r == 0)
                r = st.bindText(name.c_str(), 32, &ind[1]);
            if (r == 0)
                r = st.bindInt(&type, &ind[2]);
            if (r == 0)
                r = st.bindText(index->description, 64, &ind[3], true);
            if (r == 0)
                r = st.outInt(&id, &ind[4]);
            return r;
        },
        &msg_code);
    // The message code travels separately from rc, and DB_XML_INDEX_EXISTS is passed along as the
    // code for a name already taken.
    return addedRow(conn, rc, msg_code, DB_XML_INDEX_EXISTS, id, index_id);
}

// Inserts the tags one call at a time and stores each new id in the caller's tag. It stops at the
// first failure without removing the rows before it; DB_xmlindex_create does that by deleting the
// definition. A count of 0 succeeds even with a null array.
int S_insert_tag_index_pairs(_DB_ConnectionRecord* conn, LONG count, XMLTAG_INFO* tags,
                             LONG index_id) {
    if (conn == nullptr || (count > 0 && tags == nullptr))
        return -65;
    for (LONG i = 0; i < count; ++i) {
        XMLTAG_INFO& t = tags[i];
        int32_t index = index_id, type = t.data_type, alias = t.alias, excluded = t.excluded,
                id = 0;
        SQLLEN ind[7] = {0};
        const int rc = callProcedure(conn, "zel_xmlidxtag_ins", 7, [&](Stmt& st) {
            int r = st.bindInt(&index, &ind[0]);
            if (r == 0)
                r = st.bindText(t.name, 256, &ind[1]);
            if (r == 0)
                r = st.bindInt(&type, &ind[2]);
            if (r == 0)
                r = st.bindInt(&alias, &ind[3]);
            if (r == 0)
                r = st.bindText(t.description, 64, &ind[4], true);
            if (r == 0)
                r = st.bindInt(&excluded, &ind[5]);
            if (r == 0)
                r = st.outInt(&id, &ind[6]);
            return r;
        });
        // Whatever the procedure call returned, the caller sees this one code.
        if (rc != 0)
            return DB_CLI_ERR_DBMS;
        db_xmltag_id(&t) = id;
    }
    return 0;
}

namespace db2xml {

// Builds the full-text index first, then four ordinary ones, stopping at the first failure.
// Nothing is undone here; the caller drops the table. For id 7 the text index is ZEL.xmlix7_txt on
// the current user's ZEL_XML_IDX7.
int createIndexTableIndexes(_DB_ConnectionRecord* conn, int32_t id,
                            const DB_LayerStorageConfig* config) {
    const std::u16string idx = idxTable(conn, id);
    int rc = run_text_index_command(
        conn, (sqlf("db2text CREATE INDEX %s.xmlix%d_txt FOR TEXT ON %U.%U(\"TEXT_TAG\") ", "ZEL",
                    id, conn->current_user, sqlf("ZEL_XML_IDX%d", id).c_str()) +
               fullTextClauses(config))
                  .c_str());
    // Each statement is paired with the number of the storage setting appended to it. A new entry
    // also needs the loop's count of 4 raised.
    static const struct {
        const char* sql;
        int param;
    } kIndexes[] = {{"CREATE INDEX xmlix%d_id ON %U (%U) %U", 3},
                    {"CREATE INDEX xmlix%d_tg ON %U (tag_id) %U", 4},
                    {"CREATE INDEX xmlix%d_db ON %U (double_tag) %U", 5},
                    {"CREATE INDEX xmlix%d_st ON %U (string_tag) %U", 6}};
    for (size_t i = 0; i < 4 && rc == 0; ++i)
        rc = i == 0 ? ddl(conn, sqlf(kIndexes[i].sql, id, idx.c_str(), u"zel_xml_id",
                                     xmlParam(config, kIndexes[i].param)))
                    : ddl(conn, sqlf(kIndexes[i].sql, id, idx.c_str(),
                                     xmlParam(config, kIndexes[i].param)));
    return rc;
}

} // namespace db2xml

// Makes the side table for one column, gives it the document table's grants, adds its indexes and
// records the index in the column's row. The column must carry an index definition. A failure
// after the table is made removes it again.
int DB_xml_create_index_table(_DB_ConnectionRecord* conn, _ZE_XmlColumnInfo* column) {
    if (conn == nullptr || column == nullptr || column->index == nullptr)
        return -65;
    DB_LayerStorageConfig* config = nullptr;
    int rc = 0;
    // Without a keyword the configuration stays null, and the later steps receive that null.
    if (column->config_keyword[0] != 0) {
        config = readConfig(conn, column->config_keyword, &rc);
        if (config == nullptr)
            return rc;
    }
    // Frees the configuration on every return below, including the early ones, and must therefore
    // be declared before them.
    struct FreeConfig {
        DB_LayerStorageConfig* c;
        ~FreeConfig() { freeConfig(c); }
    } freeLater{config};
    const int32_t id = column->xmlcolumn_id;
    const std::u16string idx = idxTable(conn, id), doc = docTable(conn, id);
    // The foreign key makes the document table a precondition, and its cascade removes a
    // document's index rows when the document row is deleted. The id appears in the constraint
    // names too, which keeps them distinct between columns.
    std::u16string create = sqlf(
        "CREATE TABLE %U   (xml_key_column INTEGER NOT NULL GENERATED BY DEFAULT AS IDENTITY "
        "(START WITH 0, INCREMENT BY 1, CACHE 25),   %U             INTEGER NOT NULL,   tag_id    "
        "     INTEGER NOT NULL,   double_tag     DOUBLE PRECISION,   string_tag     VARCHAR(%d),  "
        " text_tag       CLOB,   CONSTRAINT xmlix%d_pk PRIMARY KEY (xml_key_column),   "
        "CONSTRAINT xmlix%d_fk1 FOREIGN KEY (%U)     REFERENCES %U (%U) ON DELETE CASCADE)",
        idx.c_str(), u"zel_xml_id", DB_XML_VARCHAR_UNITS, id, id, u"zel_xml_id", doc.c_str(),
        u"zel_xml_id");
    if (xmlParam(config, 2)[0] != 0)
        create += sqlf(" %U", xmlParam(config, 2));
    rc = ddl(conn, create);
    // Nothing exists yet if the create fails, so this return skips the clean-up.
    if (rc != 0)
        return rc;
    rc = db_table_duplicate_grants(conn, doc.c_str(), idx.c_str(), 0);
    if (rc == 0)
        rc = db2xml::createIndexTableIndexes(conn, id, config);
    // Written last, so the column's row refers to the index only once the table, grants and
    // indexes are in place.
    if (rc == 0)
        rc = S_update_column_rec(conn, id, db_xmlindex_id(column->index), column->minimum_id, u"",
                                 column->mode_flags);
    if (rc == 0)
        return 0;
    KeptError kept(conn);
    // The text index goes before the table it is built on. The results of both drops are ignored,
    // because the first failure is the one to return.
    dropTextIndex(conn, id, kIdxIndex);
    ddl(conn, sqlf("DROP TABLE %U", idx.c_str()));
    return rc;
}

// Undoes DB_xml_create_index_table: the text index, the table, the column's reference and then the
// marks in the document table. The index definition itself stays.
int DB_xml_delete_index_table(_DB_ConnectionRecord* conn, LONG column_id) {
    if (conn == nullptr)
        return -65;
    int rc = dropTextIndex(conn, column_id, kIdxIndex);
    if (rc != 0)
        return rc;
    rc = ddl(conn, sqlf("DROP TABLE %U", idxTable(conn, column_id).c_str()));
    // A table that is already gone does not stop the remaining steps, so a deletion that broke off
    // after the drop can be run again.
    if (rc != 0 && rc != kXmlMissing)
        return rc;
    // Index id 0 stands where creation passes the definition's id, and -1 takes the places of the
    // minimum id and the mode flags.
    rc = S_update_column_rec(conn, column_id, 0, -1, u"", -1);
    if (rc != 0)
        return rc;
    // Only positive values are reset; zero and negative ones are left as they are.
    rc = ddl(conn, sqlf("UPDATE %U SET doc_property = NULL WHERE doc_property > 0",
                        docTable(conn, column_id).c_str()));
    // Having no rows to reset, or no document table, still counts as a completed deletion.
    return rc == DB_CLI_NO_ROWS || rc == kXmlMissing ? 0 : rc;
}
