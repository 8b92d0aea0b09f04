// Stored documents read from the catalogue and queued as METADATA_DATASET
// elements: the prepared search run, sorted and paged, and one document by
// its id; each document's XML text and thumbnail written as files.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MDSearchKit.h"
#include "MetadataServer.h"
#include "kellstreamio.h"
#include "kellutil.h"
#include "zelschema.h"

using namespace mdsearch;

namespace {

// Two entry points, one for a prepared search and one for a single id, each build a column list
// and a Layout saying where each column stands, then pass fetched rows to writeRow. That function
// reads values by position, writes the files and hands everything to OutputDataset. For full
// output it calls readXml, which opens a second stream while the row's own stream is still open. A
// change to a column list must be matched in its Layout, because nothing else ties the two
// together. The constant here is the return code that the readers treat as a null value and not as
// a failure.
const int kNull = -1004;

// Links the one-letter service type stored with a document to the content and type texts given to
// OutputDataset.
struct Letter {
    char letter;
    const char16_t* content;
    const char16_t* type;
};
// Only A, B and C carry a type text, which tells the three kinds of liveData apart. Each letter
// may stand here once, since the lookup in writeRow does not stop at a match and a later duplicate
// would win.
const Letter kLetters[] = {
    {'A', u"liveData", u"image"},        {'B', u"liveData", u"feature"},
    {'C', u"liveData", u"wms"},          {'D', u"liveData", u""},
    {'E', u"downloadableData", u""},     {'F', u"offlineData", u""},
    {'G', u"staticMapImage", u""},       {'H', u"document", u""},
    {'I', u"application", u""},          {'J', u"geographicService", u""},
    {'K', u"clearinghouse", u""},        {'L', u"mapFiles", u""},
    {'M', u"geographicActivities", u""}, {'U', u"unknown", u""},
};

// Pairs a sort word from the request with a column and its direction, ready to follow a table name
// and a dot.
struct SortKey {
    const char16_t* word;
    const char* column;
};
const SortKey kSortKeys[] = {
    {u"relevance", "Relevance DESC"},
    {u"local_area", "FootprintArea ASC"},
    {u"global_area", "FootprintArea DESC"},
    {u"contenttype", "ServiceType ASC"},
    {u"date", "UpdateDate ASC"},
    {u"date_desc", "UpdateDate DESC"},
    {u"name", "DatasetName ASC"},
};

// Returns fixed text only, so the request's own words never enter the ORDER BY clause. An empty
// key sorts by name, and an unknown one gives null, which ZEOutputMetadata answers by returning
// false.
const char* sortColumn(const COruUString& key) {
    if (key.isEmpty())
        return "DatasetName ASC";
    for (const SortKey& k : kSortKeys)
        if (key.isEqualTo(COruUString(reinterpret_cast<const UChar*>(k.word))))
            return k.column;
    return nullptr;
}

// Where each value of a row stands (0: not selected).
struct Layout {
    // Positions count from 1. writeRow tests only docId, thumbnail and extra for 0 before using
    // them; the other positions it reads must be set by both callers. extra is the first of a run
    // of response columns, not a single one.
    short docId, uuid, name, user, onlink, updated, children, siblings, isPrivate, folder, refCount,
        server, service, serviceType, indexStatus, footprint, thumbnail, xml, extra;
};

} // namespace

// The stored XML text of one document ("" for none), read on its own
// stream from the documents table alone, where the engine hands the column
// over as a document.
static bool readXml(MetadataServer& server, _InstanceData* s, long docId, std::string& text) {
    text.clear();
    // Builds the query in steps guarded by rc, so the first failure skips the later calls and is
    // reported once after the query info has been freed.
    ZE_QUERYINFO query = nullptr;
    int rc = ZE_queryinfo_create(&query);
    if (rc != 0)
        return server.printError(rc, "ZE_queryinfo_create", nullptr);
    std::string table = s->table(ORU_MD_SLOT_MAIN);
    char column[] = "XML";
    CHAR* tables[] = {&table[0]};
    CHAR* columns[] = {column};
    const std::string where = "DocID = " + std::to_string(docId);
    ZE_STREAM stream = nullptr;
    rc = ZE_queryinfo_set_tables(query, 1, tables, nullptr);
    if (rc == 0)
        rc = ZE_queryinfo_set_columns(query, 1, columns);
    if (rc == 0)
        rc = ZE_queryinfo_set_where_clause(query, where.c_str());
    if (rc == 0)
        rc = ZE_stream_create(s->connection, &stream);
    if (rc == 0)
        rc = ZE_stream_query_with_info(stream, query);
    // Freed here whether or not the query worked, so the exits below have only the stream and the
    // document handle to deal with.
    ZE_queryinfo_free(query);
    if (rc == 0)
        rc = ZE_stream_execute(stream);
    if (rc == 0)
        rc = ZE_stream_fetch(stream);
    // No row for this id counts as success with empty text, and the caller then writes an empty
    // file.
    if (rc == ZE_FINISHED) {
        ZE_stream_free(stream);
        return true;
    }
    if (rc != 0)
        return server.printError(rc, "ZE_stream_query_with_info", stream);
    ZE_XMLDOCHANDLE doc = nullptr;
    if ((rc = ZE_xmldoc_create(&doc)) != 0)
        return server.printError(rc, "ZE_xmldoc_create", stream);
    rc = ZE_stream_get_xml(stream, 1, &doc->stored);
    if (rc == 0) {
        LONG length = 0;
        rc = ZE_xmldoc_get_length(doc, &length);
        if (rc != 0) {
            ZE_xmldoc_free(doc);
            return server.printError(rc, "ZE_xmldoc_get_length", stream);
        }
        if (length > 0) {
            // One character more than the length leaves room for a terminating zero, and the
            // resize afterwards drops it: a length of 12 gives a buffer of 13 and a text of 12.
            text.assign(static_cast<size_t>(length) + 1, '\0');
            if ((rc = ZE_xmldoc_get_text(doc, &text[0])) != 0) {
                ZE_xmldoc_free(doc);
                return server.printError(rc, "ZE_xmldoc_get_text", stream);
            }
            text.resize(static_cast<size_t>(length));
        }
    } else if (rc != kNull) {
        // A null document skips this branch and leaves the text empty; any other code is reported.
        ZE_xmldoc_free(doc);
        return server.printError(rc, "ZE_stream_get_xml", stream);
    }
    ZE_xmldoc_free(doc);
    ZE_stream_free(stream);
    return true;
}

// One row read and queued; false after a report when a value cannot be read
// or a file cannot be written.
static bool writeRow(MetadataServer& server, _InstanceData* s, ZE_STREAM stream, const Layout& at,
                     long docId, bool fullOutput, bool thumbnail, IOruServerOutputStream* out) {
    const char* cp = s->codePage;
    COruUString uuid, name, owner, onlink, serverText, service, letter;
    LONG updated = 0, children = 0, siblings = 0, isPrivate = 0, folder = 0, refCount = 0,
         indexStatus = 0;
    int rc = 0;
    // A search selects the id with each row. For a single document the position is 0 and the
    // caller's docId stands. The id matters beyond this row's values, as it names the output files
    // and finds the XML text.
    if (at.docId) {
        LONG id = 0;
        if ((rc = ZE_stream_get_integer(stream, at.docId, &id)) != 0)
            return server.printError(rc, "ZE_stream_get_integer", nullptr);
        docId = id;
    }
    if ((rc = readUuid(stream, at.uuid, cp, uuid)) != 0)
        return server.printError(rc, "ZE_stream_get_uuid", nullptr);
    if ((rc = readText(stream, at.name, cp, name)) != 0 && rc != kNull)
        return server.printError(rc, "ZE_stream_get_string", nullptr);
    if ((rc = readText(stream, at.user, cp, owner)) != 0 && rc != kNull)
        return server.printError(rc, "ZE_stream_get_string", nullptr);
    if ((rc = readText(stream, at.onlink, cp, onlink)) != 0 && rc != kNull)
        return server.printError(rc, "ZE_stream_get_string", nullptr);
    // Integer columns are listed with their targets so that one loop reads them all under the same
    // null rule.
    const struct {
        short column;
        LONG* value;
        bool nullable;
    } integers[] = {{at.updated, &updated, true},        {at.children, &children, true},
                    {at.siblings, &siblings, true},      {at.isPrivate, &isPrivate, true},
                    {at.folder, &folder, true},          {at.refCount, &refCount, true},
                    {at.indexStatus, &indexStatus, true}};
    for (const auto& n : integers) {
        rc = ZE_stream_get_integer(stream, n.column, n.value);
        // A null integer becomes 0, so a null Private or Folder is later written as false.
        if (rc == kNull && n.nullable) {
            *n.value = 0;
            continue;
        }
        if (rc != 0)
            return server.printError(rc, "ZE_stream_get_integer", nullptr);
    }
    if ((rc = readText(stream, at.server, cp, serverText)) != 0 && rc != kNull)
        return server.printError(rc, "ZE_stream_get_string", nullptr);
    if ((rc = readText(stream, at.service, cp, service)) != 0 && rc != kNull)
        return server.printError(rc, "ZE_stream_get_string", nullptr);
    if ((rc = readText(stream, at.serviceType, cp, letter)) != 0 && rc != kNull)
        return server.printError(rc, "ZE_stream_get_string", nullptr);
    COruUString content, serviceType;
    // A stored type that is null, longer than one letter or not in the table leaves both texts
    // empty.
    if (letter.length() == 1) {
        for (const Letter& l : kLetters) {
            if (letter.charAt(0) == static_cast<UChar>(l.letter)) {
                content = COruUString(reinterpret_cast<const UChar*>(l.content));
                serviceType = COruUString(reinterpret_cast<const UChar*>(l.type));
            }
        }
    }
    // The footprint's extent; a document without a footprint has an empty
    // envelope.
    SgShapeEnvelope envelope = {0, 0, 0, 0};
    // The shape is created in the catalogue's coordinate reference and must be freed on every path
    // from here, including the error returns before the normal free.
    ZE_SHAPE shape = nullptr;
    rc = ZE_shape_create(s->coordRef, &shape);
    if (rc != 0)
        return server.printError(rc, "ZE_shape_create", nullptr);
    rc = ZE_stream_get_shape(stream, at.footprint, shape);
    if (rc == 0) {
        ZE_ENVELOPE e = {0, 0, 0, 0};
        // A nil shape has no extent to ask for, so the envelope keeps its zeros, just as it does
        // for a null column.
        if (!ZE_shape_is_nil(shape)) {
            rc = ZE_shape_get_extent(shape, 0, &e);
            if (rc != 0) {
                ZE_shape_free(shape);
                return server.printError(rc, "ZE_shape_get_extent", nullptr);
            }
            envelope = {e.minx, e.miny, e.maxx, e.maxy};
        }
    } else if (rc != kNull) {
        ZE_shape_free(shape);
        return server.printError(rc, "ZE_stream_get_shape", nullptr);
    }
    ZE_shape_free(shape);

    COruUString thumbnailFile, xmlFile;
    // Needs both the caller's wish for a thumbnail and a selected column, since a search leaves
    // the column out when none is wanted.
    if (thumbnail && at.thumbnail) {
        ZE_BLOB_INFO blob = {0, nullptr};
        rc = ZE_stream_get_blob(stream, at.thumbnail, &blob);
        if (rc != 0 && rc != kNull)
            return server.printError(rc, "ZE_stream_get_blob", nullptr);
        // The file name is made only when there are bytes to write, so OutputDataset gets an empty
        // name for a document without a thumbnail.
        if (rc == 0 && blob.blob_length > 0) {
            server.MakeFileName(thumbnailFile, docId, "jpg");
            COruUString path(s->outputPath);
            path.addFile(thumbnailFile);
            OruFile* f = veloru_fopen(path, "wb");
            if (!f) {
                ZE_blob_free(&blob);
                Formattable arg(path);
                printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgCANTOPENFILE", &arg);
                return false;
            }
            veloru_fwrite(blob.blob_buffer, 1, static_cast<size_t>(blob.blob_length), f);
            veloru_fclose(f);
        }
        if (rc == 0)
            ZE_blob_free(&blob);
    }
    // The text is read before the file is opened, so a failed read leaves no new file behind. A
    // document without text still gets an empty file and a file name.
    if (fullOutput) {
        std::string text;
        if (!readXml(server, s, docId, text))
            return false;
        server.MakeFileName(xmlFile, docId, "xml");
        COruUString path(s->outputPath);
        path.addFile(xmlFile);
        OruFile* f = veloru_fopen(path, "w");
        if (!f) {
            Formattable arg(path);
            printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgCANTOPENFILE", &arg);
            return false;
        }
        if (!text.empty())
            veloru_fwrite(text.data(), 1, text.size(), f);
        veloru_fclose(f);
    }
    COruUString extra;
    // Response columns are read from at.extra onwards in the order of responseColumns, which is
    // the order in which both callers append them. With extra at 17, the second column is read
    // from position 18. A null value gives an attribute with empty text.
    for (int i = 0; at.extra && i < s->responseColumns.getCount(); ++i) {
        COruUString value;
        rc = readText(stream, static_cast<short>(at.extra + i), cp, value);
        if (rc != 0 && rc != kNull)
            return server.printError(rc, "ZE_stream_get_string", nullptr);
        extra.append(s->responseColumns[i]);
        extra.append(u"=\"");
        extra.append(value);
        extra.append(u"\" ");
    }
    // The counts are reduced to a yes or no: 0 gives false, 1 or more gives true.
    COruUString childrenText(children >= 1 ? u"true" : u"false");
    COruUString siblingsText(siblings >= 1 ? u"true" : u"false");
    COruUString privateText(isPrivate != 0 ? u"true" : u"false");
    COruUString folderText(folder != 0 ? u"true" : u"false");
    server.OutputDataset(name, owner, uuid, onlink, serverText, service, serviceType, content,
                         xmlFile, thumbnailFile, childrenText, siblingsText, privateText,
                         folderText, refCount, envelope, extra, indexStatus, updated,
                         fullOutput ? 1 : 0, thumbnail ? 1 : 0, out);
    return true;
}

// Queries the document together with its owner and sends each row found through writeRow with the
// thumbnail always on. An id without a matching row queues nothing and still returns true.
bool MetadataServer::ZEOutputMetadataByDocID(long docId, IOruServerOutputStream* out,
                                             bool fullOutput, bool) {
    _InstanceData* s = m_current;
    const std::string t = s->table(ORU_MD_SLOT_MAIN);
    const std::string u = s->table(ORU_MD_SLOT_USERS);
    // The administrative table is joined only if response columns were set and the table is known;
    // otherwise its columns and its condition are both left out.
    const bool admin = s->responseColumns.getCount() > 0 && !s->adminTable.isEmpty();
    const std::string a = mdNarrow(s->adminTable, nullptr);
    ScopedQuery q;
    int rc = ZE_stream_create(s->connection, &q.stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    rc = ZE_sql_construct_alloc(4, &q.construct);
    if (rc != 0)
        return printError(rc, "ZE_sql_construct_alloc", nullptr);
    constructTable(q.construct, 0, t);
    constructTable(q.construct, 1, u);
    q.construct->num_tables = 2;
    if (admin) {
        if (!constructTable(q.construct, 2, a))
            return false;
        q.construct->num_tables = 3;
    }
    // These are inner joins, so a document whose owner has no row in the users table, or which has
    // no row in the joined administrative table, is not returned.
    std::string where =
        t + ".DocID = " + std::to_string(docId) + " AND " + t + ".Owner = " + u + ".UserID";
    if (admin)
        where += " AND " + t + ".DocUUID = " + a + "." + mdNarrow(s->adminIdColumn, nullptr);
    q.construct->where = &where[0];
    std::vector<std::string> names = {
        t + ".DocUUID",     t + ".DatasetName", u + ".UserName",    t + ".Onlink",
        t + ".UpdateDate",  t + ".NumChildren", t + ".NumSiblings", t + ".Private",
        t + ".Folder",      t + ".RefCount",    t + ".Server",      t + ".Service",
        t + ".ServiceType", t + ".Footprint",   t + ".Thumbnail",   t + ".IndexStatus"};
    // With the 16 names above, the response columns start at position 17.
    const short extraAt = static_cast<short>(names.size() + 1);
    for (int i = 0; admin && i < s->responseColumns.getCount(); ++i)
        names.push_back(a + "." + mdNarrow(s->responseColumns[i], nullptr));
    // Pointers are taken only after the last name has been added, because growing the vector could
    // move the strings and leave the pointers dangling.
    std::vector<const char*> columns;
    for (const std::string& n : names)
        columns.push_back(n.c_str());
    rc = ZE_stream_query(q.stream, static_cast<SHORT>(columns.size()), columns.data(), q.construct);
    q.construct->where = nullptr;
    if (rc != 0)
        return printError(rc, "ZE_stream_query (ZEOutputMetadataByDocID)", q.give());
    // The values follow the field order of Layout, not the select order: IndexStatus is selected
    // last, at 16, but its field comes before footprint at 14 and thumbnail at 15. DocID is not
    // selected, hence the 0.
    Layout at = {0,
                 1,
                 2,
                 3,
                 4,
                 5,
                 6,
                 7,
                 8,
                 9,
                 10,
                 11,
                 12,
                 13,
                 16,
                 14,
                 15,
                 0,
                 static_cast<short>(admin ? extraAt : 0)};
    if (ZE_stream_execute(q.stream) != 0)
        return true;
    while (ZE_stream_fetch(q.stream) == 0) {
        if (!writeRow(*this, s, q.stream, at, docId, fullOutput, true, out))
            break;
    }
    return true;
}

bool MetadataServer::ZEOutputMetadata(long maxResults, long startResult, COruUString& sort,
                                      COruUString& sort2, int fullOutput, int thumbnail,
                                      IOruServerOutputStream* out, ZE_QUERYINFO* qinfo,
                                      ZE_FILTERA* filters) {
    _InstanceData* s = m_current;
    ZE_QUERYINFO query = *qinfo;
    // Takes charge of the caller's query info as well as the stream, and frees both on every
    // return, the stream first. The caller must not free the query info again.
    struct Owned {
        ZE_QUERYINFO qinfo;
        ZE_STREAM stream = nullptr;
        ~Owned() {
            if (stream)
                ZE_stream_free(stream);
            if (qinfo)
                ZE_queryinfo_free(qinfo);
        }
    } own{query};
    int rc = ZE_stream_create(s->connection, &own.stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    const std::string t = s->table(ORU_MD_SLOT_MAIN);
    const std::string u = s->table(ORU_MD_SLOT_USERS);
    const bool admin = s->responseColumns.getCount() > 0 && !s->adminTable.isEmpty();
    const std::string a = mdNarrow(s->adminTable, nullptr);
    const char* first = sortColumn(sort);
    // An empty second key means no second column, so it must not go through sortColumn, which
    // would turn it into a sort by name.
    const char* second = sort2.isEmpty() ? "" : sortColumn(sort2);
    if (!first || !second)
        return false;
    // Folders come first whatever the sort. With date_desc and then name, the order is Folder
    // DESC, UpdateDate DESC, DatasetName ASC, each with the table name in front.
    std::string by = "ORDER BY " + t + ".Folder DESC, " + t + "." + first;
    if (*second)
        by += ", " + t + "." + second;
    if ((rc = ZE_queryinfo_set_by_clause(query, by.c_str())) != 0)
        return printError(rc, "ZE_queryinfo_set_by_clause", nullptr);
    // The table calls get writable copies, so u and a stay as they are for the column names and
    // conditions below.
    std::string users(u), adminName(a);
    if (!S_update_table_list(&users[0], qinfo) ||
        (admin && !S_update_table_list(&adminName[0], qinfo)))
        return printError(-1, "ZE_queryinfo_set_tables", nullptr);
    // FootprintArea and Relevance have no place in the Layout and are not read; they are among the
    // columns the sort keys can name.
    std::vector<std::string> names = {t + ".DocID",       t + ".DocUUID",       t + ".DatasetName",
                                      u + ".UserName",    t + ".Onlink",        t + ".UpdateDate",
                                      t + ".NumChildren", t + ".NumSiblings",   t + ".Private",
                                      t + ".Folder",      t + ".RefCount",      t + ".Server",
                                      t + ".Service",     t + ".ServiceType",   t + ".IndexStatus",
                                      t + ".Footprint",   t + ".FootprintArea", t + ".Relevance"};
    // The first 16 positions match the list above. The thumbnail, if wanted, becomes 19, and
    // response columns then start at 20, or at 19 without it.
    Layout at = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0, 0, 0};
    if (thumbnail) {
        names.push_back(t + ".Thumbnail");
        at.thumbnail = static_cast<short>(names.size());
    }
    if (admin) {
        at.extra = static_cast<short>(names.size() + 1);
        for (int i = 0; i < s->responseColumns.getCount(); ++i)
            names.push_back(a + "." + mdNarrow(s->responseColumns[i], nullptr));
    }
    // The engine is given pointers into names, so no name may be added after this point.
    std::vector<CHAR*> columns;
    for (std::string& n : names)
        columns.push_back(&n[0]);
    if ((rc = ZE_queryinfo_set_columns(query, static_cast<LONG>(columns.size()), columns.data())) !=
        0)
        return printError(rc, "ZE_queryinfo_set_columns", nullptr);
    const WCHAR* current = nullptr;
    if ((rc = ZE_queryinfo_get_where_clauseW(query, &current)) != 0)
        return printError(rc, "ZE_queryinfo_get_where_clause", nullptr);
    // The prepared search's own condition is kept in parentheses. AND binds tighter than OR, so a
    // search such as A OR B would otherwise let rows matching B alone slip past the join to the
    // owner.
    std::string where = t + ".Owner = " + u + ".UserID ";
    if (current && *current)
        where += " AND (" +
                 mdNarrow(COruUString(reinterpret_cast<const UChar*>(current)), s->codePage) + ")";
    if (admin)
        where += " AND " + t + ".DocUUID = " + a + "." + mdNarrow(s->adminIdColumn, nullptr);
    if ((rc = ZE_queryinfo_set_where_clause(query, where.c_str())) != 0)
        return printError(rc, "ZE_queryinfo_set_where_clause", nullptr);
    if ((rc = ZE_stream_query_with_info(own.stream, query)) != 0) {
        printError(rc, "ZE_stream_query_with_info", own.stream);
        // The stream was handed to printError with the report, so it is cleared here to keep the
        // destructor from touching it.
        own.stream = nullptr;
        return false;
    }
    // Spatial filters are set between defining the query and executing it. The second entry is
    // read only when the first has a shape, so a lone filter must stand first.
    if (filters[0].shape) {
        const SHORT count = filters[1].shape ? 2 : 1;
        if ((rc = ZE_stream_set_spatial_constraints(own.stream, 2, 0, count, filters)) != 0) {
            printError(rc, "ZE_stream_set_spatial_constraints", own.stream);
            own.stream = nullptr;
            return false;
        }
    }
    long fetched = 0, written = 0;
    bool ok = true;
    rc = ZE_stream_execute(own.stream);
    if (rc != 0) {
        printError(rc, "ZE_stream_execute", nullptr);
        ok = false;
    } else {
        while ((rc = ZE_stream_fetch(own.stream)) == 0) {
            // Rows before the page are fetched but not written. With startResult 10 and maxResults
            // 5, rows 0 to 9 are passed over and rows 10 to 14 are written. A negative maxResults
            // sets no upper limit.
            if (fetched >= startResult && (maxResults < 0 || fetched < startResult + maxResults)) {
                if (!writeRow(*this, s, own.stream, at, 0, fullOutput != 0, thumbnail != 0, out))
                    return false;
                ++written;
            }
            ++fetched;
            // Stops once the page is full: in that example fetched is then 15, and that count of
            // rows read is what the head reports as total. With maxResults 0 the loop ends after
            // one row, and a negative limit never matches.
            if (written == maxResults)
                break;
        }
        // rc is 0 when the page filled up and ZE_FINISHED when the rows ran out; only other codes
        // are failures.
        if (rc != 0 && rc != ZE_FINISHED) {
            printError(rc, "ZE_stream_fetch", nullptr);
            ok = false;
        }
    }
    // Freed by hand to see the result code, then cleared so that the destructor does not free it
    // again.
    rc = ZE_stream_free(own.stream);
    own.stream = nullptr;
    if (rc != 0) {
        printError(rc, "ZE_stream_free", nullptr);
        ok = false;
    }
    if (!ok)
        return false;
    // The counts are known only after the loop, so the head is built last. Its fixed text is about
    // 120 characters and three 64-bit numbers add at most 60, which fits the buffer.
    char head[256];
    std::snprintf(head, sizeof head,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML "
                  "version=\"1.1\"><RESPONSE><METADATA numresults=\"%ld\" startresult=\"%ld\" "
                  "total=\"%ld\">",
                  written, startResult, fetched);
    COruUString headText(head, nullptr), closing;
    sendStringAppend(out, closing, headText);
    sendDone(out, m_responseTail);
    return true;
}
