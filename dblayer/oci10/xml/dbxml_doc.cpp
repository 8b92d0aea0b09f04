// The documents of an XML column (dbxml.h): the
// document rows of zel_xml_doc<n> and the index rows of zel_xml_idx<n>.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbmisc_io.h"
#include "dbxml_int.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelshape.h"

namespace {

using namespace dbxml;

// A long text bind (no terminator, any length): 0 or the bind's code.
int bindLongText(DB_SDA_DEF* sda, const char* name, const std::u16string& text, int16_t* ind) {
    // Empty text goes in as NULL through the indicator -1, and this dummy gives the bind a
    // non-null address all the same. Otherwise the text's own buffer is bound with its length in
    // bytes, so 3 characters give 6. The callers keep both text and ind alive until the statement
    // has run.
    static char16_t kNothing[1] = {0};
    *ind = text.empty() ? -1 : 0;
    return db_sda_bind_by_name(
        sda, name, text.empty() ? kNothing : const_cast<char16_t*>(text.data()),
        static_cast<int32_t>(text.size() * sizeof(char16_t)), oradrv::ext::LNG, ind, nullptr);
}

// Owns the two lists the parser fills and frees them on every way out of the scope, early returns
// and exceptions included. It must not be copied, because both copies would free the same lists.
struct TagValues {
    DB_XmlTagValues values{};
    DB_XmlTagValues conflicts{};
    ~TagValues() {
        DB_xml_free_tag_values(values.first, values.count);
        DB_xml_free_tag_values(conflicts.first, conflicts.count);
    }
};

} // namespace

namespace dbxml {

// Writes the conflict mark of one document row: 1 when a value did not fit its tag's type, 0 to
// clear it again.
int setDocProperty(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry& column, LONG doc_id,
                   int value) {
    const std::u16string doc = docTable(column.column_id, W(column.owner));
    // The two numbers match the statement's binds and its result columns: two binds and no columns
    // here, no binds and two columns for the SELECT in DB_xml_index_values.
    Stmt st(conn, 2, 0);
    int rc = st.prepare(sqlf("UPDATE %U SET doc_property = :doc_prop WHERE %U = :xml_id",
                             doc.c_str(), u"ZEL_XML_ID"));
    if (rc != 0)
        return rc;
    DbBinds b(st.sda);
    b.i32(":doc_prop", value, true);
    b.i32(":xml_id", doc_id);
    if (b.rc != 0 || db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT) != 0)
        return st.failed();
    return 0;
}

// Writes one index row for each value whose path names a tag of the index and whose kind agrees
// with that tag. A disagreement is not fatal: the value is skipped, the document is marked, and
// DB_XML_TAG_CONFLICT comes back once the other values are in. On any other error the rows already
// inserted are not removed here.
int insertIndexedTags(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry& column, LONG doc_id,
                      const DB_XmlTagValues& values, const _ZE_XmlIndexInfo& index) {
    if (values.count == 0)
        return 0;
    // A varchar value of more than 255 characters stops the document.
    for (const XMLTAG_VALUE* v = values.first; v != nullptr; v = v->next)
        if (v->kind == DB_XML_TAG_VARCHAR && v->text != nullptr && ZES_wstrlen(v->text) > 255) {
            // This pass covers the full list before the first insert, so a value that is too long
            // leaves no rows from this call. 255 characters pass and 256 fail, whether or not the
            // path matches a tag of the index.
            ZES_print_zelerr(conn->error_log, 1, "Error (%d) - Invalid tag value: << %U >>\n",
                             DB_XML_TAG_VALUE_TOO_LONG, v->text);
            return DB_XML_TAG_VALUE_TOO_LONG;
        }
    const int case_sensitive = DB_dbms_is_case_sensitive(conn);
    const std::u16string owner = W(column.owner);
    Stmt st(conn, 6, 0);
    int rc = st.prepare(sqlf("INSERT INTO %U ( xml_key_column, %U, tag_id, double_tag, text_tag, "
                             "string_tag) VALUES (:xml_key_col, :xml_id, :tag_id, :double_val, "
                             ":string_val, :varchar_val)",
                             idxTable(column.column_id, owner).c_str(), u"ZEL_XML_ID"));
    if (rc != 0)
        return rc;
    bool conflict = false;
    // Starting at 10 means the block is used up, so the first row to be written fetches a key
    // range. A document without matching values takes nothing from the sequence.
    int32_t block = 0, used = 10;
    const std::u16string sequence = idxSequence(column.column_id, owner);
    for (const XMLTAG_VALUE* v = values.first; v != nullptr; v = v->next) {
        const XMLTAG_INFO* tag = nullptr;
        // The first tag with the same path wins, compared with or without case as the database
        // does.
        for (LONG i = 0; i < index.num_tags; ++i) {
            const XMLTAG_INFO& t = index.tags[i];
            if (case_sensitive ? ZES_wstrcmp(t.name, v->path) == 0
                               : ZES_wstrcasecmp(t.name, v->path) == 0) {
                tag = &t;
                break;
            }
        }
        // Despite its name, the field unused holds the tag's id here: it is bound as :tag_id
        // below, and 0 means the tag gets no rows.
        if (tag == nullptr || tag->unused == 0)
            continue;
        if (tag->data_type != v->kind) {
            copyText(conn->xerr.err_msg1, sizeof conn->xerr.err_msg1 / sizeof(WCHAR),
                     sqlf("ZE_XML_TAG_CONFLICT Error: %U\n\n", v->path));
            ZES_print_zelerr(conn->error_log, 1, "ZE_XML_TAG_CONFLICT Warning: %U\n\n", v->path);
            // The mark is written at once, so it is already set if a later value ends the loop
            // with an error.
            rc = setDocProperty(conn, column, doc_id, 1);
            if (rc != 0)
                return rc;
            conflict = true;
            continue;
        }
        if (used == 10) {
            // One NEXTVAL reserves ten keys.
            rc = nextval(conn, sequence, &block);
            if (rc != 0) {
                ZES_print_zelerr(conn->error_log, 0,
                                 "S_get_xml_idxid_range: Error getting xml_idx id.\n");
                return DB_ERR_DBMS;
            }
            used = 0;
        }
        // If nextval gives 500, ten rows take keys 500 to 509, and the eleventh finds used at 10
        // and fetches a new block. The sequence has to step by at least ten, or two blocks would
        // overlap. Keys left over at the end are dropped.
        const int32_t key = block + used++;
        DbBinds b(st.sda);
        // The statement is prepared once and run for each row, so the binds are started over and
        // all six are set again on every pass.
        db_sda_reset_bind_by_name_index(&st.sda);
        b.i32(":xml_key_col", key);
        b.i32(":xml_id", doc_id);
        b.i32(":tag_id", tag->unused);
        // At most one of the three value columns is filled, chosen by the kind, and the others are
        // NULL. The bind names cross over: :string_val fills text_tag with long text, while
        // :varchar_val fills string_tag. A double of 12.5 gives double_tag 12.5 and two NULLs.
        if (v->kind == DB_XML_TAG_DOUBLE)
            b.f64(":double_val", v->number);
        else
            b.null(":double_val");
        const std::u16string longText =
            v->kind == DB_XML_TAG_STRING && v->text != nullptr ? v->text : u"";
        // Both longText and longInd are bound by address, so they must stay in scope until the
        // execute below. Bind errors gather in b.rc, which lets one test cover them all.
        int16_t longInd = 0;
        if (b.rc == 0)
            b.rc = bindLongText(&st.sda, ":string_val", longText, &longInd);
        if (v->kind == DB_XML_TAG_VARCHAR)
            b.text(":varchar_val", v->text);
        else
            b.null(":varchar_val");
        if (b.rc != 0 || db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT) != 0)
            return st.failed();
    }
    return conflict ? DB_XML_TAG_CONFLICT : 0;
}

} // namespace dbxml

namespace {

// The document row of doc_id (a new one, or the one there replaced, its old
// index rows deleted first) and the index rows of the document.
int storeDocument(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry* column, LONG doc_id,
                  const unsigned char* document, LONG length, bool replace) {
    // A null document is accepted only with length 0.
    if (conn == nullptr || column == nullptr || (document == nullptr && length > 0) || length < 0)
        return ZE_INVALID_POINTER;
    // An id of 0 or below counts as success, with nothing parsed or written.
    if (doc_id <= 0)
        return 0;
    try {
        const bool indexed = db_xmlindex_id(&column->index) > 0;
        TagValues parsed;
        // The starting size of the text buffer: up to 25000 bytes of document get 100000, and
        // 30000 bytes get 120000.
        int32_t textBytes = length > 25000 ? length * 4 : 100000;
        WCHAR* text = static_cast<WCHAR*>(ZES_malloc(size_t(textBytes)));
        if (text == nullptr)
            return DB_ERR_NO_MEMORY;
        text[0] = 0;
        WCHAR encoding[100] = {0};
        // The document is parsed even without an index, because its text content and encoding are
        // needed below. The parser receives the addresses of the buffer and its size, so text must
        // be read afresh after the call.
        int rc = DB_xml_parse_doc(conn, document, length, indexed ? &column->index : nullptr,
                                  DB_dbms_is_case_sensitive(conn), &parsed.values,
                                  &parsed.conflicts, &text, &textBytes, encoding);
        // The text is copied and its buffer released before rc is tested, so the error return has
        // nothing left to free.
        std::u16string content(text);
        ZES_free(text);
        if (rc != 0)
            return rc;

        // The stored form.
        const bool asText = (column->xflags & DB_XML_UNCOMPRESSED) &&
                            (column->xflags & (DB_XML_AS_CLOB | DB_XML_AS_NCLOB));
        unsigned char* stored = nullptr;
        LONG storedLength = 0;
        std::u16string wide;
        // Character columns take the document as UTF-16, converted from the encoding the parser
        // found; the others take the bytes from db_xml_stored_form. db_xml_read_document picks the
        // form by the same flag test, so the two tests must change together.
        if (asText) {
            rc = S_convert_xml_to_UTF16(document, length, encoding, &wide);
            if (rc != 0)
                return rc;
        } else {
            rc = db_xml_stored_form(column->xflags, document, length, &stored, &storedLength);
            if (rc != 0)
                return rc;
        }
        // The guard copies the pointer's value, so it has to be declared after db_xml_stored_form
        // has set stored.
        struct Free {
            unsigned char* p;
            ~Free() { ZES_free(p); }
        } freeStored{stored};

        const std::u16string doc = docTable(column->column_id, W(column->owner));
        // Without this delete, the rows of the old content would stay beside those inserted for
        // the new one. The document row itself is updated in place and keeps its id.
        if (replace && indexed) {
            Stmt del(conn, 1, 0);
            rc = del.prepare(sqlf("DELETE FROM %U WHERE %U IN ( :xml_id1)",
                                  idxTable(column->column_id, W(column->owner)).c_str(),
                                  u"ZEL_XML_ID"));
            if (rc != 0)
                return rc;
            DbBinds d(del.sda);
            d.i32(":xml_id1", doc_id);
            if (d.rc != 0 || db_sda_execute_stmt(&del.sda, 1, DB_EXEC_DEFAULT) != 0)
                return del.failed();
        }
        // Both statements use the same four bind names, so the binds below serve the insert and
        // the update alike.
        Stmt st(conn, 4, 0);
        rc = st.prepare(replace ? sqlf("UPDATE %U SET xml_doc = :xml_doc, doc_property = :doc_prop "
                                       ",xml_doc_val = :xml_doc_val WHERE %U IN ( :xml_id)",
                                       doc.c_str(), u"ZEL_XML_ID")
                                : sqlf("INSERT INTO %U (%U, doc_property, xml_doc, xml_doc_val) "
                                       "VALUES (:xml_id, :doc_prop, :xml_doc,:xml_doc_val)",
                                       doc.c_str(), u"ZEL_XML_ID"));
        if (rc != 0)
            return rc;
        DbBinds b(st.sda);
        b.i32(":xml_id", doc_id);
        // The mark starts as NULL, which also clears one left by the replaced content. It is set
        // to 1 further down if the new content has a conflict.
        b.null(":doc_prop");
        static unsigned char kNothing[1] = {0};
        int16_t docInd = 0, valInd = 0;
        // Both branches test b.rc, so after a failed bind neither runs and the first error code is
        // kept.
        if (asText && b.rc == 0)
            b.rc = bindLongText(&st.sda, ":xml_doc", wide, &docInd);
        else if (b.rc == 0)
            b.rc = db_sda_bind_by_name(&st.sda, ":xml_doc", stored != nullptr ? stored : kNothing,
                                       storedLength, oradrv::ext::LBI, nullptr, nullptr);
        // The text content from the parser goes into its own column, beside the document's stored
        // form.
        if (b.rc == 0)
            b.rc = bindLongText(&st.sda, ":xml_doc_val", content, &valInd);
        if (b.rc != 0)
            return st.failed();
        if (db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT) != 0)
            return st.failed();

        // The index rows.
        if (!indexed)
            return 0;
        // Conflicts come from two places: insertIndexedTags reports and marks its own, while those
        // the parser listed are turned into the same result code here and marked below.
        rc = insertIndexedTags(conn, *column, doc_id, parsed.values, column->index);
        if (rc == 0 && parsed.conflicts.count > 0)
            rc = DB_XML_TAG_CONFLICT;
        if (rc == DB_XML_TAG_CONFLICT && parsed.conflicts.count > 0) {
            // setDocProperty runs another statement on this connection, so the error record is
            // saved around it and the caller still finds the details of the conflict.
            ZE_ERRORW kept = conn->xerr;
            int set = setDocProperty(conn, *column, doc_id, 1);
            if (set != 0) {
                ZES_print_zelerr(conn->error_log, 0, "db_execute_insert_xml  Error (%d)\n", set);
                return set;
            }
            conn->xerr = kept;
        }
        // With DB_XML_TAG_CONFLICT the document row and the matching index rows have been written,
        // so callers must not read that code as a document that was not stored.
        return rc;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

} // namespace

int db_xml_store_document(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry* column, LONG doc_id,
                          const unsigned char* document, LONG length) {
    return storeDocument(conn, column, doc_id, document, length, false);
}

int db_xml_replace_document(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry* column,
                            LONG doc_id, const unsigned char* document, LONG length) {
    return storeDocument(conn, column, doc_id, document, length, true);
}

// Works through the ids one by one, index rows before the document row. With an index, ids 4 and 9
// give four deletes: index 4, document 4, index 9, document 9. The first failure ends the loop,
// and the deletes before it are not undone here. A count of 0 returns 0.
int db_xml_delete_documents(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry* column,
                            const LONG* doc_ids, int count) {
    if (conn == nullptr || column == nullptr || (doc_ids == nullptr && count > 0))
        return ZE_INVALID_POINTER;
    try {
        const std::u16string owner = W(column->owner);
        std::vector<std::u16string> tables;
        if (db_xmlindex_id(&column->index) > 0)
            tables.push_back(idxTable(column->column_id, owner));
        tables.push_back(docTable(column->column_id, owner));
        for (int i = 0; i < count; ++i) {
            for (const std::u16string& t : tables) {
                Stmt st(conn, 1, 0);
                int rc = st.prepare(
                    sqlf("DELETE FROM %U WHERE %U IN ( :xml_id1)", t.c_str(), u"ZEL_XML_ID"));
                if (rc != 0)
                    return rc;
                DbBinds b(st.sda);
                b.i32(":xml_id1", doc_ids[i]);
                if (b.rc != 0 || db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT) != 0)
                    return st.failed();
            }
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// ---- Documents read back -------------------------------------------------------------------

namespace {

// The space offered to each piece of a fetched document, and the step by which the buffer grows.
enum { kPieceBytes = 10240 };

// The stored value of one document, read in pieces: 0, 1403 without the
// document, or -51.
int readStored(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry& column, LONG doc_id, bool text,
               std::vector<unsigned char>* out) {
    out->clear();
    const std::u16string doc = docTable(column.column_id, W(column.owner));
    Stmt st(conn, 1, 1);
    int rc =
        st.prepare(sqlf("SELECT xml_doc FROM %U WHERE %U = :xml_id", doc.c_str(), u"ZEL_XML_ID"));
    if (rc != 0)
        return rc;
    int32_t id = doc_id;
    // The column is defined without a buffer because its length is not known beforehand. The
    // memory is supplied piece by piece during the fetch.
    if (db_sda_bind_by_name(&st.sda, ":xml_id", &id, 4, oradrv::ext::INT, nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 1, nullptr, 0, text ? oradrv::ext::LNG : oradrv::ext::LBI,
                             nullptr, nullptr, nullptr) != 0)
        return st.failed();
    // Executing with no rows leaves the first fetch to the call below, where the pieces are
    // handled.
    rc = db_sda_execute_and_fetch(&st.sda, 0);
    if (rc != 0 && rc != 1403)
        return st.failed();
    rc = db_sda_fetch(&st.sda, 1);
    int16_t ind = 0;
    uint16_t rcode = 0;
    size_t got = 0;
    // Code 99 means that the fetch waits for a buffer. A value of 25000 bytes takes three pieces:
    // got goes to 10240, 20480 and 25000, while the buffer grows to 30720 and is cut back to 25000
    // after the loop.
    while (rc == 99) {
        // The buffer grows by a piece whenever the next might not fit.
        out->resize(got + kPieceBytes);
        uint32_t piece = kPieceBytes;
        // The address is taken anew on each pass, since the resize may have moved the buffer.
        // piece goes in as the room available and holds the bytes received after the fetch, so it
        // too is set again each time.
        if (db_sda_set_piecewise_info(&st.sda, out->data() + got, piece, &ind, &piece, &rcode) != 0)
            return st.failed();
        rc = db_sda_fetch(&st.sda, 1);
        if (rc == 0 || rc == 99 || rc == 1403 || rc == 1405)
            got += piece;
    }
    out->resize(got);
    // 1403 with no bytes means there is no such row. A NULL column (1405) is a success with an
    // empty result.
    if (rc == 1403 && got == 0)
        return 1403;
    if (rc != 0 && rc != 1403 && rc != 1405)
        return st.failed();
    return 0;
}

} // namespace

// Returns the document in a buffer the caller owns and releases with ZES_free. Both outputs are
// cleared first, so they are defined even when the read fails.
int db_xml_read_document(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry* column, LONG doc_id,
                         unsigned char** out, LONG* out_length) {
    if (conn == nullptr || column == nullptr || out == nullptr || out_length == nullptr)
        return ZE_INVALID_POINTER;
    *out = nullptr;
    *out_length = 0;
    try {
        const bool text = (column->xflags & DB_XML_UNCOMPRESSED) &&
                          (column->xflags & (DB_XML_AS_CLOB | DB_XML_AS_NCLOB));
        std::vector<unsigned char> stored;
        int rc = readStored(conn, *column, doc_id, text, &stored);
        // A missing document is reported as a database error, so callers never see the raw 1403.
        if (rc == 1403)
            return DB_ERR_DBMS;
        if (rc != 0)
            return rc;
        // Compressed columns are done here: db_xml_inflate fills the caller's outputs itself.
        if (!(column->xflags & DB_XML_UNCOMPRESSED))
            return db_xml_inflate(stored.data(), static_cast<LONG>(stored.size()), out, out_length);
        std::string bytes;
        if (text) {
            // Wide text in the encoding its declaration names.
            std::vector<char16_t> wide(stored.size() / 2);
            // Copying into a char16_t vector gives the converter properly typed and aligned text,
            // which the byte vector does not promise.
            if (!wide.empty())
                std::memcpy(wide.data(), stored.data(), wide.size() * 2);
            if ((rc = S_convert_xml_to_encoding(wide.data(), wide.size(), &bytes)) != 0)
                return rc;
        } else
            bytes.assign(reinterpret_cast<const char*>(stored.data()), stored.size());
        *out = static_cast<unsigned char*>(ZES_malloc(bytes.size() + 1));
        // The request is one byte larger than the document, so it is never zero, even for an empty
        // one. That byte is neither set nor counted in the length.
        if (*out == nullptr)
            return DB_ERR_NO_MEMORY;
        std::memcpy(*out, bytes.data(), bytes.size());
        *out_length = static_cast<LONG>(bytes.size());
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_xml_index_values(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column_name) {
    return DB_xml_index_values(conn, table, column_name, nullptr);
}

// Parses every stored document of the column again and inserts index rows for the tags of the
// chosen definition. It deletes no index rows, so those already there stay. Conflicts do not stop
// the run or show in the result; they are recorded only as marks on the documents.
int DB_xml_index_values(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column_name,
                        const _ZE_XmlIndexInfo* index) {
    if (conn == nullptr || table == nullptr || column_name == nullptr)
        return ZE_INVALID_POINTER;
    try {
        std::u16string owner, name;
        splitName(conn, table, &owner, &name);
        // The cache is dropped before the lookup so that the entry reflects the current
        // definitions. e points into the new cache, so nothing below may free it while the
        // documents are processed.
        db_xml_cache_free(conn);
        const DB_XmlColumnEntry* e =
            db_xml_cache_find(conn, owner.c_str(), name.c_str(), column_name);
        if (e == nullptr)
            return DB_XML_COLUMN_NOT_FOUND;
        if (db_xmlindex_id(&e->index) <= 0)
            return 0;
        // Without a definition in hand, the stored one: every tag gets rows.
        const _ZE_XmlIndexInfo& use = index != nullptr ? *index : e->index;
        // The documents and their marks.
        struct Doc {
            int32_t id;
            bool marked;
        };
        // The list is read to its end in a scope of its own, so the SELECT is closed before the
        // loop below updates rows of the same table.
        std::vector<Doc> docs;
        {
            const std::u16string doc = docTable(e->column_id, W(e->owner));
            Stmt st(conn, 0, 2);
            int rc = st.prepare(sqlf("SELECT %U, doc_property FROM %U ORDER BY %U", u"ZEL_XML_ID",
                                     doc.c_str(), u"ZEL_XML_ID"));
            if (rc != 0)
                return rc;
            int32_t id = 0, property = 0;
            int16_t ind = 0;
            if (db_sda_define_by_pos(&st.sda, 1, &id, 4, oradrv::ext::INT, nullptr, nullptr,
                                     nullptr) != 0 ||
                db_sda_define_by_pos(&st.sda, 2, &property, 4, oradrv::ext::INT, &ind, nullptr,
                                     nullptr) != 0)
                return st.failed();
            rc = db_sda_execute_and_fetch(&st.sda, 1);
            // 1405 and 24347 still deliver a row, and only 1403 is the normal end.
            while (rc == 0 || rc == 1405 || rc == 24347) {
                // The indicator is tested first because property may still hold the previous row's
                // value when this one is NULL.
                docs.push_back({id, ind != -1 && property > 0});
                rc = db_sda_fetch(&st.sda, 1);
            }
            if (rc != 1403)
                return st.failed();
        }
        for (const Doc& d : docs) {
            unsigned char* bytes = nullptr;
            LONG n = 0;
            int rc = db_xml_read_document(conn, e, d.id, &bytes, &n);
            if (rc != 0)
                return rc;
            TagValues parsed;
            // The text and encoding outputs are null because only the tag values are wanted here.
            // parsed lives for one pass, so its lists are freed before the next document.
            rc = DB_xml_parse_doc(conn, bytes, n, &use, DB_dbms_is_case_sensitive(conn),
                                  &parsed.values, &parsed.conflicts, nullptr, nullptr, nullptr);
            ZES_free(bytes);
            if (rc != 0)
                return rc;
            rc = insertIndexedTags(conn, *e, d.id, parsed.values, use);
            if (rc != 0 && rc != DB_XML_TAG_CONFLICT)
                return rc;
            const bool conflict = rc == DB_XML_TAG_CONFLICT || parsed.conflicts.count > 0;
            // Only a changed state is written: a marked document that now parses without conflict
            // goes back to 0, and one whose state is the same needs no update here.
            if (conflict != d.marked) {
                rc = setDocProperty(conn, *e, d.id, conflict ? 1 : 0);
                if (rc != 0)
                    return rc;
            }
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}
