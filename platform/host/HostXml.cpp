/*
 * Wraps Xerces DOM parsing, lookup and serialization behind helpers that take and give UTF-8
 * strings. A Document borrows a parser from a shared, mutex-guarded pool at its first parse and
 * gives it back when destroyed. Its nodes belong to that parser, so pointers from get, root,
 * firstElement or nextElement end with the next parse or with the Document. The lookup helpers
 * accept null and answer null, false or an empty string, so calls can be chained without checks
 * between them. The pool must be emptied with dropKeptParsers before the XML library is shut down.
 */
#include "HostXml.h"

#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

namespace hostxml {

namespace {

// Collects the first error; warnings are ignored.
class HostXmlErrors : public ErrorHandler {
  public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& e) override { note(e); }
    void fatalError(const SAXParseException& e) override { note(e); }
    void resetErrors() override {
        failed = false;
        message.clear();
    }
    bool failed = false;
    std::string message;

  private:
    void note(const SAXParseException& e) {
        if (failed)
            return;
        failed = true;
        std::ostringstream out;
        out << "line " << e.getLineNumber() << ", column " << e.getColumnNumber() << ": "
            << utf8(e.getMessage());
        message = out.str();
    }
};

// Refuses every external entity and DTD: nothing is read from outside.
class HostXmlNoEntities : public EntityResolver {
  public:
    // Records the attempt and hands back an empty source instead of throwing, so parsing goes on
    // and Document::parse turns the flag into a failure afterwards.
    InputSource* resolveEntity(const XMLCh*, const XMLCh*) override {
        refused = true;
        static const XMLByte empty[1] = {0};
        // The parser deletes the returned source, so it must come from new. The last argument,
        // false, leaves the static byte out of that ownership.
        return new MemBufInputSource(empty, 0, "refused", false);
    }
    bool refused = false;
};

bool hostXmlHasDoctype(DOMDocument* document) {
    return document && document->getDoctype() != nullptr;
}

// XML parsers kept for the next documents: making one (and deleting it)
// costs more than reading a request of a few hundred bytes, and every
// request is read by a document. At most a few, one a thread at work.
class KeptParsers {
  public:
    // A kept parser still has the settings of its last use; Document::parse sets them all again
    // before reading.
    std::unique_ptr<XercesDOMParser> take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_parsers.empty())
            return std::make_unique<XercesDOMParser>();
        std::unique_ptr<XercesDOMParser> parser = std::move(m_parsers.back());
        m_parsers.pop_back();
        return parser;
    }
    void give(std::unique_ptr<XercesDOMParser> parser) {
        if (!parser)
            return;
        // Frees the last document's nodes now, so an idle parser does not hold a request's memory.
        // It runs before the lock is taken, as the parser still belongs to this thread alone.
        parser->resetDocumentPool();
        std::lock_guard<std::mutex> lock(m_mutex);
        // If 16 parsers are already kept, a 17th is not added and is deleted with the argument
        // that owns it.
        if (m_parsers.size() < kMaxKept)
            m_parsers.push_back(std::move(parser));
    }
    void drop() {
        // Declared before the lock and so destroyed after it: the parsers are deleted once the
        // mutex is free again.
        std::vector<std::unique_ptr<XercesDOMParser>> gone;
        std::lock_guard<std::mutex> lock(m_mutex);
        gone.swap(m_parsers);
    }

  private:
    static constexpr std::size_t kMaxKept = 16;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<XercesDOMParser>> m_parsers;
};

KeptParsers& keptParsers() {
    // Never destroyed: the parsers must go before the XML library is shut
    // down, which dropKeptParsers does.
    static KeptParsers* kept = new KeptParsers();
    return *kept;
}

} // namespace

// Call this when no Document is left that has parsed anything; one destroyed later would put its
// parser back into the pool.
void dropKeptParsers() {
    keptParsers().drop();
}

Document::~Document() {
    // The parser is null when nothing was ever parsed, and give ignores that.
    keptParsers().give(std::move(m_parser));
}

bool Document::parse(const std::string& bytes, std::string& error) {
    // Parsing again with the same Document frees the former tree, so its node pointers must not be
    // used any more.
    if (m_parser)
        m_parser->resetDocumentPool();
    else
        m_parser = keptParsers().take();
    HostXmlErrors errors;
    HostXmlNoEntities resolver;
    SecurityManager security;
    // Entities declared inside the document itself are still expanded while parsing, before the
    // doctype check further down can refuse it. The limit bounds that work.
    security.setEntityExpansionLimit(100);
    m_parser->setErrorHandler(&errors);
    m_parser->setEntityResolver(&resolver);
    m_parser->setSecurityManager(&security);
    m_parser->setValidationScheme(XercesDOMParser::Val_Never);
    m_parser->setDoNamespaces(false);
    m_parser->setDoSchema(false);
    m_parser->setLoadExternalDTD(false);
    m_parser->setDisableDefaultEntityResolution(true);
    m_parser->setCreateEntityReferenceNodes(false);
    try {
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                 "request", false);
        m_parser->parse(source);
    } catch (...) {
        // Exceptions of any type end here as a parse failure. A message noted by the handler
        // beforehand is kept, as it gives the position.
        errors.failed = true;
        if (errors.message.empty())
            errors.message = "the text cannot be read as XML";
    }
    // The three objects live on this stack frame while the parser lives on, here or in the pool,
    // so its pointers to them must be cleared on every path. The catch above ensures that this
    // point is reached.
    m_parser->setErrorHandler(nullptr);
    m_parser->setEntityResolver(nullptr);
    m_parser->setSecurityManager(nullptr);
    // Checked only when parsing itself succeeded, so a syntax error keeps its own message. Even a
    // harmless document type declaration is refused.
    if (!errors.failed && (resolver.refused || hostXmlHasDoctype(m_parser->getDocument()))) {
        errors.failed = true;
        errors.message = "document type declarations and external entities are refused";
    }
    if (!errors.failed && !root()) {
        errors.failed = true;
        errors.message = "the document has no root element";
    }
    if (errors.failed) {
        error = errors.message;
        return false;
    }
    return true;
}

bool Document::parseFile(const std::string& path, std::string& error) {
    // Read as binary, so the parser sees the file's exact bytes and works out the encoding from
    // them.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        error = "cannot read " + path;
        return false;
    }
    return parse(text.str(), error);
}

DOMDocument* Document::get() const {
    return m_parser ? m_parser->getDocument() : nullptr;
}

DOMElement* Document::root() const {
    DOMDocument* document = get();
    return document ? document->getDocumentElement() : nullptr;
}

std::string utf8(const XMLCh* text) {
    if (!text)
        return std::string();
    // The transcoder owns its buffer, so the text is copied out before it goes. The length is
    // passed on rather than searched for.
    TranscodeToStr out(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(out.str()), out.length());
}

std::u16string utf16(const std::string& text) {
    TranscodeFromStr in(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "UTF-8");
    return std::u16string(reinterpret_cast<const char16_t*>(in.str()), in.length());
}

namespace {

// Folds ASCII letters only; other characters must match exactly.
bool hostXmlEqualsIgnoringCase(const XMLCh* a, const char* b) {
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b) {
        XMLCh ca = *a;
        char cb = *b;
        if (ca >= u'a' && ca <= u'z')
            ca = static_cast<XMLCh>(ca - u'a' + u'A');
        if (cb >= 'a' && cb <= 'z')
            cb = static_cast<char>(cb - 'a' + 'A');
        // Going through unsigned char avoids sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
        if (ca != static_cast<XMLCh>(static_cast<unsigned char>(cb)))
            return false;
    }
    // The loop stops at the end of the shorter name, so both must have ended. "OK" against "OKAY"
    // leaves 'A' in one of them and gives false.
    return *a == 0 && *b == 0;
}

} // namespace

bool isNamed(const DOMNode* node, const char* name) {
    return node && node->getNodeType() == DOMNode::ELEMENT_NODE &&
           hostXmlEqualsIgnoringCase(node->getNodeName(), name);
}

// Walks the attributes because the DOM's own lookup by name is case-sensitive. An attribute that
// is present but empty gives true with an empty value; a missing one gives false, also with an
// empty value.
bool attribute(const DOMElement* element, const char* name, std::string& value) {
    value.clear();
    if (!element)
        return false;
    DOMNamedNodeMap* attrs = element->getAttributes();
    XMLSize_t count = attrs ? attrs->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i) {
        DOMNode* attr = attrs->item(i);
        if (hostXmlEqualsIgnoringCase(attr->getNodeName(), name)) {
            value = utf8(attr->getNodeValue());
            return true;
        }
    }
    return false;
}

// Skips text, blanks between tags and comments, so indentation does not affect what counts as the
// first child.
DOMElement* firstElement(const DOMNode* parent) {
    for (DOMNode* n = parent ? parent->getFirstChild() : nullptr; n; n = n->getNextSibling())
        if (n->getNodeType() == DOMNode::ELEMENT_NODE)
            return static_cast<DOMElement*>(n);
    return nullptr;
}

DOMElement* nextElement(const DOMNode* node) {
    for (DOMNode* n = node ? node->getNextSibling() : nullptr; n; n = n->getNextSibling())
        if (n->getNodeType() == DOMNode::ELEMENT_NODE)
            return static_cast<DOMElement*>(n);
    return nullptr;
}

// Includes the text of nested elements, joined in document order.
std::string text(const DOMElement* element) {
    return element ? utf8(element->getTextContent()) : std::string();
}

bool serialize(DOMDocument* document, std::string& out) {
    out.clear();
    if (!document)
        return false;
    try {
        DOMImplementation* impl = document->getImplementation();
        DOMLSSerializer* writer = impl->createLSSerializer();
        DOMLSOutput* target = impl->createLSOutput();
        MemBufFormatTarget buffer;
        target->setByteStream(&buffer);
        // Fixes the output as UTF-8 whatever encoding the parsed text declared, so the bytes fit
        // the string helpers here.
        target->setEncoding(u"UTF-8");
        bool ok = writer->write(document, target);
        // Copied while the buffer is alive; on a failed write the output stays empty.
        if (ok)
            out.assign(reinterpret_cast<const char*>(buffer.getRawBuffer()), buffer.getLen());
        // Objects created through the DOM implementation belong to the caller and are given back
        // with release, not delete.
        target->release();
        writer->release();
        return ok;
    } catch (...) {
        return false;
    }
}

} // namespace hostxml
