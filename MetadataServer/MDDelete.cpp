// Deleting catalogue documents: a document, or a folder with what lies
// below it that the user may delete; documents that a folder outside the
// tree also holds are only detached, and the rows that record the removal
// are written.

#include <ctime>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "MDPublishKit.h"
#include "MetadataIndex.h"
#include "MetadataServer.h"
#include "kellutil.h"

using namespace XERCES_CPP_NAMESPACE;
using namespace mdpublish;

int MetadataServer::DoDelete(DOMNode* command, IOruServerOutputStream* output) {
    COruUString doc = mdsearch::mdAttribute(command, u"docid");
    if (doc.isEmpty())
        return sendAction(output, "msgNOUSERID");
    long remaining = 0;
    if (!ZEDeleteMetadata(doc, m_userId, remaining))
        return sendAction(output, "msgDELETEERR");
    return sendAction(output, remaining != 0 ? "msgDELETEINCOMPLETE" : nullptr);
}

bool MetadataServer::ZEDeleteMetadata(COruUString& doc, long user, long& remaining) {
    remaining = 0;
    _InstanceData* s = m_current;
    const std::string T = s->table(ORU_MD_SLOT_MAIN);
    const std::string R = s->table(ORU_MD_SLOT_RELATIONSHIPS);
    const std::string d = literal(doc, s->codePage);
    // What the folder contains at any depth its ancestor rows record.
    const std::string below = "SELECT ToDocUUID FROM " + R + " WHERE FromDocUUID = " + d +
                              " AND (Relationship = 1 OR Relationship = 3)";
    // What lies below and is also held by a folder outside the tree.
    const std::string shared =
        "SELECT ToDocUUID FROM " + R + " WHERE Relationship = 1 AND ToDocUUID IN (" + below +
        ") AND FromDocUUID <> " + d + " AND FromDocUUID NOT IN (" + below + ")";
    const char* step = nullptr;
    int rc = 0;
    {
        mdsearch::ScopedQuery q;
        const char* columns[] = {"FromDocUUID", "ToDocUUID"};
        rc = prepareQuery(s->connection, q, R, 2, columns,
                          "Relationship = 1 AND ToDocUUID IN (" + shared +
                              ") AND (FromDocUUID = " + d + " OR FromDocUUID IN (" + below + "))",
                          &step);
        if (rc != 0)
            return printError(rc, step, q.give());
        if (ZE_stream_execute(q.stream) == 0) {
            while ((rc = ZE_stream_fetch(q.stream)) == 0) {
                COruUString folder, member, none;
                if ((rc = mdsearch::readUuid(q.stream, 1, s->codePage, folder)) != 0 ||
                    (rc = mdsearch::readUuid(q.stream, 2, s->codePage, member)) != 0)
                    return printError(rc, "ZE_stream_get_uuid", q.give());
                // The folder, which may stay, holds one member less.
                if (!ZEDeleteMetadataRelationshipRecursive(folder, member) ||
                    !ZEUpdateMetadataRefCount(member, false) ||
                    !ZEUpdateMetadataNumChildren(folder, false) ||
                    !ZEUpdateMetadataFolderExtent(folder, none))
                    return false;
            }
            if (rc != ZE_FINISHED)
                return printError(rc, "ZE_stream_fetch", q.give());
        }
    }
    {
        std::string where = "(DocUUID = " + d + " OR DocUUID IN (" + below + "))";
        if (m_roleLevel != 5) {
            // Folders above a document of another owner stay, with it.
            const std::string kept = "SELECT " + R + ".FromDocUUID FROM " + R + ", " + T +
                                     " WHERE " + T + ".DocUUID = " + R + ".ToDocUUID AND (" + R +
                                     ".Relationship = 1 OR " + R + ".Relationship = 3) AND " + T +
                                     ".DocUUID IN (" + below + ") AND " + T + ".Owner <> " +
                                     std::to_string(user);
            where += " AND Owner = " + std::to_string(user) + " AND DocUUID NOT IN (" + kept + ")";
        }
        mdsearch::ScopedQuery q;
        const char* columns[] = {"DocID", "DocUUID"};
        rc = prepareQuery(s->connection, q, T, 2, columns, where, &step);
        if (rc != 0)
            return printError(rc, step, q.give());
        MetadataIndex index(m_current);
        if (ZE_stream_execute(q.stream) == 0) {
            while ((rc = ZE_stream_fetch(q.stream)) == 0) {
                LONG id = 0;
                if ((rc = ZE_stream_get_integer(q.stream, 1, &id)) != 0)
                    return printError(rc, "ZE_stream_get_integer", q.give());
                COruUString x;
                if ((rc = mdsearch::readUuid(q.stream, 2, s->codePage, x)) != 0)
                    return printError(rc, "ZE_stream_get_uuid", q.give());
                ZEUpdateMetadataParents(x);
                if (!ZEDeleteMetadataDocUUID(x) || !ZEDeleteMetadataThumbnailsDocUUID(x) ||
                    !ZEDeleteMetadataRelationshipsDocUUID(x) || !index.DeleteIndex(id))
                    return false;
            }
            if (rc != ZE_FINISHED)
                return printError(rc, "ZE_stream_fetch", q.give());
        }
    }
    long id = 0;
    return ZESelectMetadataDocID(doc, &id, &remaining, 0);
}

bool MetadataServer::ZEDeleteMetadataDocUUID(COruUString& doc) {
    _InstanceData* s = m_current;
    const std::string where = "DocUUID = " + literal(doc, s->codePage);
    COruUString collection;
    LONG isPrivate = 0;
    {
        mdsearch::ScopedQuery q;
        const char* columns[] = {"CollectionUUID", "Private"};
        const char* step = nullptr;
        int rc =
            prepareQuery(s->connection, q, s->table(ORU_MD_SLOT_MAIN), 2, columns, where, &step);
        if (rc != 0)
            return printError(rc, step, q.give());
        if (ZE_stream_execute(q.stream) == 0) {
            while ((rc = ZE_stream_fetch(q.stream)) == 0) {
                rc = mdsearch::readUuid(q.stream, 1, s->codePage, collection);
                if (rc != 0 && rc != kNullValue)
                    return printError(rc, "ZE_stream_get_uuid", q.give());
                rc = ZE_stream_get_integer(q.stream, 2, &isPrivate);
                if (rc == kNullValue)
                    isPrivate = 0;
                else if (rc != 0)
                    return printError(rc, "ZE_stream_get_integer", q.give());
            }
            if (rc != ZE_FINISHED)
                return printError(rc, "ZE_stream_fetch", q.give());
        }
    }
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(s->connection, &stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    {
        OruMutexLock lock(meta_Mutex);
        try {
            rc = ZE_stream_delete_from_table(stream, s->table(ORU_MD_SLOT_MAIN), where.c_str());
        } catch (...) {
            rc = -1;
        }
    }
    if (rc != 0 && rc != kNoRowsDeleted)
        return printError(rc, "ZE_stream_delete_from_table", stream);
    if ((rc = ZE_stream_close(stream, 1)) != 0)
        return printError(rc, "ZE_stream_close", stream);
    const char* columns[] = {"DocUUID", "CollectionUUID", "UpdateDate", "Private", "DID"};
    if ((rc = ZE_stream_insert_table(stream, s->table(ORU_MD_SLOT_DELETED), 5, columns)) != 0)
        return printError(rc, "ZE_stream_insert_table", stream);
    const std::string docText = mdNarrow(doc, s->codePage);
    const std::string collectionText = mdNarrow(collection, s->codePage);
    if ((rc = ZE_stream_set_uuid(stream, 1, docText.c_str())) != 0 ||
        (rc = ZE_stream_set_uuid(stream, 2,
                                 collection.isEmpty() ? nullptr : collectionText.c_str())) != 0)
        return printError(rc, "ZE_stream_set_uuid", stream);
    const LONG now = static_cast<LONG>(std::time(nullptr));
    if ((rc = ZE_stream_set_integer(stream, 3, &now)) != 0 ||
        (rc = ZE_stream_set_integer(stream, 4, &isPrivate)) != 0)
        return printError(rc, "ZE_stream_set_integer", stream);
    if ((rc = ZE_stream_execute(stream)) != 0)
        return printError(rc, "ZE_stream_execute", stream);
    if ((rc = ZE_stream_free(stream)) != 0)
        printError(rc, "ZE_stream_free", nullptr);
    return true;
}

bool MetadataServer::ZEDeleteMetadataThumbnailsDocUUID(COruUString&) {
    // The thumbnail is a column of the document's own row and goes with it.
    return true;
}
