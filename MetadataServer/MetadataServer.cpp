/*
 * Answers one metadata request from raw text to response and holds the life cycle of the service
 * records and the parser behind it. process() resets the per-request members, builds the log
 * record, parses the request with a fresh parser and hands the tree to processRoad(). That
 * function finds the root, lets ADMIN requests branch off first, then proves the engine
 * connection, resolves the user and dispatches to the get or publish handler. Its result code goes
 * back to process(), which turns it into the host's answer. Both share the current service record,
 * the parser and its error handler, so their order is fixed.
 */
#include "MetadataServer.h"

#include <cstring>
#include <exception>

#include <unicode/fmtable.h>
#include <unicode/uchar.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "CFormatter.h"
#include "CVxlParser.h"
#include "CZelWorkspaceImpl.h"
#include "IOruComponentStatus.h"
#include "IOruCoreProxy.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"
#include "IOruWorkspace.h"
#include "MDParseErrorHandler.h"
#include "OruObjectImpl.h"
#include "OruTimer.h"
#include "VxlEscape.h"
#include "kellutil.h"

using namespace XERCES_CPP_NAMESPACE;

OruMutex admin_Mutex;
OruMutex meta_Mutex;

namespace {

// Only logs: the caller still decides whether the request goes on, as it does after a missing user
// name, or ends with an error.
void mdLog(const char* key) {
    printMsg(ORU_LEVEL_ERROR, "kellmeta", key);
}

// Gives the streams back however the road ends, and lets the request's
// password go with it.
struct StreamHold {
    IOruServerOutputStream* out = nullptr;
    IOruServerRequestStream* in = nullptr;
    COruUString* password = nullptr;
    ~StreamHold() {
        if (in)
            in->release();
        oruRelease(out);
        if (password) {
            // Every unit is overwritten before the string is emptied, so the characters do not
            // depend on what remove() does with its buffer.
            for (int32_t i = 0; i < password->length(); ++i)
                password->setCharAt(i, u'\0');
            password->remove();
        }
    }
};

} // namespace

// ---- the parse error handler ---------------------------------------------------

void MDParseErrorHandler::warning(const SAXParseException& e) {
    // The qualified call reaches the base class directly; an unqualified one would dispatch back
    // to this override and recurse. The lambda delays it until note() has decided whether this
    // problem is to be recorded.
    note(e, [this, &e] { ParseErrorHandler::warning(e); });
}

void MDParseErrorHandler::error(const SAXParseException& e) {
    note(e, [this, &e] { ParseErrorHandler::error(e); });
}

void MDParseErrorHandler::fatalError(const SAXParseException& e) {
    note(e, [this, &e] { ParseErrorHandler::fatalError(e); });
}

template <class Record> void MDParseErrorHandler::note(const SAXParseException&, Record record) {
    // Only the first problem since the last reset is recorded and reported.
    if (isWarning() || isError() || isFatalError())
        return;
    record();
    printMsg(ORU_LEVEL_INFO1, getErrorMsg());
}

// ---- _InstanceData --------------------------------------------------------------

_InstanceData::_InstanceData(const COruUString& name) : serviceName(name) {
    // The character arrays have no initialisers in the class, so they are cleared here; an unset
    // catalogue slot then reads as an empty name.
    std::memset(catalogue, 0, sizeof catalogue);
    std::memset(keyword, 0, sizeof keyword);
    std::strcpy(keyword, "DEFAULTS");
    std::memset(indexFile, 0, sizeof indexFile);
}

// The coordinate reference and shapes go before the workspace reference is given up. The
// connection pointer is not freed here, since the record does not own it.
_InstanceData::~_InstanceData() {
    freeHandles();
    oruRelease(workspace);
}

// The member initialisers have already run, so every handle is null and the assignment has nothing
// of this record's own to free.
_InstanceData::_InstanceData(_InstanceData&& other) noexcept {
    *this = std::move(other);
}

// Handles are taken over and nulled in the source, so its destructor frees nothing that now
// belongs here; plain settings are copied. A field added to the record must be added here too, or
// it is lost when the services vector grows or closes a gap.
_InstanceData& _InstanceData::operator=(_InstanceData&& other) noexcept {
    // Without this test a self-assignment would free the very handles it is about to keep.
    if (this == &other)
        return *this;
    freeHandles();
    oruRelease(workspace);
    serviceName = other.serviceName;
    workspace = other.workspace;
    other.workspace = nullptr;
    connection = other.connection;
    other.connection = nullptr;
    coordRef = other.coordRef;
    other.coordRef = nullptr;
    for (int i = 0; i < 3; ++i) {
        workShapes[i] = other.workShapes[i];
        other.workShapes[i] = nullptr;
    }
    dbmsId = other.dbmsId;
    dbmsProperties = other.dbmsProperties;
    outputPath = other.outputPath;
    outputUrl = other.outputUrl;
    validate = other.validate;
    indexWords = other.indexWords;
    indexNumbers = other.indexNumbers;
    minWordLength = other.minWordLength;
    adminTable = other.adminTable;
    adminIdColumn = other.adminIdColumn;
    adminInsert = other.adminInsert;
    adminFilter = other.adminFilter;
    responseColumns = other.responseColumns;
    std::memcpy(catalogue, other.catalogue, sizeof catalogue);
    privateDefault = other.privateDefault;
    std::memcpy(keyword, other.keyword, sizeof keyword);
    compress = other.compress;
    std::memcpy(indexFile, other.indexFile, sizeof indexFile);
    codePage = other.codePage;
    return *this;
}

// Shapes are freed before the coordinate reference. Each pointer is nulled, so a second call, as
// in a destructor after a move, does nothing.
void _InstanceData::freeHandles() {
    for (ZE_SHAPE& shape : workShapes) {
        if (shape)
            ZE_shape_free(shape);
        shape = nullptr;
    }
    if (coordRef)
        ZE_coordref_free(coordRef);
    coordRef = nullptr;
}

// ---- life cycle ------------------------------------------------------------------

MetadataServer::MetadataServer() {
    m_errorHandler = new MDParseErrorHandler();
    m_security = new SecurityManager();
    // Needs the error handler and the security manager made just above, because it passes both to
    // the parser.
    newParser();
    m_formatter = new CFormatter();
    m_responseHead = COruUString(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 u"<VELXML version=\"1.1\"><RESPONSE><METADATA>");
    m_responseTail = COruUString(u"\r\n</METADATA></RESPONSE></VELXML>");
}

MetadataServer::~MetadataServer() {
    oruRelease(m_controller);
    oruRelease(m_status);
    m_services.clear();
    oruRelease(m_formatter);
    // The parser goes before the error handler and the security manager, because it still points
    // to both and owns neither.
    delete m_parser;
    delete m_errorHandler;
    delete m_security;
}

void MetadataServer::newParser() {
    // Deleting the parser also frees the document it holds, so no DOM node of an earlier request
    // may be used after this call.
    delete m_parser;
    m_parser = new XercesDOMParser();
    // Requests are read from their own text alone: no outside DTD or
    // entity is fetched, and entity expansions are bounded.
    CVxlParser::setUpDomParser(*m_parser, *m_security);
    // Set after the shared set-up so that this choice stands: a request has to be well-formed, but
    // is not checked against a grammar.
    m_parser->setValidationScheme(XercesDOMParser::Val_Never);
    m_parser->setErrorHandler(m_errorHandler);
}

void MetadataServer::release() {
    // The count starts at 1 for the creator, so a single release() without any addRef() destroys
    // the object.
    if (--m_count == 0)
        delete this;
}

int MetadataServer::initialize(IOruServerController* controller,
                               IOruServerComponentParameters* parameters) {
    // A missing controller fails the start, whereas missing parameters only leave the name in the
    // message empty.
    if (!controller)
        return 0;
    COruUString name;
    if (parameters) {
        const COruString configured = parameters->getName();
        name = COruUString(static_cast<const char*>(configured), nullptr);
    }
    Formattable argument(name);
    printMsg(ORU_LEVEL_INFO1, "kellmeta", "msgINITCOMPLETED", &argument);
    oruReplace(m_controller, controller);
    return 1;
}

void MetadataServer::start(IOruComponentStatus* status) {
    oruReplace(m_status, status);
}

int MetadataServer::RegisterMyself(COruUString&) {
    return 1;
}

void MetadataServer::GetDllName(COruUString& name) {
    name = COruUString(u"kellmd");
}

// ---- the request road --------------------------------------------------------------

int MetadataServer::process(IOruCoreProxy* proxy) {
    if (!proxy)
        return 0;
    // Declared outside the try block so that the output stream is still held when the catch block
    // writes its error, and everything is given back on each return.
    StreamHold hold;
    hold.out = proxy->getOutputStream();
    hold.password = &m_password;
    try {
        OruTimer timer;
        timer.start();
        // Locale.
        COruUString language, country, variant;
        proxy->getLocale(language, country, variant);
        oruRelease(m_formatter);
        m_formatter = new CFormatter(language, country, variant);
        // Service.
        COruUString serviceName;
        proxy->getServiceName(serviceName);
        SelectServiceInfo(serviceName);
        // Identity; the log record begins.
        m_logRecord = COruUString(u"<LOGENTRY servicename=\"");
        m_logRecord.append(serviceName);
        m_logRecord.append(u"\" user=\"");
        // The object serves many requests, so the user, the id and the pending response of the
        // last one are cleared before anything can fail.
        m_userName.remove();
        m_userId = 0;
        m_pendingResponse.remove();
        if (!proxy->getUserName(m_userName)) {
            // The request goes on without a name; processRoad() then skips the user look-up and
            // the user id stays 0.
            m_userName.remove();
            mdLog("msgWRONGUSERNAME");
        }
        m_logRecord.append(m_userName);
        m_logRecord.append(u"\" role=\"");
        m_password.remove();
        if (!proxy->getPassword(m_password))
            mdLog("msgWRONGPASSWORD");
        COruUString role;
        if (!proxy->getRole(role)) {
            role.remove();
            mdLog("msgWRONGROLE");
        }
        // An unknown, empty or failed role keeps level 1. The names are compared exactly, so
        // "metadata_publisher" gives 3 while "Metadata_Publisher" stays at 1.
        m_roleLevel = 1;
        if (role == COruUString(u"metadata_browser_all"))
            m_roleLevel = 2;
        else if (role == COruUString(u"metadata_publisher"))
            m_roleLevel = 3;
        else if (role == COruUString(u"metadata_service_author"))
            m_roleLevel = 4;
        else if (role == COruUString(u"metadata_administrator"))
            m_roleLevel = 5;
        m_logRecord.append(role);
        m_logRecord.append(u"\" /><LOGREQUEST>");
        // Request text.
        hold.in = proxy->getInputStream();
        const char* bytes = hold.in ? hold.in->getText() : nullptr;
        if (!bytes)
            bytes = "";
        m_requestText.setUTF8String(bytes);
        // The log never holds a password of the request (workspace
        // elements carry them).
        COruUString logged(m_requestText);
        // Works on a copy, so the request text kept in the member stays as it was received.
        vxlHidePasswords(logged);
        m_logRecord.append(logged);
        m_logRecord.append(u"</LOGREQUEST><LOGRESPONSE>");
        // Parse.
        newParser();
        // Each parse is judged by its own problems.
        m_errorHandler->resetErrors();
        bool parsed = true;
        try {
            // The source reads the stream's own bytes without copying or adopting them (the
            // false), so the input stream may be released only after the parse.
            MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes), std::strlen(bytes),
                                     "VelORUInputData", false);
            m_parser->parse(source);
        } catch (...) {
            // An exception from the parser is treated as a malformed request here; otherwise the
            // outer catch would answer it as an unrecoverable error.
            parsed = false;
        }
        if (hold.in)
            hold.in->release();
        // Cleared after the early release so that the hold's destructor does not release the
        // stream a second time.
        hold.in = nullptr;
        // A request that is not well-formed is not acted upon, whatever
        // part of it the parser has built.
        if (!parsed || m_errorHandler->isFatalError()) {
            mdLog("msgINCORRECTVELXML");
            return sendError(hold.out, "msgINVVELXML");
        }
        // The codes are mapped for the host: -1 becomes 0, 2 becomes 1 after the elapsed time is
        // reported, and the rest, such as the result of an error response, pass through unchanged.
        const int result = processRoad(proxy, hold.out);
        if (result < 0)
            return 0;
        if (result == 2) {
            timer.stop();
            COruUString elapsed(timer.getElapsedTime(), nullptr);
            Formattable argument(elapsed);
            printMsg(ORU_LEVEL_STAT1, "kellfs", "msgCOMPLETE", &argument);
            return 1;
        }
        return result;
    } catch (...) {
        return sendError(hold.out, kMdUnrecoverable);
    }
}

// The steps after the parse. Answers the result of the response written for
// an error, -1 for a failed administration request, 1 for a successful one
// and 2 for a handled request.
int MetadataServer::processRoad(IOruCoreProxy* proxy, IOruServerOutputStream* out) {
    DOMDocument* document = m_parser->getDocument();
    DOMElement* root = document ? document->getDocumentElement() : nullptr;
    if (!root) {
        mdLog("msgCANTGETDOCELEM");
        return sendError(out, "msgINVVELXML");
    }
    // The exact comparison settles the usual case cheaply; only when it fails is the name
    // case-folded, so "velxml" is accepted as well.
    if (!XMLString::equals(root->getTagName(), u"VELXML") &&
        COruUString(reinterpret_cast<const UChar*>(root->getTagName()))
                .caseCompare(COruUString(u"VELXML"), U_FOLD_CASE_DEFAULT) != 0) {
        mdLog("msgROOTELEMISNOTVELXML");
        return sendError(out, "msgINVVELXML");
    }
    // Administration.
    if (DOMNode* admin = GetChildByName(root, u"ADMIN")) {
        // Runs ahead of the connection check, so administration does not depend on the current
        // service having a working connection.
        if (DoAdmin(admin, out) == 0)
            return -1;
        COruUString name;
        proxy->getServiceName(name);
        RegisterMyself(name);
        return 1;
    }
    _InstanceData* service = m_current;
    // Connection check.
    // The administrator's name may be known to the client without asking
    // the server; the database product is asked of the server, so that a
    // connection the server side has dropped is found here.
    char dba[ZE_NAME_LEN * 4] = {0};
    LONG id = 0, properties = 0;
    // The tests stop at the first failure, so a null connection is never passed to the engine. The
    // administrator's name itself is not used further.
    if (!service->connection || ZE_connection_get_zeldba_name(service->connection, dba) != 0 ||
        ZE_connection_get_dbms_info(service->connection, &id, &properties) != 0) {
        IOruObject* engine =
            service->workspace ? service->workspace->queryInterface(kMdZelWorkspaceId) : nullptr;
        if (!engine) {
            mdLog("msgNOTAZELWORKSPACE");
            return sendError(out, "msgCONNECTERR");
        }
        // The workspace is marked broken before ResetConnection() is called, and the reference
        // gained from queryInterface is given back first.
        static_cast<CZelWorkspaceImpl*>(engine)->setBrokenFlag();
        engine->release();
        if (!ResetConnection())
            return sendError(out, "msgCONNECTERR");
    }
    // Database product.
    if (ZE_connection_get_dbms_info(service->connection, &id, &properties) != 0)
        return sendError(out, "msgCONNECTERR");
    service->dbmsId = id;
    service->dbmsProperties = properties;
    if (service->dbmsId == 2)
        return sendError(out, "msgDBMSINFNOTSUPPORTED");
    // User.
    if (!m_userName.isEmpty()) {
        if (!ZESelectMetadataUsersUserID(m_userName, &m_userId))
            return sendError(out, "msgINVUSER");
        // Id 0 means that no row has this name. A first-time user is inserted and then looked up
        // again, since the insert does not hand back the new id.
        if (m_userId == 0) {
            if (!ZEInsertMetadataUsers(m_userName))
                return sendError(out, "msgINSUSER");
            if (!ZESelectMetadataUsersUserID(m_userName, &m_userId))
                return sendError(out, "msgINVUSER");
        }
    }
    // Dispatch.
    int handled = 0;
    // Only one command is run: when a request holds both elements, GET_METADATA is taken and
    // PUBLISH_METADATA is ignored.
    if (DOMNode* request = GetChildByName(root, u"REQUEST")) {
        if (DOMNode* get = GetChildByName(request, u"GET_METADATA"))
            handled = ProcessGetRequest(get, out);
        else if (DOMNode* publish = GetChildByName(request, u"PUBLISH_METADATA"))
            handled = ProcessPublishRequest(publish, out);
    }
    // Covers a missing REQUEST, a REQUEST with neither command, and a handler that answered 0.
    if (!handled)
        return sendError(out, "msgINVTAG");
    return 2;
}
