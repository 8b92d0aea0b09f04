// GET_COLLECTION_INFO: the tags of the catalogue's XML index and the words
// indexed under a tag; and one user's stored XML as a file.

#include <cctype>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "MDSearchKit.h"
#include "MetadataServer.h"
#include "kellstreamio.h"
#include "kellutil.h"

using namespace XERCES_CPP_NAMESPACE;
using namespace mdsearch;

// Answers collection requests by sending XML to the client and, for a stored user record, by
// writing a file to the output directory. DoCollectionInfo reads the request's attributes, sends
// the response head, lets one listing method send its elements and then closes the response. The
// listings work on the connection and table names held in m_current. Those that query the
// catalogue gather their elements in one string and send it at the end, so an error return before
// that point sends no partial list. ZEOutputMetadataUsers is not reached from DoCollectionInfo and
// stands apart.
int MetadataServer::DoCollectionInfo(DOMNode* element, IOruServerOutputStream* out) {
    const COruUString collection = mdAttribute(element, u"collection");
    if (collection.isEmpty())
        return sendError(out, "msgNOCOLLECTIONTYPE");
    COruUString tag = mdAttribute(element, u"tag");
    const COruUString zcodeText = mdAttribute(element, u"zcode");
    // A missing zcode becomes 0, which the listings take as no filter, so asking for zcode 0 is
    // the same as leaving it out.
    const long zcode = zcodeText.isEmpty() ? 0 : zcodeText.toLong();
    COruUString orderBy = mdAttribute(element, u"orderby");
    // The order ends up as a column name in the word query. A missing one becomes Word and queries
    // becomes Queries; other text is passed on as it came and is checked in
    // ZEOutputMetadataWordsTag.
    if (orderBy.isEmpty())
        orderBy = COruUString(u"Word");
    else if (orderBy.isEqualTo(COruUString(u"queries")))
        orderBy = COruUString(u"Queries");
    sendString(out, m_responseHead);
    sendString(out, COruUString(u"<COLLECTION_INFO>"));
    // A collection other than words or tags is not an error here: the client gets an empty
    // COLLECTION_INFO element.
    if (collection.isEqualTo(COruUString(u"words"))) {
        if (tag.isEmpty() && zcode == 0)
            ZEOutputMetadataWords(out, orderBy);
        else
            ZEOutputMetadataWordsTag(out, tag, zcode, orderBy);
    } else if (collection.isEqualTo(COruUString(u"tags"))) {
        ZEOutputMetadataTags(out, zcode);
    }
    sendString(out, COruUString(u"</COLLECTION_INFO>"));
    return sendDone(out, m_responseTail);
}

// Walks from the XML column's info to its index and from there to the index's tags, then writes
// one TAG element for each tag kept. With zcode 5, a tag whose alias is 5 is listed and one whose
// alias is 6 is skipped; with zcode 0 the alias is not even read.
bool MetadataServer::ZEOutputMetadataTags(IOruServerOutputStream* out, long zcode) {
    _InstanceData* s = m_current;
    ZE_XMLCOLUMNINFO column = nullptr;
    ZE_XMLINDEXINFO index = nullptr;
    ZE_XMLTAGINFO* tags = nullptr;
    LONG count = 0;
    // The handles start as null and are freed only when set, so this can run after a failure at
    // any step. Every return below has to call it first.
    auto release = [&]() {
        if (tags)
            ZE_xmltaginfo_free_array(count, tags);
        if (index)
            ZE_xmlindexinfo_free(index);
        if (column)
            ZE_xmlcolumninfo_free(column);
    };
    int rc = ZE_xmlcolumninfo_create(&column);
    // Each step runs only while rc is 0, so the first failure skips the rest and its code reaches
    // the single report below.
    if (rc == 0)
        rc = ZE_xmlindexinfo_create(&index);
    if (rc == 0) {
        const COruUString table(s->table(ORU_MD_SLOT_MAIN), nullptr);
        rc = ZE_xmlcolumn_get_infoW(
            s->connection, reinterpret_cast<const WCHAR*>(table.getBuffer()), u"XML", column);
    }
    if (rc == 0)
        rc = ZE_xmlcolumninfo_get_index(column, index);
    if (rc == 0)
        rc = ZE_xmlindexinfo_get_tags(index, &count, &tags);
    if (rc != 0) {
        release();
        return printError(rc, "ZE_xmlcolumninfo_create", nullptr);
    }
    COruUString list;
    for (LONG i = 0; i < count; ++i) {
        if (zcode != 0) {
            LONG alias = 0;
            if ((rc = ZE_xmltaginfo_get_alias(tags[i], &alias)) != 0) {
                release();
                return printError(rc, "ZE_xmltaginfo_get_alias", nullptr);
            }
            if (alias != zcode)
                continue;
        }
        char name[1024] = {0};
        if ((rc = ZE_xmltaginfo_get_name(tags[i], name)) != 0) {
            release();
            return printError(rc, "ZE_xmltaginfo_get_name", nullptr);
        }
        LONG type = 0;
        if ((rc = ZE_xmltaginfo_get_data_type(tags[i], &type)) != 0) {
            release();
            return printError(rc, "ZE_xmltaginfo_get_data_type", nullptr);
        }
        COruUString text(name, s->codePage);
        trim(text);
        // A type code without a name here is listed as UNKNOWN, so the tag still appears.
        const char16_t* typeName =
            type == 1 ? u"STRING" : (type == 2 ? u"DOUBLE" : (type == 3 ? u"VARCHAR" : u"UNKNOWN"));
        list.append(u"<TAG value=\"");
        list.append(text);
        list.append(u"\" indextype=\"");
        list.append(reinterpret_cast<const UChar*>(typeName));
        list.append(u"\" />");
    }
    sendString(out, list);
    release();
    return true;
}

bool MetadataServer::ZEOutputMetadataWordsTag(IOruServerOutputStream* out, COruUString& tag,
                                              long zcode, COruUString& orderBy) {
    _InstanceData* s = m_current;
    // The catalogue keeps no word tables; their slots name them when a
    // catalogue has them.
    const std::string W = s->table(1), WI = s->table(4), X = "ZEL_XML_TAGS";
    // The order is pasted into the SQL as a column name, where quoting as a text value would not
    // help, so only letters, digits and underscores pass. "Queries" is kept, while "Word, x" fails
    // on its comma and falls back to Word, as an empty order does.
    std::string order = orderBy.toUTF8();
    bool plain = !order.empty();
    for (char c : order)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            plain = false;
    if (!plain)
        order = "Word";
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(s->connection, &stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    // The sort column is selected beside Word because SELECT DISTINCT generally allows ordering
    // only by selected columns. Only column 1 is bound below, so its value is never read.
    std::string sql = "SELECT DISTINCT " + W + ".Word, " + W + "." + order + " FROM " + W + ", " +
                      X + ", " + WI + " WHERE " + WI + ".WordID = " + W + ".WordID AND " + WI +
                      ".TagID = " + X + ".TagID AND ";
    if (zcode == 0)
        sql += X + ".FullTag = '" + mdNarrow(mdQuoted(tag), s->codePage) + "'";
    else
        sql += X + ".ZCode = " + std::to_string(zcode);
    // Words run upwards from A; another column runs downwards, so its largest values come first.
    sql += " ORDER BY " + W + "." + order + (order == "Word" ? " ASC" : " DESC");
    // Empty slots would leave gaps in the SQL, so a missing table is reported before the statement
    // is prepared.
    if (W.empty() || WI.empty())
        return printError(ZE_TABLE_NOEXIST, "ZE_stream_prepare_sql", stream);
    if ((rc = ZE_stream_prepare_sql(stream, sql.c_str())) != 0)
        return printError(rc, "ZE_stream_prepare_sql", stream);
    char word[256] = {0};
    SHORT wordNull = 0;
    if ((rc = ZE_stream_bind_output_column(stream, 1, word, &wordNull)) != 0)
        return printError(rc, "ZE_stream_bind_output_column", stream);
    COruUString list;
    if (ZE_stream_execute(stream) == 0) {
        while (ZE_stream_fetch(stream) == 0) {
            // Each fetch refills the same bound buffer, so the word is copied out before the next
            // one.
            COruUString text(word, s->codePage);
            trim(text);
            list.append(u"<WORD value=\"");
            list.append(text);
            list.append(u"\" />");
        }
    }
    sendString(out, list);
    rc = ZE_stream_free(stream);
    if (rc != 0)
        printError(rc, "ZE_stream_free", nullptr);
    return true;
}

bool MetadataServer::ZEOutputMetadataWords(IOruServerOutputStream*, COruUString&) {
    return true;
}

bool MetadataServer::ZEOutputMetadataUsers(COruUString& userName, IOruServerOutputStream* out) {
    _InstanceData* s = m_current;
    const std::string u = s->table(ORU_MD_SLOT_USERS);
    const std::string name = mdNarrow(userName, s->codePage);
    // The name becomes part of a file name in the output directory: one
    // that would reach outside it is refused as an unwritable file.
    const bool pathSafe = name.find_first_of("/\\") == std::string::npos && name != "." &&
                          name != ".." && !userName.isEmpty();
    ScopedQuery q;
    int rc = ZE_stream_create(s->connection, &q.stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    rc = ZE_sql_construct_alloc(1, &q.construct);
    if (rc != 0)
        return printError(rc, "ZE_sql_construct_alloc", nullptr);
    constructTable(q.construct, 0, u);
    q.construct->num_tables = 1;
    std::string where = "UserName = '" + mdNarrow(mdQuoted(userName), s->codePage) + "'";
    // The construct only borrows this string's buffer. The string must live through the query
    // call, and the pointer is cleared straight after it, on success and failure alike.
    q.construct->where = &where[0];
    std::string column = u + ".Xml";
    const char* columns[] = {column.c_str()};
    rc = ZE_stream_query(q.stream, 1, columns, q.construct);
    q.construct->where = nullptr;
    if (rc != 0)
        return printError(rc, "ZE_stream_query", q.give());
    if ((rc = ZE_stream_execute(q.stream)) != 0)
        return printError(rc, "ZE_stream_execute", q.give());
    COruUString list;
    while (ZE_stream_fetch(q.stream) == 0) {
        ZE_BLOB_INFO blob = {0, nullptr};
        rc = ZE_stream_get_blob(q.stream, 1, &blob);
        const std::string file = "MetadataUser" + name + ".xml";
        COruUString path(s->outputPath);
        const COruUString fileName(file.c_str(), s->codePage);
        path.addFile(fileName);
        // The file is opened before the blob is examined, so a row without XML still leaves an
        // empty file and a USER entry.
        OruFile* f = pathSafe ? veloru_fopen(path, "w") : nullptr;
        if (!f) {
            // The blob is freed only when reading it returned 0, here and on the normal path
            // below.
            if (rc == 0)
                ZE_blob_free(&blob);
            Formattable arg(path);
            printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgCANTOPENFILE", &arg);
            return false;
        }
        if (rc == 0 && blob.blob_length > 0)
            veloru_fwrite(blob.blob_buffer, 1, static_cast<size_t>(blob.blob_length), f);
        veloru_fclose(f);
        if (rc == 0)
            ZE_blob_free(&blob);
        COruUString escaped(userName);
        escaped.Escape();
        list.append(u"<USER name=\"");
        list.append(escaped);
        list.append(u"\" url=\"");
        // For user anna the file is MetadataUseranna.xml, and the url is the output URL, a slash
        // and that name.
        list.append(s->outputUrl);
        list.append(u"/");
        list.append(fileName);
        list.append(u"\" />");
    }
    sendString(out, list);
    return true;
}
