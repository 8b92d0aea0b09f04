// XML documents of the DB2 layer (dbxml_io.h): parsed, stored compressed or
// as they are in the column's document table with the text of their values,
// their indexed tag values written to the index table, read back in the form
// a fetch hands out, replaced, deleted, and indexed again.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbcatalog_cache.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbms.h"
#include "dberror.h"
#include "dbname.h"
#include "dbxml_io.h"
#include "dbxml_io_int.h"
#include "xmldoc_encoding.h"
#include "xmldoc_parse.h"
#include "xmldoc_stored.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelschema.h"
#include "zelshape.h"
#include "zelwstr.h"

using namespace db2cli;
using namespace db2xml;

namespace {

// Sizes are in bytes. kReadPiece is the most data one read of a stored document adds, kTextStart
// the smallest buffer the value text starts with. kMarkByte is the offset, inside the prefix of a
// fetched document, where kUncompressedMark says that the payload follows uncompressed:
// fetchedForm writes it and db_xml_document_bytes tests it.
enum { kReadPiece = 10240, kTextStart = 100000, kUncompressedMark = 2, kMarkByte = 5 };

// The cached entry's index as a description the parser reads.
struct IndexView {
    // index borrows the storage of the tags vector below, so the view must outlive its use, and
    // code that changes tags must set num_tags and the pointer again.
    _ZE_XmlIndexInfo index;
    std::vector<XMLTAG_INFO> tags;
    explicit IndexView(const DB_XmlCacheEntry* e) {
        ZES_initialize_xmlindex(&index);
        index.index_type = e->index_type;
        for (int32_t i = 0; i < e->tag_count; ++i) {
            XMLTAG_INFO t;
            ZES_initialize_xmltag(&t);
            ZES_wstrncpy(t.name, e->tags[i].name, ZE_XMLTAG_NAME_UNITS - 1);
            t.data_type = e->tags[i].data_type;
            t.excluded = e->tags[i].excluded;
            db_xmltag_id(&t) = e->tags[i].tag_id;
            tags.push_back(t);
        }
        // Set after the last push_back, because growth of the vector moves its elements and would
        // leave the pointer stale.
        index.num_tags = static_cast<LONG>(tags.size());
        index.tags = tags.empty() ? nullptr : tags.data();
        db_xmlindex_id(&index) = e->index_id;
    }
};

// What parse yields for one document. The destructor frees both value lists and the text, so pass
// it by reference: a copy would free the same memory twice.
struct Values {
    DB_XmlTagValues values{0, nullptr};
    DB_XmlTagValues conflicts{0, nullptr};
    WCHAR* text = nullptr;
    int32_t text_bytes = 0;
    WCHAR encoding[100] = {0}; // as the document declares it
    ~Values() {
        DB_xml_free_tag_values(values.first, values.count);
        DB_xml_free_tag_values(conflicts.first, conflicts.count);
        ZES_free(text);
    }
};

// Decides from the cached entry whether store, replace and delete touch the index table.
// DB_xml_index_values does not ask this; without a definition from its caller it goes by
// storedIndex, which reads the system tables.
bool indexed(const DB_XmlCacheEntry* e) {
    return e->index_id > 0 && (e->index_type == 1 || e->index_type == 2);
}

// Parses the document against the column's index.
int parse(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column, const unsigned char* doc,
          LONG length, const _ZE_XmlIndexInfo* index, Values* out) {
    // Two bytes per document byte plus 16, with kTextStart as the floor: 1,000 bytes give 2,016
    // and so 100,000, while 60,000 bytes give 120,016.
    out->text_bytes = length * 2 + 16 > kTextStart ? length * 2 + 16 : kTextStart;
    out->text = static_cast<WCHAR*>(ZES_malloc(size_t(out->text_bytes)));
    if (out->text == nullptr)
        return -12;
    // Terminated before the parse, so the text reads as empty if nothing is added to it.
    out->text[0] = 0;
    IndexView view(column);
    // The text pointer and its size go by address, so out ends up owning whatever buffer the
    // parser leaves there. A null index means the cached definition, whose view lives until this
    // call returns.
    return DB_xml_parse_doc(conn, doc, length, index != nullptr ? index : &view.index,
                            DB_dbms_is_case_sensitive(conn), &out->values, &out->conflicts,
                            &out->text, &out->text_bytes, out->encoding);
}

// The stored form of a document (xmldoc_stored.h).
int storedForm(const DB_XmlCacheEntry* column, const unsigned char* doc, LONG length,
               std::vector<unsigned char>* out) {
    unsigned char* stored = nullptr;
    LONG storedLength = 0;
    const int rc = db_xml_stored_form(column->xflags, doc, length, &stored, &storedLength);
    if (rc != 0)
        return rc;
    // The buffer handed back by db_xml_stored_form is copied into the vector and then freed here,
    // so callers have nothing to release.
    out->assign(stored, stored + storedLength);
    ZES_free(stored);
    return 0;
}

// A UTF-16 copy of a document in the encoding it declares (CLOB and NCLOB
// columns).
int toUtf16(_DB_ConnectionRecord* conn, const unsigned char* doc, LONG length,
            const WCHAR* encoding, std::u16string* out) {
    const int rc = S_convert_xml_to_UTF16(doc, length, encoding, out);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "db_execute_insert_xml  Error convert xml (%d)\n", rc);
        // No statement is involved in a conversion, so its code is put into the connection's error
        // record here as well as returned.
        conn->xerr.zel_error = rc;
    }
    return rc;
}

// The new-tag list of a document's index rows: the tags of the column's
// index that its cached definition lacks (another connection, or an
// alteration since the column was cached, added them), read from the tags
// table before the document is parsed, so that its values under them are
// indexed under their ids.
struct NewTags {
    std::vector<XMLTAG_INFO> tags;

    // Keeps the index's tags whose names match no cached one under the connection's case rule.
    // With /a and /b cached and /a, /b and /c in the table, the list becomes /c; on a connection
    // that ignores case, /A counts as cached too. A column without an index gives an empty list
    // and 0.
    int load(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column) {
        tags.clear();
        if (column->index_id <= 0)
            return 0;
        const bool sensitive = DB_dbms_is_case_sensitive(conn) != 0;
        std::vector<XMLTAG_INFO> all;
        const int rc = indexTags(conn, column->index_id, &all);
        if (rc != 0)
            return rc;
        for (const XMLTAG_INFO& t : all) {
            if (t.name[0] == 0)
                continue;
            bool cached = false;
            for (int32_t i = 0; i < column->tag_count && !cached; ++i)
                cached = (sensitive ? ZES_wstrcmp(column->tags[i].name, t.name)
                                    : ZES_wstrcasecmp(column->tags[i].name, t.name)) == 0;
            if (!cached)
                tags.push_back(t);
        }
        return 0;
    }
};

// The column's cached definition with the new-tag list after its tags.
struct IndexWithNewTags : IndexView {
    IndexWithNewTags(const DB_XmlCacheEntry* e, const NewTags& added) : IndexView(e) {
        // The insert can move the vector's storage, so the count and pointer set by the base
        // constructor are renewed after it.
        tags.insert(tags.end(), added.tags.begin(), added.tags.end());
        index.num_tags = static_cast<LONG>(tags.size());
        index.tags = tags.empty() ? nullptr : tags.data();
    }
};

// The index rows of one parsed document.
int S_insert_indexed_tags(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column, LONG doc_id,
                          const Values& v, const _ZE_XmlIndexInfo* index,
                          const NewTags* added = nullptr) {
    // Checked for the whole list before the first insert, so a value that is too long leaves no
    // part of the document's index rows behind.
    for (const XMLTAG_VALUE* t = v.values.first; t != nullptr; t = t->next)
        if (t->kind == DB_XML_TAG_VARCHAR && t->text != nullptr &&
            ZES_wstrlen(t->text) > DB_XML_VARCHAR_UNITS) {
            ZES_print_zelerr(conn->error_log, 1, "Error (%d) - Invalid tag value: << %U >>\n",
                             DB_XML_TAG_VALUE_TOO_LONG, t->text);
            conn->xerr.zel_error = DB_XML_TAG_VALUE_TOO_LONG;
            return DB_XML_TAG_VALUE_TOO_LONG;
        }
    IndexView view(column);
    const _ZE_XmlIndexInfo* def = index != nullptr ? index : &view.index;
    const bool sensitive = DB_dbms_is_case_sensitive(conn) != 0;
    Stmt st(conn);
    int rc = st.prepare(sqlf("INSERT INTO %U (%U, tag_id, double_tag, string_tag, text_tag)       "
                             "   VALUES (?,?,?,?,?)",
                             idxTable(conn, column->column_id).c_str(), u"zel_xml_id"));
    if (rc != 0)
        return st.failed(rc);
    bool conflict = false;
    for (const XMLTAG_VALUE* t = v.values.first; t != nullptr && rc == 0; t = t->next) {
        // Stays 0 for a path that no definition names, and such a value still gets a row under id
        // 0. A conflict sets it to -1, which suppresses the row.
        int32_t tag_id = 0;
        bool found = false;
        const XMLTAG_INFO* match = nullptr;
        for (LONG i = 0; i < def->num_tags && match == nullptr; ++i) {
            const XMLTAG_INFO& d = def->tags[i];
            if ((sensitive ? ZES_wstrcmp(d.name, t->path) : ZES_wstrcasecmp(d.name, t->path)) == 0)
                match = &d;
        }
        // A tag the definition lacks: the new-tag list of the index.
        for (size_t i = 0; added != nullptr && match == nullptr && i < added->tags.size(); ++i) {
            const XMLTAG_INFO& d = added->tags[i];
            if ((sensitive ? ZES_wstrcmp(d.name, t->path) : ZES_wstrcasecmp(d.name, t->path)) == 0)
                match = &d;
        }
        if (match != nullptr) {
            const XMLTAG_INFO& d = *match;
            found = true;
            // A tag defined as a double whose value arrived as a varchar ends up here, for
            // instance. The error record is cleared for each conflict, so of several the last one
            // is named there, while the log gets them all.
            if (d.data_type != t->kind) {
                conflict = true;
                tag_id = -1;
                std::memset(&conn->xerr, 0, sizeof conn->xerr);
                ZES_wsprintf(conn->xerr.err_msg1, "ZE_XML_TAG_CONFLICT Error: %U\n\n", d.name);
                ZES_print_zelerr(conn->error_log, 1, "ZE_XML_TAG_CONFLICT Warning: %U\n\n", d.name);
            } else {
                tag_id = db_xmltag_id(const_cast<XMLTAG_INFO*>(&d));
            }
        }
        // A conflict stores no row; under a definition in hand, neither does
        // a tag whose rows were kept (id 0).
        if (tag_id < 0 || (index != nullptr && found && tag_id == 0))
            continue;
        int32_t id = doc_id;
        double number = t->number;
        const WCHAR* text = t->text != nullptr ? t->text : u"";
        // One of the three value columns is filled per row and the others are null:
        // DB_XML_TAG_DOUBLE goes to double_tag, DB_XML_TAG_VARCHAR to string_tag, and
        // DB_XML_TAG_STRING to text_tag, not to string_tag.
        SQLLEN ind[5] = {0, 0, t->kind == DB_XML_TAG_DOUBLE ? 0 : SQL_NULL_DATA, SQL_NULL_DATA,
                         SQL_NULL_DATA};
        // The binds refer to variables of this pass through the loop, so the previous ones are
        // dropped and all five are made again in the order of the markers.
        db_cli_reset_bind_params(&st.def);
        rc = st.bindInt(&id, &ind[0]);
        if (rc == 0)
            rc = st.bindInt(&tag_id, &ind[1]);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&st.def, SQL_C_DOUBLE, SQL_DOUBLE, 0, &number, 0, &ind[2]);
        if (rc == 0)
            rc = st.bindText(text, DB_XML_VARCHAR_UNITS, &ind[3]);
        // Has to follow bindText, which is handed the same indicator: a varchar keeps what that
        // call left there, the other kinds go back to null.
        if (rc == 0 && t->kind != DB_XML_TAG_VARCHAR)
            ind[3] = SQL_NULL_DATA;
        // The column size is kept at 1 or more, so an empty text binds with 1 and not 0. The
        // indicator is still null at this point and is switched to SQL_NTS below for
        // DB_XML_TAG_STRING.
        if (rc == 0)
            rc = db_cli_bind_by_pos(&st.def, SQL_C_WCHAR, SQL_CLOB,
                                    ZES_wstrlen(text) > 0 ? ZES_wstrlen(text) : 1,
                                    const_cast<WCHAR*>(text), ZES_wstrlen(text) + 1, &ind[4]);
        if (rc == 0 && t->kind == DB_XML_TAG_STRING)
            ind[4] = SQL_NTS;
        if (rc == 0)
            rc = st.execute();
        if (rc != 0)
            return st.failed(rc);
    }
    // By now the rows without a conflict are in the table, so callers treat this code as a warning
    // and carry on.
    return conflict ? DB_XML_TAG_CONFLICT : 0;
}

// Writes the document row (insert, or update of doc_id's row).
int writeDocument(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column, LONG doc_id,
                  const unsigned char* doc, LONG length, const Values& v, bool update,
                  bool conflicts) {
    const std::u16string table = docTable(conn, column->column_id);
    // Wide means the document is held as UTF-16 text in a CLOB; otherwise the bytes from
    // storedForm go into a BLOB. db_xml_read_document makes the same test, and the two must agree
    // or a document is read back in the wrong form.
    const bool wide = (column->xflags & DB_XML_UNCOMPRESSED) &&
                      (column->xflags & (DB_XML_AS_CLOB | DB_XML_AS_NCLOB));
    std::vector<unsigned char> stored;
    std::u16string text;
    int rc = wide ? toUtf16(conn, doc, length, v.encoding, &text)
                  : storedForm(column, doc, length, &stored);
    if (rc != 0)
        return rc;
    Stmt st(conn);
    rc = st.prepare(update ? sqlf("UPDATE %U SET xml_doc = ?, doc_property = ?, xml_doc_val = ? "
                                  "WHERE %U IN (?)",
                                  table.c_str(), u"zel_xml_id")
                           : sqlf("INSERT INTO %U (%U,doc_property, xml_doc, xml_doc_val) VALUES "
                                  "(?,?,?,?)",
                                  table.c_str(), u"zel_xml_id"));
    if (rc != 0)
        return st.failed(rc);
    int32_t id = doc_id, property = 1;
    // doc_property is 1 for a document with conflicts and null for one without;
    // DB_xml_index_values reads that null as 0.
    SQLLEN id_ind = 0, prop_ind = conflicts ? 0 : SQL_NULL_DATA;
    // Binary data can hold zero bytes, so it gets an explicit length, while the UTF-16 text is
    // bound as a terminated string.
    SQLLEN doc_ind = wide ? SQL_NTS : static_cast<SQLLEN>(stored.size());
    SQLLEN val_ind = SQL_NTS;
    // data() of an empty vector may be null, so an empty document is bound to this byte with a
    // length of 0.
    static unsigned char kEmpty[1] = {0};
    auto bindDoc = [&]() {
        // With an empty text, &text[0] is still a valid address, that of the terminator.
        if (wide)
            return db_cli_bind_by_pos(&st.def, SQL_C_WCHAR, SQL_CLOB,
                                      text.empty() ? 1 : text.size(), &text[0], text.size() + 1,
                                      &doc_ind);
        return db_cli_bind_by_pos(
            &st.def, SQL_C_BINARY, SQL_BLOB, stored.empty() ? 1 : stored.size(),
            stored.empty() ? kEmpty : stored.data(), static_cast<SQLLEN>(stored.size()), &doc_ind);
    };
    const WCHAR* value = v.text != nullptr ? v.text : u"";
    const size_t value_units = ZES_wstrlen(value);
    auto bindVal = [&]() {
        return db_cli_bind_by_pos(&st.def, SQL_C_WCHAR, SQL_CLOB, value_units > 0 ? value_units : 1,
                                  const_cast<WCHAR*>(value), value_units + 1, &val_ind);
    };
    // Parameters take their positions from the order of the bind calls, which must match the
    // markers: document, property, text, id for the UPDATE, and id, property, document, text for
    // the INSERT.
    if (update) {
        rc = bindDoc();
        if (rc == 0)
            rc = st.bindInt(&property, &prop_ind);
        if (rc == 0)
            rc = bindVal();
        if (rc == 0)
            rc = st.bindInt(&id, &id_ind);
    } else {
        rc = st.bindInt(&id, &id_ind);
        if (rc == 0)
            rc = st.bindInt(&property, &prop_ind);
        if (rc == 0)
            rc = bindDoc();
        if (rc == 0)
            rc = bindVal();
    }
    if (rc == 0)
        rc = st.execute();
    // An update that hits no row means that the document does not exist. It is reported by its own
    // codes and not through st.failed, and no row is inserted instead.
    if (rc == DB_CLI_NO_ROWS && update) {
        conn->xerr.zel_error = DB_XML_COLUMN_NOT_FOUND;
        return DB_CLI_NO_ROWS;
    }
    return rc == 0 ? 0 : st.failed(rc);
}

// The order is parse, delete the old index rows, write the document, insert the new index rows. A
// document that does not parse therefore leaves both tables as they were; an error in a later step
// returns at once, with the earlier steps done.
int storeOrReplace(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column, LONG doc_id,
                   const unsigned char* document, LONG length, bool replace) {
    // A null document is accepted when the length is 0, and it is then up to the parser what to
    // make of it.
    if (conn == nullptr || column == nullptr || (document == nullptr && length > 0) || length < 0)
        return -65;
    // An id of 0 or less stores nothing and still counts as success.
    if (doc_id <= 0)
        return 0;
    // The index's tags now: those the cached definition lacks join it.
    NewTags added;
    int rc = indexed(column) ? added.load(conn, column) : 0;
    if (rc != 0)
        return rc;
    // Declared at this level because its index is handed to parse by pointer. With no tags added,
    // parse gets null and builds the same view from the cached entry.
    IndexWithNewTags current(column, added);
    Values v;
    rc = parse(conn, column, document, length, added.tags.empty() ? nullptr : &current.index, &v);
    if (rc != 0)
        return rc;
    const bool parserConflicts = v.conflicts.count > 0;
    if (replace && indexed(column)) {
        rc = ddl(conn,
                 sqlf("DELETE FROM %U WHERE %U IN (%d)", idxTable(conn, column->column_id).c_str(),
                      u"zel_xml_id", doc_id),
                 0);
        // The old document may have had no indexed values, so finding nothing to delete is fine.
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
        if (rc != 0)
            return rc;
    }
    rc = writeDocument(conn, column, doc_id, document, length, v, replace, parserConflicts);
    if (rc != 0)
        return rc;
    if (indexed(column)) {
        // The definition is passed as null even when tags were added: the cached tags are searched
        // first, then the added ones, and the rule that skips defined tags with id 0 stays off.
        rc = S_insert_indexed_tags(conn, column, doc_id, v, nullptr, &added);
        if (rc != 0 && rc != DB_XML_TAG_CONFLICT)
            return rc;
    }
    // A conflict from either source is returned although the document and its other index rows are
    // stored, so callers must not take this code as a failed store.
    return parserConflicts || rc == DB_XML_TAG_CONFLICT ? DB_XML_TAG_CONFLICT : 0;
}

// A stored document's bytes, read in pieces.
int readStored(_DB_ConnectionRecord* conn, const std::u16string& sql, int32_t doc_id, bool wide,
               std::vector<unsigned char>* out, bool* found) {
    *found = false;
    out->clear();
    Stmt st(conn);
    int32_t id = doc_id;
    SQLLEN id_ind = 0;
    int rc = st.prepare(sql);
    if (rc == 0)
        rc = st.bindInt(&id, &id_ind);
    if (rc == 0)
        rc = st.execute();
    if (rc == 0)
        rc = st.fetch();
    // A missing row is not an error here: the result is 0 with found still false, which
    // db_xml_read_document turns into DB_CLI_NO_ROWS.
    if (rc == DB_CLI_END_OF_ROWS)
        return 0;
    if (rc != 0)
        return st.failed(rc);
    *found = true;
    // One unit more than a piece, because a wide read ends each piece with a terminator that must
    // not cut into the 10,240 bytes of data.
    std::vector<unsigned char> piece(kReadPiece + sizeof(WCHAR));
    for (;;) {
        SQLLEN ind = 0;
        rc = db_cli_get_data(&st.def, 1, wide ? SQL_C_WCHAR : SQL_C_BINARY, piece.data(),
                             kReadPiece + (wide ? SQLLEN(sizeof(WCHAR)) : 0), &ind);
        if (rc == DB_CLI_END_OF_ROWS || ind == SQL_NULL_DATA)
            break;
        if (rc != 0 && rc != 1)
            return st.failed(rc);
        // A return of 1 means that the piece was cut and ind tells what was left before this read,
        // not what was copied. A binary document of 25,000 bytes gives ind 25,000, 14,760 and
        // 4,520, and so pieces of 10,240, 10,240 and 4,520.
        size_t got =
            rc == 1 || ind == SQL_NO_TOTAL || ind > kReadPiece ? size_t(kReadPiece) : size_t(ind);
        out->insert(out->end(), piece.begin(), piece.begin() + long(got));
        if (rc == 0)
            break;
    }
    return 0;
}

// The fetched form of a stored document.
int fetchedForm(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column,
                const std::vector<unsigned char>& stored, std::vector<unsigned char>* out) {
    // The stored bytes of a compressing column are handed out unchanged; a prefix is built below
    // for uncompressed columns alone.
    if (!(column->xflags & DB_XML_UNCOMPRESSED)) {
        *out = stored;
        return 0;
    }
    std::vector<unsigned char> payload;
    if (column->xflags & (DB_XML_AS_CLOB | DB_XML_AS_NCLOB)) {
        // UTF-16 text back in the encoding its declaration names.
        const size_t units = stored.size() / sizeof(WCHAR);
        // Copied into a real string because the bytes come from a plain byte vector. Units are
        // whole pairs, so an odd last byte would be dropped: 11 bytes make 5 units.
        std::u16string text(units, u'\0');
        if (units > 0)
            std::memcpy(&text[0], stored.data(), units * sizeof(WCHAR));
        std::string bytes;
        const int rc = S_convert_xml_to_encoding(text.c_str(), units, &bytes);
        if (rc != 0) {
            conn->xerr.zel_error = rc;
            return rc;
        }
        payload.assign(bytes.begin(), bytes.end());
    } else {
        payload = stored;
    }
    // For an NCLOB column the count in the prefix is twice the payload's bytes, 600 for a payload
    // of 300, though the payload itself is not doubled. db_xml_document_bytes goes by the length
    // it is given and does not read this count.
    const LONG counted =
        (column->xflags & DB_XML_AS_NCLOB) ? LONG(payload.size()) * 2 : LONG(payload.size());
    // Zeroed first, so the prefix bytes that neither the length nor the mark fills are 0. The
    // payload follows directly after the prefix.
    out->assign(DB_XML_PREFIX_BYTES, 0);
    ZES_encode_varLONG(counted, out->data());
    (*out)[kMarkByte] = kUncompressedMark;
    out->insert(out->end(), payload.begin(), payload.end());
    return 0;
}

// The index a column's record names, read from the XML system tables.
struct StoredIndex {
    _ZE_XmlIndexInfo index;
    bool found = false;
    StoredIndex() { ZES_initialize_xmlindex(&index); }
    ~StoredIndex() { DB_xmlindex_free_tags(&index); }
    StoredIndex(const StoredIndex&) = delete;
    StoredIndex& operator=(const StoredIndex&) = delete;
};

// Tells three outcomes apart: DB_XML_COLUMN_NOT_FOUND when the column has no record, 0 with found
// false when it has no index of type 1 or 2, and 0 with found true when out->index is ready for
// use.
int storedIndex(_DB_ConnectionRecord* conn, int32_t column_id, StoredIndex* out) {
    int32_t id = column_id, index_id = 0;
    SQLLEN ind[2] = {0, 0};
    {
        // The inner block ends this statement before the index is looked up on the same
        // connection.
        Stmt st(conn);
        int rc = st.prepare(
            sqlf("SELECT index_id FROM %U WHERE column_id = ?", columnsTable(conn).c_str()));
        if (rc == 0)
            rc = st.bindInt(&id, &ind[0]);
        if (rc == 0)
            rc = st.defineInt(&index_id, &ind[1]);
        if (rc == 0)
            rc = st.execute();
        if (rc == 0)
            rc = st.fetch();
        if (rc == DB_CLI_END_OF_ROWS)
            return DB_XML_COLUMN_NOT_FOUND;
        if (rc != 0)
            return st.failed(rc);
    }
    // The indicator is tested as well as the value, since a null column need not write anything to
    // index_id.
    if (ind[1] == SQL_NULL_DATA || index_id <= 0)
        return 0;
    const int rc = db_xmlindex_get_info_by_id(conn, index_id, &out->index);
    if (rc != 0)
        return rc;
    out->found = out->index.index_type == 1 || out->index.index_type == 2;
    return 0;
}

} // namespace

int DB_xml_parse_doc(_DB_ConnectionRecord* conn, const unsigned char* document, LONG length,
                     const _ZE_XmlIndexInfo* index, int case_sensitive, DB_XmlTagValues* values,
                     DB_XmlTagValues* conflicts, WCHAR** text, int32_t* text_bytes,
                     WCHAR* encoding) {
    if (conn == nullptr)
        return -65;
    // Collected in a local buffer with as many units as err_msg1, because the error record is
    // cleared before the message is copied in.
    WCHAR message[sizeof conn->xerr.err_msg1 / sizeof(WCHAR)];
    const int rc = zel_xml_parse_document(conn->error_log, document, length, index, case_sensitive,
                                          values, conflicts, text, text_bytes, encoding, message,
                                          sizeof message / sizeof(WCHAR));
    if (rc == DB_XML_PARSE_ERROR || rc == DB_XML_TAG_CONFLICT) {
        std::memset(&conn->xerr, 0, sizeof conn->xerr);
        conn->xerr.zel_error = rc;
        // One unit less than the field holds, so the last one keeps the zero from the memset and
        // the message stays terminated.
        ZES_wstrncpy(conn->xerr.err_msg1, message, sizeof conn->xerr.err_msg1 / sizeof(WCHAR) - 1);
    }
    return rc;
}

int db_xml_store_document(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column, LONG doc_id,
                          const unsigned char* document, LONG length) {
    return storeOrReplace(conn, column, doc_id, document, length, false);
}

int db_xml_replace_document(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column, LONG doc_id,
                            const unsigned char* document, LONG length) {
    return storeOrReplace(conn, column, doc_id, document, length, true);
}

// Deletes the index rows before the documents, one statement per table for all the ids. The index
// table is skipped when the cached entry has no index.
int db_xml_delete_documents(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column,
                            const LONG* doc_ids, int count) {
    if (conn == nullptr || column == nullptr || (count > 0 && doc_ids == nullptr))
        return -65;
    for (const std::u16string& table :
         {idxTable(conn, column->column_id), docTable(conn, column->column_id)}) {
        if (table == idxTable(conn, column->column_id) && !indexed(column))
            continue;
        Stmt st(conn);
        std::u16string sql = sqlf("DELETE FROM %U WHERE %U IN (", table.c_str(), u"zel_xml_id");
        // Builds one marker per id: for a count of 3 the list reads "?,?,? )". With no ids it
        // stays open, which is why the function returns before the prepare.
        for (int i = 0; i < count; ++i)
            sql += i + 1 < count ? u"?," : u"? )";
        if (count <= 0)
            return 0;
        // Both vectors have their full size before the first bind, because the statement holds the
        // addresses of their elements until it runs.
        std::vector<int32_t> ids(doc_ids, doc_ids + count);
        std::vector<SQLLEN> inds(size_t(count), 0);
        int rc = st.prepare(sql);
        for (int i = 0; i < count && rc == 0; ++i)
            rc = st.bindInt(&ids[size_t(i)], &inds[size_t(i)]);
        if (rc == 0)
            rc = st.execute();
        // Ids without rows are accepted, so deleting a document that is already gone succeeds.
        if (rc != 0 && rc != DB_CLI_NO_ROWS)
            return st.failed(rc);
    }
    return 0;
}

// On success the caller owns *out and frees it with ZES_free. Once the arguments are accepted,
// both outputs are cleared, so a later error leaves null and 0.
int db_xml_read_document(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column, LONG doc_id,
                         unsigned char** out, LONG* out_length) {
    if (conn == nullptr || column == nullptr || out == nullptr || out_length == nullptr)
        return -65;
    *out = nullptr;
    *out_length = 0;
    const bool wide = (column->xflags & DB_XML_UNCOMPRESSED) &&
                      (column->xflags & (DB_XML_AS_CLOB | DB_XML_AS_NCLOB));
    std::vector<unsigned char> stored, fetched;
    bool found = false;
    int rc = readStored(conn,
                        sqlf("SELECT xml_doc FROM %U WHERE %U = ?",
                             docTable(conn, column->column_id).c_str(), u"zel_xml_id"),
                        doc_id, wide, &stored, &found);
    if (rc != 0)
        return rc;
    if (!found)
        return DB_CLI_NO_ROWS;
    rc = fetchedForm(conn, column, stored, &fetched);
    if (rc != 0)
        return rc;
    *out = static_cast<unsigned char*>(ZES_malloc(fetched.size() + 1));
    if (*out == nullptr)
        return -12;
    std::memcpy(*out, fetched.data(), fetched.size());
    *out_length = LONG(fetched.size());
    return 0;
}

// Does for bytes the caller has already read what db_xml_read_document does for a document id. For
// an uncompressed CLOB or NCLOB column the bytes must be UTF-16, since fetchedForm converts them
// back from that.
int db_xml_fetched_form(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column,
                        const void* stored, int64_t bytes, unsigned char** out, LONG* out_length) {
    if (conn == nullptr || column == nullptr || out == nullptr || out_length == nullptr ||
        bytes < 0 || (stored == nullptr && bytes > 0) || bytes > 0x7fffffff)
        return -65;
    *out = nullptr;
    *out_length = 0;
    const auto* at = static_cast<const unsigned char*>(stored);
    std::vector<unsigned char> fetched;
    // A null pointer with 0 bytes makes an empty range, which is why the check above lets that
    // pair through.
    int rc = fetchedForm(conn, column, std::vector<unsigned char>(at, at + bytes), &fetched);
    if (rc != 0)
        return rc;
    *out = static_cast<unsigned char*>(ZES_malloc(fetched.size() + 1));
    if (*out == nullptr)
        return -12;
    if (!fetched.empty())
        std::memcpy(*out, fetched.data(), fetched.size());
    *out_length = LONG(fetched.size());
    return 0;
}

int db_xml_document_bytes(const unsigned char* fetched, LONG length, unsigned char** out,
                          LONG* out_length) {
    // The length must cover the whole prefix, or the test of the mark byte would read past the
    // end.
    if (fetched == nullptr || out == nullptr || out_length == nullptr ||
        length < DB_XML_PREFIX_BYTES)
        return -65;
    if (fetched[kMarkByte] != kUncompressedMark)
        return db_xml_inflate(fetched, length, out, out_length);
    // The payload is whatever follows the prefix up to the given length.
    std::vector<unsigned char> bytes(fetched + DB_XML_PREFIX_BYTES, fetched + length);
    *out = static_cast<unsigned char*>(ZES_malloc(bytes.size() + 1));
    if (*out == nullptr)
        return -12;
    if (!bytes.empty())
        std::memcpy(*out, bytes.data(), bytes.size());
    *out_length = LONG(bytes.size());
    return 0;
}

int S_set_doc_property(_DB_ConnectionRecord* conn, int32_t column_id, LONG doc_id, int property) {
    Stmt st(conn);
    int32_t id = doc_id, value = property;
    SQLLEN ind[2] = {0, 0};
    int rc = st.prepare(sqlf("UPDATE %U SET doc_property = ? WHERE %U = ?",
                             docTable(conn, column_id).c_str(), u"zel_xml_id"));
    if (rc == 0)
        rc = st.bindInt(&value, &ind[0]);
    if (rc == 0)
        rc = st.bindInt(&id, &ind[1]);
    if (rc == 0)
        rc = st.execute();
    // A document without a row is not an error: there is then no property to set.
    return rc == 0 || rc == DB_CLI_NO_ROWS ? 0 : st.failed(rc);
}

// Passing no definition makes the other overload look up the index that the column's record names
// now.
int DB_xml_index_values(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column_name) {
    return DB_xml_index_values(conn, table, column_name, nullptr);
}

// Adds index rows and deletes none, so rows about to be written again must be gone before the
// call. Tags in the given definition whose rows stay carry id 0 and are skipped. Conflicts are
// recorded in doc_property and do not change the return value.
int DB_xml_index_values(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column_name,
                        const _ZE_XmlIndexInfo* index) {
    if (conn == nullptr || table == nullptr || column_name == nullptr)
        return -65;
    DB_instance_clear_xerr(conn);
    const DB_XmlCacheEntry* column = nullptr;
    int rc = db_xml_cache_get_named(conn, table, column_name, &column);
    if (rc != 0)
        return rc;
    // Without a definition in hand, the one the column's record names now
    // (just given, maybe): every tag gets rows.
    StoredIndex stored;
    if (index == nullptr) {
        rc = storedIndex(conn, column->column_id, &stored);
        if (rc != 0 || !stored.found)
            return rc;
        // Points into stored, which is declared at function level so that the definition lasts
        // through the whole loop over the documents.
        index = &stored.index;
    }
    // The ids and properties first; each document is read on its own.
    std::vector<std::pair<int32_t, int32_t>> docs;
    {
        Stmt st(conn);
        int32_t id = 0, property = 0;
        SQLLEN ind[2] = {0};
        rc = st.prepare(sqlf("SELECT %U, doc_property FROM %U ORDER BY 1", u"zel_xml_id",
                             docTable(conn, column->column_id).c_str()));
        if (rc == 0)
            rc = st.defineInt(&id, &ind[0]);
        if (rc == 0)
            rc = st.defineInt(&property, &ind[1]);
        if (rc == 0)
            rc = st.execute();
        while (rc == 0 && (rc = st.fetch()) == 0)
            docs.emplace_back(id, ind[1] == SQL_NULL_DATA ? 0 : property);
        // Reaching the end of the rows is the one good way out of the loop; an error from the
        // prepare, the defines or the execute skips the loop and is caught here too.
        if (rc != DB_CLI_END_OF_ROWS)
            return st.failed(rc);
    }
    for (const auto& d : docs) {
        unsigned char* fetched = nullptr;
        LONG fetchedLength = 0;
        rc = db_xml_read_document(conn, column, d.first, &fetched, &fetchedLength);
        unsigned char* bytes = nullptr;
        LONG length = 0;
        if (rc == 0)
            rc = db_xml_document_bytes(fetched, fetchedLength, &bytes, &length);
        // Freed before rc is tested, so the error return needs no cleanup of its own.
        ZES_free(fetched);
        if (rc != 0)
            return rc;
        Values v;
        rc = parse(conn, column, bytes, length, index, &v);
        // The values are still used after this, so they must not point into the document's bytes.
        ZES_free(bytes);
        if (rc != 0)
            return rc;
        rc = S_insert_indexed_tags(conn, column, d.first, v, index);
        if (rc != 0 && rc != DB_XML_TAG_CONFLICT)
            return rc;
        const bool conflicts = rc == DB_XML_TAG_CONFLICT || v.conflicts.count > 0;
        // Writes the property only when it changes: 0 or null with a conflict becomes 1, 1 without
        // a conflict becomes 0, and 1 with a conflict is left alone. The other branch resets rc,
        // because a conflict code left in it would end the loop at the test below.
        if (conflicts != (d.second == 1))
            rc = S_set_doc_property(conn, column->column_id, d.first, conflicts ? 1 : 0);
        else
            rc = 0;
        if (rc != 0)
            return rc;
    }
    return 0;
}
