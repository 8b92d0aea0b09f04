// The read side of the catalogue: the GET_METADATA dispatch and its simple
// requests (one document, the root document, users, content settings,
// deleted documents and relationships), and relevance feedback.

#include <cstdio>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "MDSearchKit.h"
#include "MetadataServer.h"
#include "kellutil.h"

using namespace XERCES_CPP_NAMESPACE;
using namespace mdsearch;

namespace {

// A query of `columns` over one table, with an optional where clause made
// of the handler's own texts and numbers.
int queryTable(ZE_CONNECTION connection, ScopedQuery& q, const std::string& table,
               const std::string& where, std::initializer_list<const char*> columns) {
    int rc = ZE_stream_create(connection, &q.stream);
    if (rc != 0)
        return rc;
    std::string sql = "SELECT ";
    bool first = true;
    for (const char* c : columns) {
        if (!first)
            sql += ", ";
        sql += c;
        first = false;
    }
    sql += " FROM " + table;
    if (!where.empty())
        sql += " WHERE " + where;
    return ZE_stream_prepare_sql(q.stream, sql.c_str());
}

} // namespace

int MetadataServer::ProcessGetRequest(const DOMNode* element, IOruServerOutputStream* output) {
    if (m_roleLevel < 1)
        return sendError(output, "msgNOPERMISSION");
    int result = 0;
    for (DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
        if (mdNamed(child, u"GET_METADATA_DOCUMENT")) {
            DoGet(child, output);
            result = 1;
        } else if (mdNamed(child, u"GET_ROOT_DATASET")) {
            DoGetRoot(child, output);
            result = 1;
        } else if (mdNamed(child, u"SEARCH_METADATA")) {
            DoQuery(child, output);
            result = 1;
        } else if (mdNamed(child, u"GET_USER")) {
            sendAction(output, "msgINVVELXML");
            result = 1;
        } else if (mdNamed(child, u"GET_USERS")) {
            DoGetUsers(child, output);
            result = 1;
        } else if (mdNamed(child, u"GET_COLLECTION_INFO")) {
            DoCollectionInfo(child, output);
            result = 1;
        } else if (mdNamed(child, u"GET_CONTENT_INFO")) {
            DoContentInfo(child, output);
            result = 1;
        } else if (mdNamed(child, u"GET_DELETED_DOCUMENTS")) {
            result = DoGetDeletedDoc(child, output) == 1 ? 1 : 0;
        } else if (mdNamed(child, u"GET_DELETED_RELATIONSHIPS")) {
            result = DoGetRelationships(child, output, "DELETEDRELATIONSHIPS") == 1 ? 1 : 0;
        } else if (mdNamed(child, u"GET_RELATIONSHIPS")) {
            DoGetRelationships(child, output, "RELATIONSHIPS");
            result = 1;
        }
    }
    return result;
}

int MetadataServer::DoGet(DOMNode* element, IOruServerOutputStream* out) {
    COruUString docid = mdAttribute(element, u"docid");
    if (docid.isEmpty())
        return sendError(out, "msgNOUSERID");
    long id = 0, count = 0;
    if (!ZESelectMetadataDocID(docid, &id, &count, 1))
        return sendError(out, "msgREADERROR");
    if (count == 0) {
        sendString(out, m_responseHead);
        return sendDone(out, m_responseTail);
    }
    if (count > 1)
        return sendError(out, "msgDUPERROR");
    sendString(out, m_responseHead);
    ZEOutputMetadataByDocID(id, out, true, true);
    return sendDone(out, m_responseTail);
}

int MetadataServer::DoGetRoot(DOMNode*, IOruServerOutputStream* out) {
    COruUString doc, collection;
    long id = 0, count = 0;
    if (!ZESelectRoot(doc, collection, &id, &count))
        return sendError(out, "msgREADERROR");
    if (count == 0)
        return sendError(out, "msgNOROOT");
    if (count > 1)
        return sendError(out, "msgDUPERROR");
    sendString(out, m_responseHead);
    ZEOutputMetadataByDocID(id, out, true, false);
    return sendDone(out, m_responseTail);
}

int MetadataServer::DoGetUsers(DOMNode*, IOruServerOutputStream* out) {
    if (m_roleLevel < 5)
        return sendAction(out, "msgNOPERMISSION");
    _InstanceData* s = m_current;
    ScopedQuery q;
    const int rc = queryTable(s->connection, q, s->table(ORU_MD_SLOT_USERS), "", {"UserName"});
    if (rc != 0)
        return printError(rc, "ZE_stream_query", q.give());
    COruUString list(m_responseHead);
    list.append(u"<USERS>");
    if (ZE_stream_execute(q.stream) == 0) {
        while (ZE_stream_fetch(q.stream) == 0) {
            COruUString name;
            if (readText(q.stream, 1, s->codePage, name) != 0)
                continue;
            list.append(u"<USER name=\"");
            list.append(name);
            list.append(u"\" />");
        }
    }
    list.append(u"</USERS>");
    sendString(out, list);
    return sendDone(out, m_responseTail);
}

int MetadataServer::DoContentInfo(DOMNode*, IOruServerOutputStream* out) {
    COruUString text(u"<VELXML><RESPONSE><METADATA><CONTENT_INFO validate=\"");
    text.append(m_current->validate ? u"true" : u"false");
    sendString(out, text);
    return sendDone(out, COruUString(u"\" /></METADATA></RESPONSE></VELXML>"));
}

int MetadataServer::DoGetDeletedDoc(DOMNode* element, IOruServerOutputStream* out) {
    if (m_roleLevel < 5)
        return sendAction(out, "msgNOPERMISSION");
    long after = 0, before = 0;
    if (!dateRange(element, after, before)) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgINVDATE");
        return 0;
    }
    const std::string where = updateDateCondition(after, before);
    _InstanceData* s = m_current;
    ScopedQuery q;
    const int rc = queryTable(s->connection, q, s->table(ORU_MD_SLOT_DELETED), where,
                              {"DocUUID", "UpdateDate"});
    if (rc != 0)
        return printError(rc, "ZE_stream_query", q.give());
    COruUString list(m_responseHead);
    if (ZE_stream_execute(q.stream) == 0) {
        while (ZE_stream_fetch(q.stream) == 0) {
            COruUString uuid;
            LONG date = 0;
            if (readUuid(q.stream, 1, s->codePage, uuid) != 0 ||
                ZE_stream_get_integer(q.stream, 2, &date) != 0)
                continue;
            char text[32];
            list.append(u"<DELETED_DATASET docid=\"");
            list.append(uuid);
            list.append(u"\" updated=\"");
            list.append(COruUString(S_get_date(date, text), nullptr));
            list.append(u"\" />");
        }
    }
    sendString(out, list);
    return sendDone(out, m_responseTail);
}

int MetadataServer::DoGetRelationships(DOMNode*, IOruServerOutputStream* out, const char* kind) {
    if (m_roleLevel < 5)
        return sendAction(out, "msgNOPERMISSION");
    const bool deleted = std::string(kind) == "DELETEDRELATIONSHIPS";
    _InstanceData* s = m_current;
    ScopedQuery q;
    const int rc = queryTable(
        s->connection, q,
        s->table(deleted ? ORU_MD_SLOT_DELETED_RELATIONSHIPS : ORU_MD_SLOT_RELATIONSHIPS), "",
        {"FromDocUUID", "ToDocUUID", "Relationship"});
    if (rc != 0)
        return printError(rc, "ZE_stream_query", q.give());
    COruUString list(m_responseHead);
    if (ZE_stream_execute(q.stream) == 0) {
        while (ZE_stream_fetch(q.stream) == 0) {
            COruUString from, to;
            LONG code = 0;
            if (readUuid(q.stream, 1, s->codePage, from) != 0 ||
                readUuid(q.stream, 2, s->codePage, to) != 0 ||
                ZE_stream_get_integer(q.stream, 3, &code) != 0)
                continue;
            list.append(deleted ? u"<DELETED_RELATIONSHIP fromdocid=\""
                                : u"<METADATA_RELATIONSHIP fromdocid=\"");
            list.append(from);
            list.append(u"\" todocid=\"");
            list.append(to);
            list.append(u"\" type=\"");
            list.append(COruUString(relationshipName(code), nullptr));
            list.append(u"\" />");
        }
    }
    sendString(out, list);
    return sendDone(out, m_responseTail);
}

int MetadataServer::DoRelevanceFeedback(DOMNode* element, IOruServerOutputStream* out) {
    COruUString docid = mdAttribute(element, u"docid");
    if (docid.isEmpty())
        return sendAction(out, "msgNOUSERID");
    const COruUString relevanceText = mdAttribute(element, u"relevance");
    if (relevanceText.isEmpty())
        return sendAction(out, "msgNORELEVANCE");
    const long relevance = relevanceText.toLong();
    if (relevance < 1 || relevance > 10)
        return sendAction(out, "msgINVRELEVANCE");
    if (!ZEUpdateMetadataRelevanceByName(docid, relevance))
        return sendAction(out, "msgUPDATERELEVANCEFAILED");
    return sendAction(out, nullptr);
}
