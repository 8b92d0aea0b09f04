// See ZelXMLDocument.h.
#include "ZelXMLDocument.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "cpgcnv.h"
#include "zelerrlog.h"

using namespace xercesc_3_2;

namespace {

// Guards libReady and the library calls that go with it.
std::mutex libMutex;
// True between a successful Initialize and its Terminate. However many callers ask, the library is
// set up once, so a single Terminate undoes it.
bool libReady = false;

const XMLCh* X(const char16_t* s) {
    return reinterpret_cast<const XMLCh*>(s);
}

// The DOM implementation of the process, looked up on first use.
DOMImplementation* implementation() {
    static DOMImplementation* held = nullptr;
    if (held == nullptr) {
        static const char16_t kFeatures[] = u"Core LS";
        held = DOMImplementationRegistry::getDOMImplementation(X(kFeatures));
        // The throw leaves held null, so the next call looks again.
        if (held == nullptr)
            throw ZelXMLError("Requested DOM implementation not supported", -1);
    }
    return held;
}

void copyUnits(char16_t* out, const char16_t* in) {
    size_t n = 0;
    // The bound keeps one unit for the terminator, so at most kTextUnits - 1 units are copied and
    // longer messages are cut. A null input gives an empty text.
    for (; in != nullptr && in[n] != 0 && n + 1 < ZelXMLError::kTextUnits; ++n)
        out[n] = in[n];
    out[n] = 0;
}

} // namespace

// The writer's error handler: every error or warning logged, the writer
// goes on.
class ZelDOMErrorHandler : public DOMErrorHandler {
  public:
    bool handleError(const DOMError& error) override {
        const char16_t* message = reinterpret_cast<const char16_t*>(error.getMessage());
        if (error.getSeverity() != 0)
            ZES_print_zelerr(nullptr, 0, "Error: ZelDOMErrorHandler::handleError\n       %U\n",
                             message != nullptr ? message : u"");
        else
            ZES_print_zelerr(nullptr, 0, "Warning: ZelDOMErrorHandler::handleError\n         %U\n",
                             message != nullptr ? message : u"");
        return true;
    }
};

bool XercesLib::initialize() {
    std::lock_guard<std::mutex> lock(libMutex);
    if (libReady)
        return true;
    try {
        XMLPlatformUtils::Initialize();
        libReady = true;
    } catch (const XMLException& e) {
        // The failure is logged and libReady stays false, so the caller gets false and a later
        // call tries again.
        ZES_print_zelerr(nullptr, 0, "\nError: %s\n       %U", "XercesLib::initialize()",
                         reinterpret_cast<const char16_t*>(e.getMessage()));
    }
    return libReady;
}

// Users are not counted: one call shuts the library down for the whole process, so every document
// must be destroyed before it.
void XercesLib::terminate() {
    std::lock_guard<std::mutex> lock(libMutex);
    if (!libReady)
        return;
    XMLPlatformUtils::Terminate();
    libReady = false;
}

ZelXMLError::ZelXMLError(const char* message, int32_t error_code) : code(error_code) {
    if (message == nullptr)
        return;
    // The engine's 8-bit code page; an ASCII copy when it cannot convert.
    int n = 0;
    if (ZES_toWChars(reinterpret_cast<WCHAR*>(text), message, nullptr, kTextUnits - 1, &n) != 0) {
        size_t i = 0;
        for (; message[i] != 0 && i + 1 < kTextUnits; ++i)
            text[i] = static_cast<unsigned char>(message[i]);
        text[i] = 0;
    }
    // Ends the text whatever the conversion left in the last unit.
    text[kTextUnits - 1] = 0;
}

ZelXMLError::ZelXMLError(const char16_t* message, int32_t error_code) : code(error_code) {
    copyUnits(text, message);
}

ZelXMLDocument::ZelXMLDocument() {
    // Must come first, since the DOM implementation can only be used once the library is up. The
    // document starts empty; the first element appended with a null parent becomes its root.
    if (!XercesLib::initialize())
        throw ZelXMLError("The XML library cannot be set up", -1);
    document_ = implementation()->createDocument();
}

ZelXMLDocument::~ZelXMLDocument() {
    // The writer holds a plain pointer to handler_, so it is released here, before the members are
    // destroyed.
    if (writer_ != nullptr)
        writer_->release();
    if (document_ != nullptr)
        document_->release();
}

// The buffer must hold 8192 units, as index 8191 is written. The result is that same buffer, so
// the next widen into it overwrites the text. Null text throws.
const char16_t* ZelXMLDocument::widen(const char* text, char16_t* buffer) {
    int n = 0;
    if (text == nullptr ||
        ZES_toWChars(reinterpret_cast<WCHAR*>(buffer), text, nullptr, 8191, &n) != 0)
        throw ZelXMLError("Transcode failed", -1);
    buffer[8191] = 0;
    return buffer;
}

DOMElement* ZelXMLDocument::appendChild(DOMElement* parent, const char* name) {
    DOMElement* element = document_->createElement(X(widen(name, name_)));
    if (parent != nullptr)
        parent->appendChild(element);
    else
        document_->appendChild(element);
    return element;
}

DOMElement* ZelXMLDocument::appendChild(DOMElement* parent, const char* name, const char* text) {
    DOMElement* element = document_->createElement(X(widen(name, name_)));
    // The text is converted before the element joins the tree, so a failed conversion leaves the
    // tree as it was.
    element->appendChild(document_->createTextNode(X(widen(text, value_))));
    if (parent != nullptr)
        parent->appendChild(element);
    else
        document_->appendChild(element);
    return element;
}

DOMElement* ZelXMLDocument::appendChild(DOMElement* parent, const char* name, long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return appendChild(parent, name, static_cast<const char*>(text));
}

DOMElement* ZelXMLDocument::appendChild(DOMElement* parent, const char* name, bool value) {
    return appendChild(parent, name, value ? "true" : "false");
}

DOMElement* ZelXMLDocument::appendChild(DOMElement* parent, const char* name, double value) {
    return appendChild(parent, name, &value, 1);
}

DOMElement* ZelXMLDocument::appendChild(DOMElement* parent, const char* name, const double* values,
                                        long count) {
    std::string text;
    // At most three values are written, separated by spaces: 1, 2.5 and 3 give "1.0 2.5 3.0". Null
    // values or a count of 0 give an element with empty text.
    for (long i = 0; values != nullptr && i < count && i < 3; ++i)
        text += (i > 0 ? " " : "") + ZelXMLNumber(values[i], false);
    return appendChild(parent, name, text.c_str());
}

void ZelXMLDocument::setAttribute(DOMElement* element, const char* name, const char* value) {
    if (element == nullptr)
        throw ZelXMLError("No element for the attribute", -1);
    // Name and value are needed at the same time, hence two separate buffers. An attribute that
    // already has this name gets the new value.
    const char16_t* n = widen(name, name_);
    element->setAttribute(X(n), X(widen(value, value_)));
}

void ZelXMLDocument::setAttribute(DOMElement* element, const char* name, long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    setAttribute(element, name, static_cast<const char*>(text));
}

void ZelXMLDocument::setAttribute(DOMElement* element, const char* name, double value) {
    setAttribute(element, name, ZelXMLNumber(value, true).c_str());
}

// Runs at the head of each writer method, so these can be called in any order; the writer and its
// settings then last as long as the object.
void ZelXMLDocument::initDOMWriter() {
    if (writer_ != nullptr)
        return;
    writer_ = implementation()->createLSSerializer();
    if (!handler_)
        handler_ = std::make_unique<ZelDOMErrorHandler>();
    writer_->getDomConfig()->setParameter(XMLUni::fgDOMErrorHandler, handler_.get());
}

void ZelXMLDocument::setWriterEncoding(const char16_t* encoding) {
    initDOMWriter();
    // Only remembered here and applied at each getXMLText. Null or an empty name leaves the choice
    // to the writer.
    encoding_ = encoding != nullptr ? encoding : u"";
}

bool ZelXMLDocument::setWriterFeature(const char16_t* name, bool value) {
    initDOMWriter();
    DOMConfiguration* config = writer_->getDomConfig();
    // Asking first turns an unsupported feature into false, where setParameter would throw.
    if (name == nullptr || !config->canSetParameter(X(name), value))
        return false;
    config->setParameter(X(name), value);
    return true;
}

// The bytes stay in target_: *text is valid until the next call or the end of this object, and the
// caller must not free it. The length counts bytes in the chosen encoding, not characters.
long ZelXMLDocument::getXMLText(void** text, long* length) {
    initDOMWriter();
    if (!target_)
        target_ = std::make_unique<MemBufFormatTarget>(1023);
    else
        target_->reset();
    DOMLSOutput* output = implementation()->createLSOutput();
    output->setByteStream(target_.get());
    if (!encoding_.empty())
        output->setEncoding(X(encoding_.c_str()));
    const bool written = writer_->write(document_, output);
    // Released before the result is tested, so the throw below does not leak it.
    output->release();
    if (!written)
        throw ZelXMLError("The XML document cannot be written", -1);
    const long n = static_cast<long>(target_->getLen());
    if (text != nullptr)
        *text = const_cast<XMLByte*>(target_->getRawBuffer());
    if (length != nullptr)
        *length = n;
    return n;
}

const char16_t* ZelXMLDocument::declarationFeature() {
    return reinterpret_cast<const char16_t*>(XMLUni::fgDOMXMLDeclaration);
}

std::string ZelXMLNumber(double value, bool attribute) {
    char text[64];
    // The # keeps the point and the zeros even for whole numbers, so 100 comes out as
    // "100.0000000000000" and is trimmed to "100.0". Attributes get 14 fixed decimals instead: 0.5
    // starts as "0.50000000000000" and ends as "0.5".
    std::snprintf(text, sizeof text, attribute ? "%.14f" : "%#.16G", value);
    std::string out = text;
    // Trailing zeros after the point go, but one digit stays.
    if (out.find('E') == std::string::npos && out.find('.') != std::string::npos) {
        while (out.size() > 2 && out.back() == '0' && out[out.size() - 2] != '.')
            out.pop_back();
    }
    return out;
}
