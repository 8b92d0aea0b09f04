// Relationships between catalogue documents: folder members, sibling links
// and the derived ancestor rows, the record of removed relationships, the
// three counters of a document row, and the two requests that edit
// relationships.

#include <cstdio>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "MDPublishKit.h"
#include "MetadataServer.h"
#include "kellutil.h"

using namespace XERCES_CPP_NAMESPACE;
using namespace mdpublish;

namespace mdpublish {

std::string literal(const COruUString& text, const char* codePage) {
    return "'" + mdNarrow(mdQuoted(text), codePage) + "'";
}

int executeLocked(ZE_STREAM stream) {
    OruMutexLock lock(meta_Mutex);
    try {
        return ZE_stream_execute(stream);
    } catch (...) {
        return -1;
    }
}

int prepareQuery(ZE_CONNECTION connection, mdsearch::ScopedQuery& q, const std::string& table,
                 short count, const char** columns, const std::string& where, const char** step) {
    *step = "ZE_stream_create";
    int rc = ZE_stream_create(connection, &q.stream);
    if (rc != 0)
        return rc;
    *step = "ZE_sql_construct_alloc";
    if ((rc = ZE_sql_construct_alloc(1, &q.construct)) != 0)
        return rc;
    *step = "ZE_stream_query";
    if (!mdsearch::constructTable(q.construct, 0, table))
        return ZE_INVALID_PARAM_VALUE;
    std::string condition = where;
    q.construct->where = condition.empty() ? nullptr : &condition[0];
    rc = ZE_stream_query(q.stream, count, columns, q.construct);
    q.construct->where = nullptr;
    return rc;
}

} // namespace mdpublish

namespace {

std::string relationCondition(const std::string& from, const std::string& to, long code) {
    return "FromDocUUID = " + from + " AND ToDocUUID = " + to +
           " AND Relationship = " + std::to_string(code);
}

// Inserts and executes one (from, to, code) row of `table` on the stream; the
// row-id column `idColumn` is named and left unset, so that the engine gives
// the id. 0, or the failing call's code with `*step` naming it.
int insertRelationRow(ZE_STREAM stream, const char* table, const char* idColumn,
                      const COruUString& from, const COruUString& to, long code,
                      const char* codePage, const char** step) {
    const char* columns[] = {"FromDocUUID", "ToDocUUID", "Relationship", idColumn};
    *step = "ZE_stream_insert_table";
    int rc = ZE_stream_insert_table(stream, table, 4, columns);
    if (rc != 0)
        return rc;
    const std::string fromText = mdNarrow(from, codePage), toText = mdNarrow(to, codePage);
    *step = "ZE_stream_set_uuid";
    if ((rc = ZE_stream_set_uuid(stream, 1, fromText.c_str())) != 0 ||
        (rc = ZE_stream_set_uuid(stream, 2, toText.c_str())) != 0)
        return rc;
    const LONG value = static_cast<LONG>(code);
    *step = "ZE_stream_set_integer";
    if ((rc = ZE_stream_set_integer(stream, 3, &value)) != 0)
        return rc;
    *step = "ZE_stream_execute";
    return ZE_stream_execute(stream);
}

// Runs a query of the FromDocUUID column of the relationship rows that meet
// `where` and hands each id to `each`: false after a printed failure or when
// `each` says false.
template <class Each>
bool eachFromDoc(MetadataServer& server, _InstanceData* s, const std::string& where, Each each) {
    mdsearch::ScopedQuery q;
    const char* columns[] = {"FromDocUUID"};
    const char* step = nullptr;
    int rc = prepareQuery(s->connection, q, s->table(ORU_MD_SLOT_RELATIONSHIPS), 1, columns, where,
                          &step);
    if (rc != 0)
        return server.printError(rc, step, q.give());
    if ((rc = ZE_stream_execute(q.stream)) != 0)
        return server.printError(rc, "ZE_stream_execute", q.give());
    while ((rc = ZE_stream_fetch(q.stream)) == 0) {
        COruUString from;
        if ((rc = mdsearch::readUuid(q.stream, 1, s->codePage, from)) != 0)
            return server.printError(rc, "ZE_stream_get_uuid", q.give());
        if (!each(from))
            return false;
    }
    if (rc != ZE_FINISHED)
        return server.printError(rc, "ZE_stream_fetch", q.give());
    return true;
}

// Deletes the relationship rows that meet `condition`: false after a
// printed failure (a delete that meets no row is none).
bool deleteRelations(MetadataServer& server, _InstanceData* s, const std::string& condition) {
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(s->connection, &stream);
    if (rc != 0)
        return server.printError(rc, "ZE_stream_create", nullptr);
    rc =
        ZE_stream_delete_from_table(stream, s->table(ORU_MD_SLOT_RELATIONSHIPS), condition.c_str());
    if (rc != 0 && rc != kNoRowsDeleted)
        return server.printError(rc, "ZE_stream_delete_from_table", stream);
    if ((rc = ZE_stream_free(stream)) != 0)
        server.printError(rc, "ZE_stream_free", nullptr);
    return true;
}

} // namespace

// ---- relationship rows ----------------------------------------------------------------

bool MetadataServer::ZEInsertMetadataRelationship(COruUString& from, COruUString& to, long code) {
    if (from == to) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgSELFPARENT");
        return false;
    }
    _InstanceData* s = m_current;
    const std::string R = s->table(ORU_MD_SLOT_RELATIONSHIPS);
    const std::string condition =
        relationCondition(literal(from, s->codePage), literal(to, s->codePage), code);
    long count = 0;
    if (SelectCountFrom(R.c_str(), condition.c_str(), count) != 0) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgINSERTRELFAILED2");
        return false;
    }
    if (count > 0)
        return true;
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(s->connection, &stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    const char* step = nullptr;
    rc = insertRelationRow(stream, R.c_str(), "RID", from, to, code, s->codePage, &step);
    if (rc != 0)
        return printError(rc, step, stream);
    if (code != kAncestor) {
        // The relationship stands again: it is no longer recorded as removed.
        if ((rc = ZE_stream_close(stream, 1)) != 0)
            return printError(rc, "ZE_stream_close", stream);
        rc = ZE_stream_delete_from_table(stream, s->table(ORU_MD_SLOT_DELETED_RELATIONSHIPS),
                                         condition.c_str());
        if (rc != 0 && rc != kNoRowsDeleted)
            return printError(rc, "ZE_stream_delete_from_table", stream);
    }
    if ((rc = ZE_stream_free(stream)) != 0)
        printError(rc, "ZE_stream_free", nullptr);
    return true;
}

bool MetadataServer::ZEInsertMetadataRelationshipsAddChild(COruUString& parent, COruUString& child,
                                                           long* count) {
    if (parent == child) {
        printMsg(ORU_LEVEL_ERROR, COruUString(u"msgSELFPARENT"));
        return false;
    }
    *count = 0;
    _InstanceData* s = m_current;
    const std::string R = s->table(ORU_MD_SLOT_RELATIONSHIPS);
    const std::string p = literal(parent, s->codePage);
    long members = 0;
    if (SelectCountFrom(R.c_str(),
                        relationCondition(p, literal(child, s->codePage), kMember).c_str(),
                        members) != 0) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgINSERTRELFAILED2");
        return false;
    }
    if (members > 0)
        return true;
    {
        // The folder's own parents and ancestors become the child's
        // ancestors before the folder link marks the placement done.
        mdsearch::ScopedQuery q;
        const char* columns[] = {"FromDocUUID"};
        const char* step = nullptr;
        int rc =
            prepareQuery(s->connection, q, R, 1, columns,
                         "ToDocUUID = " + p + " AND (Relationship = 1 OR Relationship = 3)", &step);
        if (rc != 0)
            return printError(rc, step, q.give());
        if (ZE_stream_execute(q.stream) == 0) {
            while ((rc = ZE_stream_fetch(q.stream)) == 0) {
                COruUString ancestor;
                if ((rc = mdsearch::readUuid(q.stream, 1, s->codePage, ancestor)) != 0)
                    return printError(rc, "ZE_stream_get_uuid", q.give());
                if (!ZEInsertMetadataRelationship(ancestor, child, kAncestor))
                    return false;
                ++*count;
            }
            if (rc != ZE_FINISHED)
                return printError(rc, "ZE_stream_fetch", q.give());
        }
    }
    if (!ZEInsertMetadataRelationship(parent, child, kMember))
        return false;
    ++*count;
    return true;
}

bool MetadataServer::ZEDeleteMetadataRelationship(COruUString& from, COruUString& to, long code) {
    _InstanceData* s = m_current;
    if (!deleteRelations(
            *this, s,
            relationCondition(literal(from, s->codePage), literal(to, s->codePage), code)))
        return false;
    return ZEInsertMetadataDeletedRelationships(from, to, code);
}

bool MetadataServer::ZEDeleteMetadataRelationshipRecursive(COruUString& parent,
                                                           COruUString& child) {
    _InstanceData* s = m_current;
    const std::string R = s->table(ORU_MD_SLOT_RELATIONSHIPS);
    const std::string c = literal(child, s->codePage);
    if (!deleteRelations(
            *this, s,
            "(FromDocUUID = " + literal(parent, s->codePage) + " AND ToDocUUID = " + c +
                " AND Relationship = 1) OR (ToDocUUID = " + c + " AND Relationship = 3)"))
        return false;
    if (!ZEInsertMetadataDeletedRelationships(parent, child, kMember))
        return false;
    // The ancestors that come through the folders still holding the child.
    return eachFromDoc(*this, s,
                       "(Relationship = 1 OR Relationship = 3) AND ToDocUUID IN (SELECT "
                       "FromDocUUID FROM " +
                           R + " WHERE ToDocUUID = " + c + " AND Relationship = 1)",
                       [&](COruUString& ancestor) {
                           return ZEInsertMetadataRelationship(ancestor, child, kAncestor);
                       });
}

bool MetadataServer::ZEInsertMetadataDeletedRelationships(COruUString& from, COruUString& to,
                                                          long code) {
    if (code == kAncestor)
        return true;
    _InstanceData* s = m_current;
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(s->connection, &stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    const char* step = nullptr;
    rc = insertRelationRow(stream, s->table(ORU_MD_SLOT_DELETED_RELATIONSHIPS), "DRID", from, to,
                           code, s->codePage, &step);
    if (rc != 0)
        return printError(rc, step, stream);
    if ((rc = ZE_stream_free(stream)) != 0)
        printError(rc, "ZE_stream_free", nullptr);
    return true;
}

bool MetadataServer::ZEDeleteMetadataRelationshipsDocUUID(COruUString& doc) {
    _InstanceData* s = m_current;
    const std::string d = literal(doc, s->codePage);
    mdsearch::ScopedQuery q;
    const char* columns[] = {"FromDocUUID", "ToDocUUID", "Relationship"};
    const char* step = nullptr;
    int rc = prepareQuery(s->connection, q, s->table(ORU_MD_SLOT_RELATIONSHIPS), 3, columns,
                          "FromDocUUID = " + d + " OR ToDocUUID = " + d, &step);
    if (rc != 0)
        return printError(rc, step, q.give());
    if ((rc = ZE_stream_execute(q.stream)) != 0) {
        printError(rc, "ZE_stream_execute", q.give());
        return true;
    }
    while ((rc = ZE_stream_fetch(q.stream)) == 0) {
        COruUString from, to;
        if ((rc = mdsearch::readUuid(q.stream, 1, s->codePage, from)) != 0 ||
            (rc = mdsearch::readUuid(q.stream, 2, s->codePage, to)) != 0)
            return printError(rc, "ZE_stream_get_uuid", q.give());
        LONG code = 0;
        if ((rc = ZE_stream_get_integer(q.stream, 3, &code)) != 0)
            return printError(rc, "ZE_stream_get_integer", q.give());
        if (!ZEDeleteMetadataRelationship(from, to, code))
            return false;
        if (code == kSibling && !ZEUpdateMetadataNumSiblings(from, false))
            return false;
    }
    if (rc != ZE_FINISHED)
        return printError(rc, "ZE_stream_fetch", q.give());
    return true;
}

// ---- counters ---------------------------------------------------------------------------

bool MetadataServer::stepCounter(COruUString& doc, const char* column, bool increment) {
    _InstanceData* s = m_current;
    const std::string sql = std::string("UPDATE ") + s->table(ORU_MD_SLOT_MAIN) + " SET " + column +
                            " = " + column + (increment ? " + 1" : " - 1") +
                            " WHERE DocUUID = " + literal(doc, s->codePage);
    return updateBySql(sql, true);
}

bool MetadataServer::updateBySql(const std::string& sql, bool locked) {
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(m_current->connection, &stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    if ((rc = ZE_stream_prepare_sql(stream, sql.c_str())) != 0)
        return printError(rc, "ZE_stream_prepare_sql", stream);
    return finishUpdate(stream, locked);
}

bool MetadataServer::finishUpdate(ZE_STREAM stream, bool locked) {
    int rc = locked ? executeLocked(stream) : ZE_stream_execute(stream);
    if (rc != 0 && rc != kNoRowsUpdated)
        return printError(rc, "ZE_stream_execute", stream);
    if ((rc = ZE_stream_free(stream)) != 0)
        printError(rc, "ZE_stream_free", nullptr);
    return true;
}

bool MetadataServer::ZEUpdateMetadataNumChildren(COruUString& doc, bool increment) {
    return stepCounter(doc, "NumChildren", increment);
}

bool MetadataServer::ZEUpdateMetadataNumSiblings(COruUString& doc, bool increment) {
    return stepCounter(doc, "NumSiblings", increment);
}

bool MetadataServer::ZEUpdateMetadataRefCount(COruUString& doc, bool increment) {
    return stepCounter(doc, "RefCount", increment);
}

bool MetadataServer::setCounter(COruUString& doc, const char* column, const char* condition,
                                bool locked) {
    _InstanceData* s = m_current;
    long count = 0;
    // A count that fails leaves 0.
    SelectCountFrom(s->table(ORU_MD_SLOT_RELATIONSHIPS), condition, count);
    const std::string sql = std::string("UPDATE ") + s->table(ORU_MD_SLOT_MAIN) + " SET " + column +
                            " = " + std::to_string(count) +
                            " WHERE DocUUID = " + literal(doc, s->codePage);
    return updateBySql(sql, locked);
}

bool MetadataServer::ZERecalcMetadataRefCount(COruUString& doc) {
    const std::string condition =
        "ToDocUUID = " + literal(doc, m_current->codePage) + " AND Relationship = 1";
    return setCounter(doc, "RefCount", condition.c_str(), true);
}

bool MetadataServer::ZERecalcMetadataNumChildren(COruUString& doc) {
    const std::string condition =
        "FromDocUUID = " + literal(doc, m_current->codePage) + " AND Relationship = 1";
    return setCounter(doc, "NumChildren", condition.c_str(), false);
}

bool MetadataServer::ZERecalcMetadataNumSiblings(COruUString& doc) {
    const std::string condition =
        "FromDocUUID = " + literal(doc, m_current->codePage) + " AND Relationship = 2";
    return setCounter(doc, "NumSiblings", condition.c_str(), false);
}

bool MetadataServer::ZEUpdateMetadataParents(COruUString& doc) {
    _InstanceData* s = m_current;
    return eachFromDoc(*this, s,
                       "ToDocUUID = " + literal(doc, s->codePage) + " AND Relationship = 1",
                       [&](COruUString& folder) {
                           return ZEUpdateMetadataFolderExtent(folder, doc) &&
                                  ZEUpdateMetadataNumChildren(folder, false);
                       });
}

// ---- requests ---------------------------------------------------------------------------

int MetadataServer::DoPutRelationship(DOMNode* request, IOruServerOutputStream* out) {
    return relationshipRequest(request, out, true);
}

int MetadataServer::DoDeleteRelationship(DOMNode* request, IOruServerOutputStream* out) {
    return relationshipRequest(request, out, false);
}

int MetadataServer::relationshipRequest(DOMNode* request, IOruServerOutputStream* out, bool put) {
    const char* failed = put ? "msgADDRELERR" : "msgDELETEMETAFAILED";
    COruUString source;
    bool haveSource = false;
    for (DOMNode* node = request->getFirstChild(); node; node = node->getNextSibling()) {
        const bool isSource = mdsearch::mdNamed(node, u"METADATA_SOURCE");
        const bool isChild = !isSource && mdsearch::mdNamed(node, u"METADATA_CHILD");
        const bool isSibling =
            !isSource && !isChild && mdsearch::mdNamed(node, u"METADATA_SIBLING");
        if (!isSource && !isChild && !isSibling)
            continue;
        COruUString doc = mdsearch::mdAttribute(node, u"docid");
        if (doc.isEmpty())
            return sendAction(out, "msgNOUSERID");
        long id = 0;
        if (!GetDocument(static_cast<DOMElement*>(node), &id))
            return sendAction(out, failed);
        if (isSource) {
            source = doc;
            haveSource = true;
            continue;
        }
        if (!haveSource) {
            printMsg(ORU_LEVEL_ERROR, "kellmeta",
                     isChild ? "msgSEQUENCEERROR1" : "msgSEQUENCEERROR2");
            return sendAction(out, "msgSEQERR");
        }
        bool ok = true;
        if (put && isChild) {
            long written = 0;
            ok = ZEInsertMetadataRelationshipsAddChild(source, doc, &written);
            if (ok && written > 0)
                ok = ZEUpdateMetadataNumChildren(source, true) &&
                     ZEUpdateMetadataRefCount(doc, true);
            ok = ok && ZEUpdateMetadataExtentAddChild(doc);
        } else if (put) {
            ok = ZEInsertMetadataRelationship(source, doc, kSibling) &&
                 ZEUpdateMetadataNumSiblings(source, true);
        } else if (isChild) {
            COruUString none;
            ok = ZEDeleteMetadataRelationshipRecursive(source, doc) &&
                 ZEUpdateMetadataNumChildren(source, false) &&
                 ZEUpdateMetadataFolderExtent(source, none) && ZEUpdateMetadataRefCount(doc, false);
        } else {
            ok = ZEDeleteMetadataRelationship(source, doc, kSibling) &&
                 ZEUpdateMetadataNumSiblings(source, false);
        }
        if (!ok)
            return sendAction(out, failed);
    }
    return sendAction(out, nullptr);
}
