// The service configuration commands: ADDSERVICE with its METADATA_CONFIG,
// and REMOVESERVICE.

#include <cstdlib>
#include <cstring>
#include <string>

#include <unicode/uchar.h>
#include <xercesc/dom/DOM.hpp>

#include "IOruServerController.h"
#include "IOruWorkspace.h"
#include "MetadataServer.h"
#include "OruObjectImpl.h"
#include "kellutil.h"

using namespace XERCES_CPP_NAMESPACE;

namespace {

// A missing attribute and an empty one both come back as an empty string, so callers use isEmpty()
// to decide whether a setting was given.
COruUString attribute(DOMElement* element, const char16_t* name) {
    const XMLCh* value = element->getAttribute(name);
    return value ? COruUString(reinterpret_cast<const UChar*>(value)) : COruUString();
}

// Null also stands for a node of that name that is not an element, which spares callers a type
// check before reading attributes.
DOMElement* child(const DOMNode* node, const char16_t* name) {
    DOMNode* found = GetChildByName(node, name);
    return found && found->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(found)
                                                                  : nullptr;
}

// Case is ignored, so "TRUE" matches u"true"; other spellings such as "yes" do not.
bool same(const COruUString& text, const char16_t* word) {
    return text.caseCompare(COruUString(word), U_FOLD_CASE_DEFAULT) == 0;
}

bool named(const DOMNode* node, const char16_t* name) {
    return COruUString(reinterpret_cast<const UChar*>(node->getNodeName()))
               .caseCompare(COruUString(name), U_FOLD_CASE_DEFAULT) == 0;
}

// A table or column name as the catalogue's SQL texts take it: letters,
// digits, '_' and '$', not starting with a digit, with at most one '.'
// between an owner and a name.
bool isIdentifier(const COruUString& text) {
    const std::string s = text.toUTF8();
    if (s.empty() || s.size() > 128)
        return false;
    // True at the beginning and again after a dot, so each part must open with a letter or '_'.
    // "gis.parcels" passes, while ".a", "a..b" and "a.b.c" fail.
    bool start = true;
    int dots = 0;
    for (char c : s) {
        // Plain ASCII ranges keep the result independent of the locale, and the bytes of a
        // non-ASCII character match none of them.
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (c == '.') {
            if (start || ++dots > 1)
                return false;
            start = true;
            continue;
        }
        if (!letter && !digit && c != '$')
            return false;
        if (start && !letter)
            return false;
        start = false;
    }
    // Still true here means the text ended in its dot, as in "gis.".
    return !start;
}

// Copies `text` into a fixed field, cut to its size.
void setField(char* field, size_t size, const COruUString& text) {
    // One byte is kept for the terminating zero: a field of 8 takes at most 7 bytes of text. The
    // copy below includes the zero that c_str() supplies.
    std::string bytes = text.toUTF8();
    if (bytes.size() >= size)
        bytes.resize(size - 1);
    std::memcpy(field, bytes.c_str(), bytes.size() + 1);
}

} // namespace

// Reads ADDSERVICE and then REMOVESERVICE from one request and sends a single answer. Settings go
// into m_current as they are read, so those stored before an error return remain. Success needs
// both an output location and a working connection; the two flags collect these from wherever they
// appear.
int MetadataServer::DoAdmin(DOMNode* admin, IOruServerOutputStream* out) {
    _InstanceData* s = m_current;
    bool outputSet = false;
    bool connected = false;
    if (DOMElement* add = child(admin, u"ADDSERVICE")) {
        s->serviceName = attribute(add, u"name");
        if (DOMElement* image = child(add, u"IMAGE")) {
            const COruUString url = attribute(image, u"url");
            if (url.isEmpty())
                return sendError(out, "msgNOURL");
            s->outputUrl = url;
            const COruUString path = attribute(image, u"path");
            if (path.isEmpty())
                return sendError(out, "msgNOPATH");
            s->outputPath = path;
            outputSet = true;
        }
        DOMElement* config = child(add, u"CONFIG");
        DOMElement* metadata = config ? child(config, u"METADATA_CONFIG") : nullptr;
        if (metadata) {
            // The admin table and its response columns are the configuration's
            // own: a service configured again names them again, and a column
            // named by both configurations is returned once.
            s->adminTable.remove();
            s->adminIdColumn.remove();
            s->adminInsert.remove();
            s->adminFilter.remove();
            s->responseColumns.clear();
            // Handled ahead of the loop below, so that SetTableNames has the prefix before a
            // WORKSPACES element gets to ZECreateTables, wherever TABLE_NAME stands among its
            // siblings.
            if (DOMElement* tableName = child(metadata, u"TABLE_NAME")) {
                const COruUString prefix = attribute(tableName, u"prefix");
                if (!prefix.isEmpty()) {
                    // The prefix names tables in SQL texts.
                    if (!isIdentifier(prefix) || prefix.length() > ORU_MD_SLOT_SIZE - 3)
                        return sendError(out, "msgINVPREFIX");
                    // The identifier check leaves only ASCII, so the length tested above is also
                    // the number of bytes passed here.
                    SetTableNames(prefix.toUTF8().c_str());
                }
                if (DOMElement* parameter = child(metadata, u"CONFIG_PARAMETER")) {
                    const COruUString keyword = attribute(parameter, u"keyword");
                    if (!keyword.isEmpty())
                        setField(s->keyword, sizeof s->keyword, keyword);
                    const COruUString compress = attribute(parameter, u"compress");
                    if (!compress.isEmpty())
                        s->compress = same(compress, u"true");
                }
                if (DOMElement* definition = child(metadata, u"INDEX_DEFINITION")) {
                    const COruUString file = attribute(definition, u"index_file");
                    if (!file.isEmpty())
                        setField(s->indexFile, sizeof s->indexFile, file);
                }
            }
            // Elements take effect in document order, and a repeated one overwrites the settings
            // of the earlier. Text and comment nodes are skipped because the cast below is valid
            // only for elements.
            for (DOMNode* node = metadata->getFirstChild(); node; node = node->getNextSibling()) {
                if (node->getNodeType() != DOMNode::ELEMENT_NODE)
                    continue;
                DOMElement* element = static_cast<DOMElement*>(node);
                if (named(node, u"WORKSPACES")) {
                    bool answered = false;
                    int result = 0;
                    // When answered is set, the error has already gone to the client, so returning
                    // at once prevents a second answer.
                    handleWorkspaces(element, out, connected, answered, result);
                    if (answered)
                        return result;
                } else if (named(node, u"OUTPUT")) {
                    const COruUString url = attribute(element, u"baseurl");
                    if (url.isEmpty())
                        return sendError(out, "msgNOBASEURL");
                    s->outputUrl = url;
                    const COruUString path = attribute(element, u"path");
                    if (path.isEmpty())
                        return sendError(out, "msgNOPATH");
                    s->outputPath = path;
                    outputSet = true;
                } else if (named(node, u"METADATA_CONTENT")) {
                    // Attributes that are absent keep the current value. The defaults differ:
                    // validate is on only for "true", while index_words is on for anything except
                    // "manual".
                    COruUString value = attribute(element, u"validate");
                    if (!value.isEmpty())
                        s->validate = same(value, u"true");
                    value = attribute(element, u"index_words");
                    if (!value.isEmpty())
                        s->indexWords = !same(value, u"manual");
                    value = attribute(element, u"private");
                    if (!value.isEmpty())
                        s->privateDefault = same(value, u"true") ? 1 : 0;
                    value = attribute(element, u"minwordlength");
                    if (!value.isEmpty()) {
                        const std::string digits = value.toUTF8();
                        long length = 0;
                        // Reads the leading digits only, so "3abc" gives 3 and "abc" or "-2" gives
                        // 0, which is refused below. Stopping at 100000 prevents overflow:
                        // "1234567" ends as 123456.
                        for (size_t i = 0; i < digits.size() && digits[i] >= '0' &&
                                           digits[i] <= '9' && length < 100000;
                             ++i)
                            length = length * 10 + (digits[i] - '0');
                        s->minWordLength = length;
                    }
                    value = attribute(element, u"index_numbers");
                    if (!value.isEmpty())
                        s->indexNumbers = same(value, u"true");
                    // Tests the stored value even when the attribute was absent.
                    if (s->minWordLength < 1)
                        return sendError(out, "msgINVMINWORDLENGTH");
                } else if (named(node, u"ADMIN_TABLE")) {
                    COruUString table = attribute(element, u"tablename");
                    // Unescaping comes before the check, so the check sees exactly the text that
                    // is stored.
                    table.unEscape();
                    if (table.isEmpty() || !isIdentifier(table))
                        return sendError(out, "msgNOTABLE");
                    s->adminTable = table;
                    COruUString id = attribute(element, u"idcolumn");
                    id.unEscape();
                    if (id.isEmpty() || !isIdentifier(id))
                        return sendError(out, "msgNOIDCOL");
                    s->adminIdColumn = id;
                    COruUString insert = attribute(element, u"insert");
                    insert.unEscape();
                    if (insert.isEmpty())
                        return sendError(out, "msgNOINSERT");
                    s->adminInsert = insert;
                    COruUString filter = attribute(element, u"filter");
                    filter.unEscape();
                    if (!filter.isEmpty())
                        s->adminFilter = filter;
                    for (DOMNode* c = element->getFirstChild(); c; c = c->getNextSibling()) {
                        if (c->getNodeType() != DOMNode::ELEMENT_NODE ||
                            !named(c, u"RESPONSE_COLUMN"))
                            continue;
                        COruUString name = attribute(static_cast<DOMElement*>(c), u"columnname");
                        name.unEscape();
                        if (name.isEmpty())
                            return sendError(out, "msgNOCOL");
                        s->responseColumns.add(name);
                    }
                }
            }
        }
    }
    // A removal needs neither output nor connection, so it sets both flags to reach the success
    // answer.
    if (DOMElement* remove = child(admin, u"REMOVESERVICE")) {
        const COruUString name = attribute(remove, u"name");
        if (name.isEmpty())
            return sendError(out, "msgNONAME");
        removeService(name);
        outputSet = true;
        connected = true;
    }
    // An IMAGE without a workspace, or a workspace without an output location, ends in
    // msgNOCONFIG.
    if (outputSet && connected)
        return sendDone(out, COruUString(u"<OK/>"));
    return sendError(out, "msgNOCONFIG");
}

// Makes the workspace, resets the connection and prepares the catalogue. It answers the client
// only on failure, through answered and result; success shows as connected being true with
// answered false. Without a ZELWORKSPACE nothing changes and 0 is returned.
int MetadataServer::handleWorkspaces(DOMElement* element, IOruServerOutputStream* out,
                                     bool& connected, bool& answered, int& result) {
    DOMElement* workspace = child(element, u"ZELWORKSPACE");
    if (!workspace)
        return 0;
    auto answer = [&](const char* key) {
        answered = true;
        result = sendError(out, key);
        return result;
    };
    _InstanceData* s = m_current;
    if (!attribute(workspace, u"cjk").isEmpty()) {
        printMsg(ORU_LEVEL_INFO1, "kellmeta", "msgCJKISNOTSUPPORTED");
        sendWarning("kellmeta", "msgCJKISNOTSUPPORTED");
    }
    const COruUString local = attribute(workspace, u"localcodepage");
    // Only an explicit "false" rewrites the connection text; a missing attribute leaves the
    // instance as configured.
    if (!same(local, u"false")) {
        s->codePage = nullptr;
    } else {
        COruUString instance = attribute(workspace, u"instance");
        if (instance.startsWith(COruUString(u"port:")))
            instance.remove(0, 5);
        // With server "db1", instance "port:5151" and database "gis", this builds
        // "zel:db1:5151/gis" followed by the two language settings.
        COruUString text(u"zel:");
        text.append(attribute(workspace, u"server"));
        text.append(u":");
        text.append(instance);
        text.append(u"/");
        text.append(attribute(workspace, u"database"));
        text.append(u";NLS_LANG=AMERICAN_AMERICA.UTF8;DB2CODEPAGE=1208");
        // The element itself is changed because createWorkspace below receives it as its
        // configuration.
        workspace->setAttribute(u"instance",
                                reinterpret_cast<const XMLCh*>(text.getTerminatedBuffer()));
    }
    IOruWorkspace* made =
        m_controller ? m_controller->createWorkspace(COruUString(u"ZELWORKSPACE"), workspace)
                     : nullptr;
    if (!made)
        return answer("msgCONNECTERR");
    // The old workspace is released only once a new one exists, so a failed creation leaves it in
    // place.
    oruRelease(s->workspace);
    s->workspace = made;
    try {
        // Held to the end of the try block, across the reset, table creation and catalogue check,
        // and released on each return or exception.
        OruMutexLock lock(admin_Mutex);
        if (!ResetConnection())
            return answer("msgCONNECTERR");
        LONG id = 0, properties = 0;
        if (ZE_connection_get_dbms_info(s->connection, &id, &properties) != 0)
            return answer("msgCONNECTERR");
        s->dbmsId = id;
        s->dbmsProperties = properties;
        if (s->dbmsId == 2)
            return answer("msgDBMSINFNOTSUPPORTED");
        // Set before the tables are made; a later failure still reaches the client, because
        // DoAdmin looks at answered first.
        connected = true;
        const long created = ZECreateTables();
        if (created != 0) {
            ZE_ERROR error;
            std::memset(&error, 0, sizeof error);
            bool noXml = false;
            if (created == ZE_DBMS_ERROR &&
                ZE_connection_get_ext_error(s->connection, &error) == 0) {
                // The sign is dropped, so -6550 and 6550 are treated alike. A code counts only
                // with its own database id: 6550 matters for id 1 and not for id 5.
                const long code = std::labs(static_cast<long>(error.ext_error));
                noXml = ((s->dbmsId == 8 || s->dbmsId == 4) && (code == 141 || code == 184)) ||
                        (s->dbmsId == 5 && (code == 15601 || code == 7641)) ||
                        (s->dbmsId == 1 && code == 6550);
            }
            printError(created, "ORU_metadatacat_create()", nullptr);
            printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgCREATETABLESFILED");
            if (noXml) {
                // Runs before the answer and only for the codes picked out above; other creation
                // failures go straight to msgTABLEERR.
                ORU_metadatacat_delete(s->connection, &s->catalogue[0][0]);
                return answer("msgDBMSXMLNOTENABLED");
            }
            return answer("msgTABLEERR");
        }
        // A null result means the catalogue passed; otherwise the result is the message key to
        // send.
        if (const char* failed = CheckCatalogue())
            return answer(failed);
    } catch (...) {
        // Exceptions stop here and become an ordinary error answer, sent after the lock has been
        // released.
        return answer(kMdUnrecoverable);
    }
    return 0;
}
