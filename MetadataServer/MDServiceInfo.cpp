// Service settings records, the catalogue connection and the small look-ups
// the handlers share.

#include <cstdio>
#include <cstring>
#include <string>

#include <unicode/uchar.h>
#include <xercesc/dom/DOM.hpp>

#include "CZelWorkspaceImpl.h"
#include "IOruWorkspace.h"
#include "MDSearchKit.h"
#include "MetadataServer.h"
#include "OruObjectImpl.h"
#include "kellutil.h"

using namespace XERCES_CPP_NAMESPACE;

namespace {

// One query's stream and construct, freed when the scope ends (a stream
// handed to printError is freed there and forgotten here).
struct Query {
    ZE_STREAM stream = nullptr;
    ZE_SQL_CONSTRUCT* construct = nullptr;
    // Runs on every way out of the scope, early error returns included. A null member was never
    // made or was given away.
    ~Query() {
        if (construct)
            ZE_sql_construct_free(construct);
        if (stream)
            ZE_stream_free(stream);
    }
    // Hands the stream over to printError, which frees it; clearing the member first keeps the
    // destructor from freeing the same handle again.
    ZE_STREAM give() {
        ZE_STREAM s = stream;
        stream = nullptr;
        return s;
    }
};

// Opens the query's stream on the connection and its construct for
// `tables` tables; on failure gives the code and names the call that failed.
int openQuery(ZE_CONNECTION connection, Query& q, int tables, const char** call) {
    *call = "ZE_stream_create";
    const int rc = ZE_stream_create(connection, &q.stream);
    if (rc != 0)
        return rc;
    *call = "ZE_sql_construct_alloc";
    return ZE_sql_construct_alloc(tables, &q.construct);
}

// An identifier column of the fetched row, read as the column's type
// gives it (an identifier type, or a text on databases that keep
// identifiers as texts).
int readIdentifier(ZE_STREAM stream, SHORT column, char* value) {
    const int rc = ZE_stream_get_uuid(stream, column, value);
    return rc == -114 ? ZE_stream_get_string(stream, column, value) : rc;
}

// A name of ZE_MAX_TABLE_NAME_LEN characters is refused, since the slot must also hold the
// terminating zero. The slot is untouched on false.
bool setTable(ZE_SQL_CONSTRUCT* construct, int index, const std::string& name) {
    if (name.size() >= ZE_MAX_TABLE_NAME_LEN)
        return false;
    std::snprintf(construct->tables[index], ZE_MAX_TABLE_NAME_LEN, "%s", name.c_str());
    return true;
}

} // namespace

// ---- records ------------------------------------------------------------------------

void MetadataServer::SelectServiceInfo(COruUString& name) {
    // Makes the named record current, adding it when there is none yet. The other methods work on
    // m_current, so this comes before them; the connection follows with ResetConnection.
    for (_InstanceData& record : m_services) {
        if (record.serviceName == name) {
            m_current = &record;
            return;
        }
    }
    // The table grows by 32 records at a time; records move into it.
    if (m_services.size() == m_services.capacity())
        m_services.reserve(m_services.capacity() + 32);
    // Growing the table moves the records, which ends the validity of any pointer to one of them.
    // m_current is therefore taken from back() after the insertion.
    m_services.emplace_back(name);
    m_current = &m_services.back();
    SetTableNames("OruMetadata");
}

// From the prefix "OruMetadata" come OruMetadata, OruMetadataR, OruMetadataU, OruMetadataD and
// OruMetadataDR; the tag table keeps one fixed name whatever the prefix. Without a current record
// or a prefix nothing changes.
void MetadataServer::SetTableNames(const char* prefix) {
    if (!m_current || !prefix)
        return;
    // Prefixes are checked by the configuration; one that would not fit a
    // slot with its suffix is cut.
    auto put = [this](int slot, const std::string& name) {
        std::snprintf(m_current->catalogue[slot], ORU_MD_SLOT_SIZE, "%s", name.c_str());
    };
    const std::string p(prefix);
    put(ORU_MD_SLOT_MAIN, p);
    put(ORU_MD_SLOT_RELATIONSHIPS, p + "R");
    put(ORU_MD_SLOT_USERS, p + "U");
    put(ORU_MD_SLOT_TAGS, "ZEL_XML_TAGS");
    put(ORU_MD_SLOT_DELETED, p + "D");
    put(ORU_MD_SLOT_DELETED_RELATIONSHIPS, p + "DR");
}

// Erasing moves the later records down one place, so m_current could point at the wrong record or
// past the end. It is cleared even when no name matched, and SelectServiceInfo must run before the
// next use of the current record.
void MetadataServer::removeService(const COruUString& name) {
    for (auto it = m_services.begin(); it != m_services.end(); ++it) {
        if (it->serviceName == name) {
            m_services.erase(it);
            break;
        }
    }
    m_current = nullptr;
}

// ---- the connection -------------------------------------------------------------------

bool MetadataServer::ResetConnection() {
    // Rebuilds what the record derives from its connection: the coordinate reference, the work
    // shapes and the database details. A failure returns at once and leaves the earlier steps'
    // results in the record.
    _InstanceData* s = m_current;
    if (!s)
        return false;
    // The handles made on the previous connection are freed before its pointer is dropped. dbmsId
    // and dbmsProperties stay 0 until the last step below succeeds, so a reset that failed leaves
    // them 0.
    s->freeHandles();
    s->connection = nullptr;
    s->dbmsId = 0;
    s->dbmsProperties = 0;
    IOruObject* engine = s->workspace ? s->workspace->queryInterface(kMdZelWorkspaceId) : nullptr;
    if (!engine) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgNOTAZELWORKSPACE");
        return false;
    }
    s->connection = static_cast<CZelWorkspaceImpl*>(engine)->getConnection();
    engine->release();
    if (!s->connection) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgCONNECTIONFAILED");
        return false;
    }
    // With autocommit off, changes made on this connection stay in an open transaction until some
    // caller commits it.
    ZE_connection_set_transaction_autocommit(s->connection, 0);
    int rc = ZE_coordref_create(&s->coordRef);
    if (rc != 0)
        return printError(rc, "ZE_coordref_create", nullptr);
    const ZE_ENVELOPE world = {-180.0, -90.0, 180.0, 90.0};
    rc = ZE_coordref_set_xy_by_envelope(s->coordRef, &world);
    if (rc != 0)
        return printError(rc, "ZE_coordref_set_xy_by_envelope", nullptr);
    rc = ZE_coordref_set_by_id(s->coordRef, 4035);
    if (rc != 0)
        return printError(rc, "ZE_coordref_set_by_id", nullptr);
    for (ZE_SHAPE& shape : s->workShapes) {
        rc = ZE_shape_create(s->coordRef, &shape);
        if (rc != 0)
            return printError(rc, "ZE_shape_create", nullptr);
    }
    // ZETableExists describes the table over m_current->connection, so it can run only now that
    // the connection is set. When the main table is absent, the footprint step is skipped and the
    // reset can still succeed.
    if (ZETableExists(s->table(ORU_MD_SLOT_MAIN))) {
        const char* step = nullptr;
        rc = mdsearch::readFootprintCoordRef(s, &step);
        if (rc != 0)
            return printError(rc, step, nullptr);
    }
    LONG id = 0, properties = 0;
    rc = ZE_connection_get_dbms_info(s->connection, &id, &properties);
    if (rc != 0)
        return printError(rc, "ZE_connection_get_dbms_info", nullptr);
    s->dbmsId = id;
    s->dbmsProperties = properties;
    return true;
}

// True only when the describe succeeds. ZE_TABLE_NOEXIST is the expected answer for an absent
// table and is not reported; any other code is logged, yet the caller gets the same false.
bool MetadataServer::ZETableExists(const char* table) {
    SHORT count = 0;
    ZE_COLUMN_DEF* defs = nullptr;
    const int rc = ZE_table_describe(m_current->connection, table, &count, &defs);
    if (rc == 0) {
        ZE_table_free_descriptions(defs);
        return true;
    }
    if (rc != ZE_TABLE_NOEXIST)
        printError(rc, "ZE_table_describe", nullptr);
    return false;
}

// ---- look-ups ---------------------------------------------------------------------------

bool MetadataServer::ZESelectRoot(COruUString& docUUID, COruUString& collectionUUID, long* docID,
                                  long* count) {
    *count = 0;
    // The outputs are emptied first, so nothing of an earlier look-up remains. *docID alone is
    // written only when a row was found; `count` tells whether to use it.
    docUUID.remove();
    collectionUUID.remove();
    _InstanceData* s = m_current;
    Query q;
    const char* call = nullptr;
    int rc = openQuery(s->connection, q, 1, &call);
    if (rc != 0)
        return printError(rc, call, nullptr);
    setTable(q.construct, 0, s->table(ORU_MD_SLOT_MAIN));
    char where[] = "Folder = 2";
    q.construct->where = where;
    const char* columns[] = {"DocID", "DocUUID", "CollectionUUID"};
    rc = ZE_stream_query(q.stream, 3, columns, q.construct);
    if (rc != 0)
        return printError(rc, "ZE_stream_query", q.give());
    if (ZE_stream_execute(q.stream) != 0)
        return true;
    char doc[64] = {0}, collection[64] = {0};
    while (ZE_stream_fetch(q.stream) == 0) {
        if (++*count == 1) {
            LONG id = 0;
            rc = ZE_stream_get_integer(q.stream, 1, &id);
            if (rc != 0)
                return printError(rc, "ZE_stream_get_integer", q.give());
            *docID = id;
            rc = readIdentifier(q.stream, 2, doc);
            if (rc != 0)
                return printError(rc, "ZE_stream_get_uuid", q.give());
            rc = readIdentifier(q.stream, 3, collection);
            if (rc != 0)
                return printError(rc, "ZE_stream_get_uuid", q.give());
        }
    }
    docUUID = COruUString(doc, nullptr);
    collectionUUID = COruUString(collection, nullptr);
    return true;
}

bool MetadataServer::ZESelectMetadataDocID(COruUString& docUUID, long* docID, long* count,
                                           int useAdminTable) {
    *docID = 0;
    *count = 0;
    _InstanceData* s = m_current;
    Query q;
    const char* call = nullptr;
    int rc = openQuery(s->connection, q, 2, &call);
    if (rc != 0)
        return printError(rc, call, nullptr);
    const std::string main = s->table(ORU_MD_SLOT_MAIN);
    setTable(q.construct, 0, main);
    // The construct has room for two tables; num_tables says how many the query uses, 1 until the
    // administrator's table joins in.
    q.construct->num_tables = 1;
    COruUString where(COruUString(main.c_str(), nullptr));
    where.append(u".DocUUID = '");
    where.append(mdQuoted(docUUID));
    where.append(u"'");
    // The role level decides the filters: 5 gets the bare identifier condition, 2 skips the owner
    // test but not the administrator's filter, and other levels get the owner test too. For user 7
    // on OruMetadata that test reads AND (OruMetadata.Private = 0 OR OruMetadata.Owner = 7).
    if (m_roleLevel != 5) {
        if (m_roleLevel != 2) {
            char privacy[160];
            std::snprintf(privacy, sizeof privacy, " AND (%s.Private = 0 OR %s.Owner = %ld)",
                          main.c_str(), main.c_str(), m_userId);
            where.append(COruUString(privacy, nullptr));
        }
        // Joins the administrator's table on the document identifier. Its filter is put in
        // parentheses so that an OR inside it cannot loosen the conditions before it.
        if (useAdminTable && !s->adminFilter.isEmpty()) {
            if (!setTable(q.construct, 1, mdNarrow(s->adminTable, nullptr)))
                return false;
            q.construct->num_tables = 2;
            where.append(u" AND ");
            where.append(s->adminTable);
            where.append(u".");
            where.append(s->adminIdColumn);
            where.append(u" = ");
            where.append(COruUString(main.c_str(), nullptr));
            where.append(u".DocUUID AND (");
            where.append(s->adminFilter);
            where.append(u")");
        }
    }
    // `condition` owns the characters the construct points at, and it is destroyed before `q`. The
    // pointer is therefore cleared right after the query call, on success and failure alike.
    std::string condition = mdNarrow(where, s->codePage);
    q.construct->where = &condition[0];
    const std::string column = main + ".DocID";
    const char* columns[] = {column.c_str()};
    rc = ZE_stream_query(q.stream, 1, columns, q.construct);
    q.construct->where = nullptr;
    if (rc != 0)
        return printError(rc, "ZE_stream_query", q.give());
    if (ZE_stream_execute(q.stream) != 0)
        return true;
    while (ZE_stream_fetch(q.stream) == 0) {
        // The id comes from the first row while the count runs over all the rows, because
        // GetDocument accepts a count of exactly 1.
        if (++*count == 1) {
            LONG id = 0;
            rc = ZE_stream_get_integer(q.stream, 1, &id);
            if (rc != 0)
                return printError(rc, "ZE_stream_get_integer", q.give());
            *docID = id;
        }
    }
    return true;
}

bool MetadataServer::GetDocument(DOMElement* element, long* docID) {
    *docID = -1;
    // getAttribute gives an empty text for an absent attribute, so absent and empty are refused
    // together. *docID is still -1 then; once the look-up has started it is 0 or the first match's
    // id.
    const XMLCh* value = element ? element->getAttribute(u"docid") : nullptr;
    if (!value || !*value) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgNOUSERIDATTR");
        return false;
    }
    COruUString uuid = DOM2ORUString(value);
    long count = 0;
    if (!ZESelectMetadataDocID(uuid, docID, &count, 1)) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgSELECTDOCIDFAILED");
        return false;
    }
    if (count == 1)
        return true;
    printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgREADERROR");
    return false;
}

bool MetadataServer::ZESelectMetadataUsersUserID(COruUString& userName, long* userId) {
    *userId = 0;
    _InstanceData* s = m_current;
    Query q;
    const char* call = nullptr;
    int rc = openQuery(s->connection, q, 1, &call);
    if (rc != 0)
        return printError(rc, call, nullptr);
    setTable(q.construct, 0, s->table(ORU_MD_SLOT_USERS));
    COruUString where(u"UserName = '");
    where.append(mdQuoted(userName));
    where.append(u"'");
    std::string condition = mdNarrow(where, s->codePage);
    q.construct->where = &condition[0];
    const char* columns[] = {"UserID"};
    rc = ZE_stream_query(q.stream, 1, columns, q.construct);
    q.construct->where = nullptr;
    if (rc != 0)
        return printError(rc, "ZE_stream_query", q.give());
    if (ZE_stream_execute(q.stream) != 0)
        return true;
    // No count is given back: *userId stays 0 when the name has no row, and with several rows the
    // last one wins.
    while (ZE_stream_fetch(q.stream) == 0) {
        LONG id = 0;
        rc = ZE_stream_get_integer(q.stream, 1, &id);
        if (rc != 0)
            return printError(rc, "ZE_stream_get_integer", q.give());
        *userId = id;
    }
    return true;
}

bool MetadataServer::ZEInsertMetadataUsers(COruUString& userName) {
    long id = 0;
    ZESelectMetadataUsersUserID(userName, &id);
    if (userName.length() > ORU_MD_USER_NAME_LEN)
        userName.truncate(ORU_MD_USER_NAME_LEN);
    _InstanceData* s = m_current;
    const std::string name = mdNarrow(userName, s->codePage);
    const int rc = ORU_metadata_add_user(s->connection, &s->catalogue[0][0], id, name.c_str());
    if (rc == 0 || rc == -1005)
        return true;
    return printError(rc, "ORU_metadata_add_user", nullptr);
}

// ---- free helpers ----------------------------------------------------------------------

DOMNode* GetChildByName(const DOMNode* node, const XMLCh* name) {
    // Looks at direct children only and gives the first match. Names are compared by Unicode case
    // folding, so "Title" finds "TITLE"; a namespace prefix is part of the node name and has to
    // match too.
    if (!node || !name)
        return nullptr;
    const COruUString wanted(reinterpret_cast<const UChar*>(name));
    for (DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        const COruUString childName(reinterpret_cast<const UChar*>(child->getNodeName()));
        if (childName.caseCompare(wanted, U_FOLD_CASE_DEFAULT) == 0)
            return child;
    }
    return nullptr;
}

void SetXmlEncoding(COruUString& xml) {
    const int32_t open = xml.indexOf(u"<?");
    const int32_t close = xml.indexOf(u"?>");
    if (open < 0 || close < 0)
        return;
    const int32_t length = close - open;
    if (length <= 0)
        return;
    const int32_t encoding = xml.indexOf(u"encoding", 8, open, length);
    if (encoding < 0) {
        xml.insert(close, u" encoding=\"UTF-8\" ");
        return;
    }
    const int32_t first = xml.indexOf(u'"', encoding, length);
    if (first < 0)
        return;
    const int32_t second = xml.indexOf(u'"', first + 1, length);
    if (second < 0)
        return;
    // The quotes stay and only the name between them changes: with `first` at 30 and `second` at
    // 41, the 10 characters from 31 on, as in "ISO-8859-1", are replaced. The text itself is not
    // converted.
    xml.replace(first + 1, second - first - 1, u"UTF-8");
}

void ORU2ANSIString(char* dst, size_t size, const COruUString& text, const char* codePage) {
    if (!dst || size == 0)
        return;
    std::string bytes = mdNarrow(text, codePage);
    // One byte is kept for the terminating zero: with a `size` of 8, a 10-byte text is cut to 7.
    // The length counts bytes after conversion, not characters.
    if (bytes.size() >= size)
        bytes.resize(size - 1);
    std::memcpy(dst, bytes.c_str(), bytes.size() + 1);
}

COruUString DOM2ORUString(const XMLCh* text) {
    return text ? COruUString(reinterpret_cast<const UChar*>(text)) : COruUString();
}

COruUString mdQuoted(const COruUString& text) {
    // Works on a copy, so the caller keeps the unquoted text. The result is meant to stand between
    // single quotes that the caller writes: O'Neil becomes O''Neil.
    COruUString out(text);
    out.findAndReplace(u"'", u"''");
    return out;
}

std::string mdNarrow(const COruUString& text, const char* codePage) {
    if (text.isEmpty())
        return std::string();
    // The converted buffer is a new[] array that belongs to this function, so it is copied and
    // deleted here. A null buffer gives the same empty string as an empty input.
    char* bytes = text.getCharBuffer_internal(codePage);
    if (!bytes)
        return std::string();
    std::string out(bytes);
    delete[] bytes;
    if (!codePage) {
        // The default converter's substitution byte marks characters it
        // cannot map.
        for (char& c : out)
            if (c == '\x1A')
                c = '*';
    }
    return out;
}
