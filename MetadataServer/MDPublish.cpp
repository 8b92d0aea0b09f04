// The publish dispatch and its simple edits: renaming, privacy and owner
// changes, resetting the catalogue, a document's row id and fresh UUIDs.

#include <cstdio>
#include <string>

#include <unicode/uchar.h>
#include <xercesc/dom/DOM.hpp>

#include "MetadataServer.h"
#include "kellutil.h"

using namespace XERCES_CPP_NAMESPACE;

namespace {

// Carries out the first command element of a publish request. ProcessPublishRequest checks the
// role level and hands the command to a handler, which reads its attributes through attributeOf
// and answers with a message name, or with null when there is nothing to complain of. The rename,
// access and owner edits all end in updateDocument, which changes one column of the documents
// table and can limit the change to a given owner. An absent attribute reads as empty text, so the
// handlers need a single test for missing and empty values.
COruUString attributeOf(DOMNode* node, const char16_t* name) {
    if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE)
        return COruUString();
    const XMLCh* value = static_cast<DOMElement*>(node)->getAttribute(name);
    return value ? COruUString(reinterpret_cast<const UChar*>(value)) : COruUString();
}

// Reads the node's name directly, so the node must not be null.
bool isNamed(const DOMNode* node, const char16_t* name) {
    return COruUString(reinterpret_cast<const UChar*>(node->getNodeName()))
        .isEqualTo(COruUString(name));
}

// A longer name is cut to this length, not refused.
enum { kMaxDatasetName = 255 };

} // namespace

// Level 3 is needed for any command, and level 5 for changing owners, resetting and relevance
// feedback. Only the first child element is looked at. A return of 0 means that no command was
// found or recognised and that nothing was sent.
int MetadataServer::ProcessPublishRequest(const DOMNode* element, IOruServerOutputStream* output) {
    if (m_roleLevel < 3)
        return sendAction(output, "msgNOPERMISSION");
    DOMNode* command = element->getFirstChild();
    // Whitespace and comments between tags are nodes too, so they are stepped over to reach the
    // first element.
    while (command && command->getNodeType() != DOMNode::ELEMENT_NODE)
        command = command->getNextSibling();
    if (!command)
        return 0;
    if (isNamed(command, u"PUT_USER"))
        return sendAction(output, "msgINVVELXML");
    if (isNamed(command, u"RENAME_METADATA"))
        return DoRename(command, output);
    if (isNamed(command, u"CHANGE_METADATA_ACCESS"))
        return DoChangeAccess(command, output);
    if (isNamed(command, u"GET_METADATA_ID"))
        return DoGetMetadataID(command, output);
    if (isNamed(command, u"GET_UUID")) {
        // The handler's own result is dropped, and the command counts as handled.
        DoGetUUID(command, output);
        return 1;
    }
    const bool owner = isNamed(command, u"CHANGE_OWNER");
    const bool reset = isNamed(command, u"RESET");
    // Checked before either handler runs, so a caller below level 5 is refused before any
    // attribute is read.
    if ((owner || reset) && m_roleLevel < 5)
        return sendAction(output, "msgNOPERMISSION");
    if (owner)
        return DoChangeOwner(command, output);
    if (reset)
        return DoReset(command, output);
    if (isNamed(command, u"ADD_RELEVANCE_FEEDBACK"))
        return m_roleLevel < 5 ? sendAction(output, "msgNOPERMISSION")
                               : DoRelevanceFeedback(command, output);
    if (isNamed(command, u"PUT_METADATA"))
        return DoPut(command, output);
    if (isNamed(command, u"DELETE_METADATA"))
        return DoDelete(command, output);
    if (isNamed(command, u"PUT_METADATA_RELATIONSHIP"))
        return DoPutRelationship(command, output);
    if (isNamed(command, u"DELETE_METADATA_RELATIONSHIP"))
        return DoDeleteRelationship(command, output);
    if (isNamed(command, u"PUT_METADATA_SEMANTIC"))
        return DoPutSemantic(command, output);
    if (isNamed(command, u"PUT_GAZETTEER_ENTRY"))
        return DoPutGazetteer(command, output);
    // Commands this service does not carry out are not recognised.
    return 0;
}

int MetadataServer::DoRename(DOMNode* command, IOruServerOutputStream* output) {
    COruUString doc = attributeOf(command, u"docid");
    if (doc.isEmpty())
        return sendAction(output, "msgNOUSERID");
    COruUString name = attributeOf(command, u"newname");
    if (name.isEmpty())
        return sendAction(output, "msgNONEWNAME");
    return sendAction(output,
                      ZEUpdateMetadataDataset(doc, m_userId, name) ? nullptr : "msgRENAMEERR");
}

int MetadataServer::DoChangeAccess(DOMNode* command, IOruServerOutputStream* output) {
    COruUString doc = attributeOf(command, u"docid");
    if (doc.isEmpty())
        return sendAction(output, "msgNOUSERID");
    const COruUString value = attributeOf(command, u"private");
    if (value.isEmpty())
        return sendAction(output, "msgNOPRIVATE");
    // Only true makes the document private. Any other text that is not empty, such as yes, gives 0
    // and makes it public.
    const long flag = value.isEqualTo(COruUString(u"true")) ? 1 : 0;
    return sendAction(output,
                      ZEUpdateMetadataAccess(doc, m_userId, flag) ? nullptr : "msgCHANGEERR");
}

int MetadataServer::DoChangeOwner(DOMNode* command, IOruServerOutputStream* output) {
    COruUString doc = attributeOf(command, u"docid");
    if (doc.isEmpty())
        return sendAction(output, "msgNOUSERID");
    COruUString owner = attributeOf(command, u"newowner");
    if (owner.isEmpty())
        return sendAction(output, "msgNONEWOWNER");
    // Starts at 0 so that a failure can be told apart afterwards: still 0 means the user was not
    // found, another value means the update itself failed.
    long ownerId = 0;
    if (ZEChangeMetadataOwner(doc, owner, ownerId))
        return sendAction(output, nullptr);
    return sendAction(output, ownerId == 0 ? "msgUSERNOTFOUND" : "msgCHANGEOWNERERROR");
}

int MetadataServer::DoReset(DOMNode* command, IOruServerOutputStream* output) {
    // Without tables set to true the command reports success and changes nothing.
    if (!attributeOf(command, u"tables").isEqualTo(COruUString(u"true")))
        return sendAction(output, nullptr);
    // The lock is held over both steps, so no other holder of this mutex can run between the
    // deletion and the creation of the tables.
    OruMutexLock lock(admin_Mutex);
    if (!ZEDeleteTables())
        return sendAction(output, "msgTABLEDELERR");
    // The two calls signal failure in opposite ways: ZEDeleteTables returns false, ZECreateTables
    // a non-zero value. If creation fails, the old tables are already gone.
    return sendAction(output, ZECreateTables() != 0 ? "msgTABLEERR" : nullptr);
}

int MetadataServer::DoGetMetadataID(DOMNode* command, IOruServerOutputStream* output) {
    COruUString doc = attributeOf(command, u"docid");
    if (doc.isEmpty())
        return sendAction(output, "msgNOUSERID");
    long id = 0, count = 0;
    // Both error cases are settled before the response head is sent, so an error reply does not
    // follow a half-written one.
    if (!ZESelectMetadataDocID(doc, &id, &count, 1))
        return sendAction(output, "msgREADERROR");
    if (count >= 2)
        return sendAction(output, "msgDUPERROR");
    sendString(output, m_responseHead);
    // An unknown document is not an error: the response then has no DATASET_ID element.
    if (count == 1) {
        char fragment[64];
        std::snprintf(fragment, sizeof fragment, "<DATASET_ID docid=\"%ld\" />", id);
        sendString(output, COruUString(fragment, nullptr));
    }
    return sendDone(output, m_responseTail);
}

int MetadataServer::DoGetUUID(DOMNode* command, IOruServerOutputStream* output) {
    const COruUString text = attributeOf(command, u"count");
    // No count means one UUID. A count of 0 or below passes through and gives a response without
    // any, and 25000 is cut to 10000.
    long n = text.isEmpty() ? 1 : text.toInt();
    // One request asks for a bounded number.
    if (n > 10000)
        n = 10000;
    sendString(output, m_responseHead);
    ZE_UUIDGENERATOR generator = nullptr;
    if (n >= 1 && ZE_uuidgenerator_create(&generator) == 0) {
        CHAR** list = nullptr;
        if (ZE_uuidgenerator_get_uuids(generator, n, &list) == 0 && list) {
            for (long i = 0; i < n; ++i) {
                COruUString fragment(u"\r\n<UUID>");
                fragment.append(COruUString(list[i], nullptr));
                fragment.append(u"</UUID>");
                // The tags are in capitals already, so this changes only the letters of the UUID.
                fragment.toUpper();
                sendString(output, fragment);
            }
            // The list is freed with the same count it was requested with, and before its
            // generator.
            ZE_uuidgenerator_free_uuids(list, n);
        }
        ZE_uuidgenerator_free(generator);
    }
    return sendDone(output, m_responseTail);
}

// Sets one column of the document with the given UUID. A text that is not null is stored as a
// string; otherwise number is read and must not be null. An ownerId of 0 or more, say 7, adds AND
// Owner = 7 to the condition, while a negative one matches whoever owns the document. column goes
// into the statement as a name, so callers pass fixed text.
bool MetadataServer::updateDocument(COruUString& docUUID, long ownerId, const char* column,
                                    const char* text, const long* number, const char* label) {
    _InstanceData* s = m_current;
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(s->connection, &stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    COruUString where(u"DocUUID = '");
    where.append(mdQuoted(docUUID));
    where.append(u"'");
    if (ownerId >= 0) {
        char owner[48];
        std::snprintf(owner, sizeof owner, " AND Owner = %ld", ownerId);
        where.append(COruUString(owner, nullptr));
    }
    // The whole condition is converted to the catalogue's code page in one go, after the UUID has
    // been quoted.
    const std::string condition = mdNarrow(where, s->codePage);
    const char* columns[] = {column};
    rc = ZE_stream_update_table(stream, s->table(ORU_MD_SLOT_MAIN), 1, columns, condition.c_str());
    if (rc != 0)
        return printError(rc, "ZE_stream_update_table", stream);
    if (text) {
        rc = ZE_stream_set_string(stream, 1, text);
    } else {
        // The engine takes a pointer to LONG, which need not be as wide as long, so the value is
        // copied first.
        const LONG value = static_cast<LONG>(*number);
        rc = ZE_stream_set_integer(stream, 1, &value);
    }
    if (rc != 0)
        return printError(rc, label, stream);
    return finishUpdate(stream, true);
}

bool MetadataServer::ZEUpdateMetadataDataset(COruUString& docUUID, long userId,
                                             COruUString& newName) {
    // The cut is made on the caller's own string and before the conversion to the code page, so
    // 255 counts the units of the wide text.
    if (newName.length() > kMaxDatasetName)
        newName.truncate(kMaxDatasetName);
    const std::string name = mdNarrow(newName, m_current->codePage);
    // Level 5 may rename any document, since -1 drops the owner condition; others reach only their
    // own.
    return updateDocument(docUUID, m_roleLevel == 5 ? -1 : userId, "DatasetName", name.c_str(),
                          nullptr, "ZE_stream_set_string (ZEUpdateMetadataDataset, datasetname)");
}

// The owner condition applies at level 5 too, unlike in a rename.
bool MetadataServer::ZEUpdateMetadataAccess(COruUString& docUUID, long userId, long flag) {
    return updateDocument(docUUID, userId, "Private", nullptr, &flag,
                          "ZE_stream_set_integer (ZEUpdateMetadataAccess, private)");
}

bool MetadataServer::ZEChangeMetadataOwner(COruUString& docUUID, COruUString& name, long& ownerId) {
    // The new owner must exist before anything is written, and an id of 0 counts as not found. The
    // id goes back through ownerId, which DoChangeOwner uses to choose its message.
    if (!ZESelectMetadataUsersUserID(name, &ownerId) || ownerId == 0)
        return false;
    // No owner condition is set, because the document belongs to someone else until this update;
    // the dispatch has already asked for level 5.
    return updateDocument(docUUID, -1, "Owner", nullptr, &ownerId,
                          "ZE_stream_set_integer (ZEChangeMetadataOwner, userID)");
}
