#include "CVxlParser.h"

#include <pthread.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <unicode/fmtable.h>

#include "CContext.h"
#include "CFormatter.h"
#include "COruString.h"
#include "CVxlGetProject.h"
#include "CVxlGetRasterInfo.h"
#include "CVxlGetServiceInfo.h"
#include "CVxlLayerImpl.h"
#include "CVxlRemoveService.h"
#include "IOruServerInputStream.h"
#include "IVxlDocument.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlRequestCreators.h"
#include "VxlStatus.h"
#include "kellutil.h"

using namespace xercesc;

// Serialises the XML parsing step of every parser of the process.
pthread_mutex_t g_initMutex = PTHREAD_MUTEX_INITIALIZER;

// Remembers that an outside entity or DTD was asked for and gives nothing;
// with default resolution off the XML parser then fetches nothing either.
class VxlEntityRefusal : public EntityResolver {
  public:
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override {
        m_refused = true;
        return nullptr;
    }
    bool m_refused = false;
};

namespace {

class InitLock {
  public:
    InitLock() { pthread_mutex_lock(&g_initMutex); }
    ~InitLock() { pthread_mutex_unlock(&g_initMutex); }
    InitLock(const InitLock&) = delete;
    InitLock& operator=(const InitLock&) = delete;
};

// Creates the document named by a command, makes it the parser's document
// and reads it; null for a command whose class this library does not have.
using Creator = int (*)(CContext* context, int allowOutput, DOMElement* element,
                        IVxlDocument** out);

// The document becomes the parser's document before it reads, and stays so
// when its read fails.
template <class T>
int createDocument(CContext* context, int, DOMElement* element, IVxlDocument** out) {
    return vxlCreateAndRead<T>(*out, VxlPlace::LAST, VxlFailed::KEEP, element, context);
}

struct Command {
    const char16_t* name;
    Creator create;
};

// In the order the commands are tried.
const Command kAdminCommands[] = {
    {u"ADDSERVICE", createVxlAddService},
    {u"REMOVESERVICE", createDocument<CVxlRemoveService>},
    {u"CHANGESERVICE", createVxlChangeService},
};
const Command kRequestCommands[] = {
    {u"GET_SERVICE_INFO", createDocument<CVxlGetServiceInfo>},
    {u"GET_FEATURES", createVxlGetFeatures},
    {u"GET_IMAGE", createVxlGetImage},
    {u"GET_GEOCODE", createVxlGetGeocode},
    {u"GET_EXTRACT", createVxlGetExtract},
    {u"GET_PROJECT", createDocument<CVxlGetProject>},
    {u"GET_LAYOUT", createVxlGetLayout},
    {u"GET_RASTER_INFO", createDocument<CVxlGetRasterInfo>},
};
const Creator kConfigCreator = createVxlConfig;

template <size_t N>
int dispatch(const Command (&table)[N], DOMElement* command, int unknown, CContext* context,
             int allowOutput, IVxlDocument** out) {
    for (const Command& c : table) {
        if (!vxlIsNamed(command, c.name))
            continue;
        if (!c.create)
            return unknown;
        return c.create(context, allowOutput, command, out);
    }
    return unknown;
}

bool hasExternalId(const XMLCh* systemId, const XMLCh* publicId) {
    return (systemId && *systemId) || (publicId && *publicId);
}

// Whether the DOCTYPE names an outside DTD or declares an outside entity, as
// the XML parser understood it (the words SYSTEM or PUBLIC in a comment or
// an entity's value name nothing). An outside parameter entity that is
// referred to reaches the entity resolver, which notes it.
bool hasExternalEntity(DOMDocument* document) {
    DOMDocumentType* type = document ? document->getDoctype() : nullptr;
    if (!type)
        return false;
    if (hasExternalId(type->getSystemId(), type->getPublicId()))
        return true;
    DOMNamedNodeMap* entities = type->getEntities();
    for (XMLSize_t i = 0; entities && i < entities->getLength(); ++i) {
        auto* entity = static_cast<DOMEntity*>(entities->item(i));
        if (hasExternalId(entity->getSystemId(), entity->getPublicId()))
            return true;
    }
    return false;
}

} // namespace

extern "C" IVxlParser* createVxlParser() {
    return new CVxlParser();
}

CVxlParser::CVxlParser() : m_pResolver(new VxlEntityRefusal()) {
    TOruRef<CFormatter> formatter(new CFormatter());
    m_pContext = new CContext(formatter.get());
    newDomParser();
}

CVxlParser::~CVxlParser() {
    oruRelease(m_pDocument);
    delete m_pContext;
    delete m_pDomParser;
    delete m_pResolver;
}

void CVxlParser::setUpDomParser(XercesDOMParser& parser, SecurityManager& security) {
    security.setEntityExpansionLimit(ENTITY_EXPANSION_LIMIT);
    parser.setValidationScheme(XercesDOMParser::Val_Auto);
    // A document is read from its own text alone.
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSecurityManager(&security);
}

void CVxlParser::newDomParser() {
    delete m_pDomParser;
    m_pDomParser = new XercesDOMParser();
    setUpDomParser(*m_pDomParser, m_security);
    m_pDomParser->setErrorHandler(&m_handler);
    m_pDomParser->setEntityResolver(m_pResolver);
}

int CVxlParser::parse(IOruServerInputStream* stream) {
    if (!stream)
        return VXL_PARSER_NOINPUT;
    const char* text = stream->getText();
    if (!text)
        return VXL_PARSER_NOINPUT;
    return parseInput(BYTES, text, strlen(text) + 1);
}

int CVxlParser::parse(COruUString& text) {
    const UChar* buffer = text.getBuffer();
    int status = parseInput(UTF16_BYTES, buffer, 2 * static_cast<size_t>(text.length()) + 2);
    text.releaseBuffer();
    return status;
}

int CVxlParser::parse(COruString& text) {
    const char* bytes = text;
    if (!bytes)
        return VXL_PARSER_NOINPUT;
    return parseInput(BYTES, bytes, static_cast<size_t>(text.length()) + 1);
}

int CVxlParser::parseFile(const UChar* path) {
    if (!path)
        return VXL_PARSER_NOINPUT;
    return parseInput(WIDE_PATH, path, 0);
}

int CVxlParser::parseFile(const char* path) {
    if (!path)
        return VXL_PARSER_NOINPUT;
    return parseInput(NARROW_PATH, path, 0);
}

int CVxlParser::parseInput(InputKind kind, const void* data, size_t length) {
    oruRelease(m_pDocument);
    // The XML parser is made once and kept from document to document (its
    // settings stay, every parse starts afresh); the last document's nodes
    // are let go here.
    if (m_pDomParser)
        m_pDomParser->resetDocumentPool();
    else
        newDomParser();
    m_handler.resetErrors();
    m_pResolver->m_refused = false;

    try {
        if (kind == BYTES || kind == UTF16_BYTES) {
            MemBufInputSource source(static_cast<const XMLByte*>(data), length, "VelORUInputData",
                                     false);
            // Text held as UTF-16 is read as such: without a declaration the
            // XML parser could not tell it from bytes.
            if (kind == UTF16_BYTES)
                source.setEncoding(XMLUni::fgUTF16LEncodingString);
            InitLock lock;
            m_pDomParser->parse(source);
        } else {
            // Only a local file: a path never makes the XML parser go out
            // to the network.
            COruUString path;
            if (kind == WIDE_PATH)
                path = static_cast<const UChar*>(data);
            else
                path = COruUString(static_cast<const char*>(data));
            LocalFileInputSource source(reinterpret_cast<const XMLCh*>(path.getTerminatedBuffer()));
            InitLock lock;
            m_pDomParser->parse(source);
        }
    } catch (...) {
        getVXLErrorMsg(VXL_FAILURE, m_errorMsg);
        return VXL_FAILURE;
    }
    if (m_handler.isError() || m_handler.isFatalError()) {
        m_errorMsg = m_handler.getErrorMsg();
        return VXL_FAILURE;
    }
    if (m_pResolver->m_refused || hasExternalEntity(m_pDomParser->getDocument())) {
        setMessage("VXL_EXTERNAL_ENTITY", nullptr,
                   u"The document declares or uses an external entity or DTD; it is refused.");
        return VXL_FAILURE;
    }
    vxlTakeNestingRefusal();
    int status = buildDocument();
    if (status == VXL_SUCCESS)
        return status;
    if (vxlTakeNestingRefusal()) {
        // Refused before it could exhaust the stack: say so, not only that
        // the request could not be read.
        icu::Formattable limit(static_cast<int32_t>(VXL_MAX_ELEMENT_DEPTH));
        setMessage("VXL_NESTING_TOODEEP", &limit,
                   u"The request nests its elements too deep; it is refused.");
        return status;
    }
    getVXLErrorMsg(static_cast<unsigned int>(status), m_errorMsg);
    return status;
}

void CVxlParser::setMessage(const char* key, icu::Formattable* argument, const char16_t* fallback) {
    m_errorMsg.remove();
    getMsg(m_errorMsg, "kellvxlprsr", key, argument, nullptr, nullptr);
    if (m_errorMsg.isEmpty())
        m_errorMsg = fallback;
}

int CVxlParser::buildDocument() {
    // Every document has map units of its own.
    m_pContext->renewMapUnits();
    DOMDocument* document = m_pDomParser->getDocument();
    DOMElement* root = document ? document->getDocumentElement() : nullptr;
    if (!root)
        return VXL_PARSER_ROOTNOTFOUND;
    if (!vxlIsNamed(root, u"VELXML"))
        return VXL_VELXML_TAGNOTFOUND;
    const XMLCh* version = root->getAttribute(u"version");
    m_pContext->setVxlVersion(reinterpret_cast<const UChar*>(version),
                              version ? static_cast<int>(XMLString::stringLen(version)) : 0);

    DOMNodeList* elements = root->getElementsByTagName(u"*");
    XMLSize_t count = elements ? elements->getLength() : 0;
    if (count == 0)
        return VXL_FAILURE;
    DOMElement* frame = static_cast<DOMElement*>(elements->item(0));
    bool isConfig = vxlIsNamed(frame, u"CONFIG");
    if (!isConfig && count == 1)
        return VXL_FAILURE;
    DOMElement* command = count > 1 ? static_cast<DOMElement*>(elements->item(1)) : nullptr;

    if (vxlIsNamed(frame, u"ADMIN"))
        return dispatch(kAdminCommands, command, VXL_ADMIN_UNKNOWNCOMMAND, m_pContext,
                        m_allowOutput, &m_pDocument);
    if (vxlIsNamed(frame, u"REQUEST"))
        return dispatch(kRequestCommands, command, VXL_REQUEST_UNKNOWNCOMMAND, m_pContext,
                        m_allowOutput, &m_pDocument);
    if (isConfig)
        return kConfigCreator(m_pContext, m_allowOutput, frame, &m_pDocument);
    return VXL_VELXML_UNKNOWNCOMMAND;
}

void CVxlParser::setLocale() {
    delete m_pContext;
    TOruRef<CFormatter> formatter(new CFormatter());
    m_pContext = new CContext(formatter.get());
}

void CVxlParser::setLocale(COruUString& language, COruUString& country, COruUString& variant) {
    delete m_pContext;
    TOruRef<CFormatter> formatter(new CFormatter(language, country, variant));
    m_pContext = new CContext(formatter.get());
}

void CVxlParser::setDefaultSeparators(UChar cs, UChar ts) {
    m_pContext->setSeparators(cs, ts);
}

void CVxlParser::allowOutput(int allow) {
    m_allowOutput = allow;
}

IVxlDocument* CVxlParser::getDocument() {
    return oruWithRef(m_pDocument);
}

COruUString* CVxlParser::getErrorMsg() {
    return &m_errorMsg;
}
