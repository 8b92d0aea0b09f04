/*
 * Receives requests from the server host, parses them and answers with VelXML. process wraps
 * process2, which reads the request frame into members, parses the document and passes it by type
 * to one of three handlers; these work on the services held in m_shell. The locale, capabilities
 * and timer are members that belong to the current request, so one object cannot serve two
 * requests at once. The output stream travels as a counted reference that each step hands on, and
 * whoever writes the answer finishes and releases it.
 */
#include "GCComponent.h"

#include <cstdio>
#include <string>

#include <unicode/fmtable.h>
#include <unicode/uchar.h>

#include "COruString.h"
#include "CVxlAttrImpl.h"
#include "CVxlRequestFrame.h"
#include "CVxlServiceCommand.h"
#include "GCRequest.h"
#include "GCService.h"
#include "IOruCoreProxy.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"
#include "IVxlConfig.h"
#include "IVxlDocument.h"
#include "IVxlEnvironment.h"
#include "IVxlGetGeocode.h"
#include "IVxlMap.h"
#include "IVxlParser.h"
#include "VxlEscape.h"
#include "VxlIds.h"
#include "VxlServiceAnswer.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

const char* const kGcOk = "<GEOCODE>\r\n<OK />\r\n</GEOCODE>";

// The catalogue text of `key` with up to two arguments, as UTF-8; the key
// itself when the catalogue has no text for it.
std::string gcText(const char* key, const COruUString* first = nullptr,
                   const COruUString* second = nullptr) {
    // The Formattables are built even for missing arguments, but then a null pointer is passed, so
    // the catalogue sees only the arguments that were given.
    Formattable a(first ? *first : COruUString()), b(second ? *second : COruUString());
    COruUString text;
    getMsg(text, "kellgc", key, first ? &a : nullptr, second ? &b : nullptr);
    if (text.isEmpty())
        return key;
    return text.toUTF8();
}

void gcLog(int level, const char* key, const COruUString* first = nullptr,
           const COruUString* second = nullptr) {
    Formattable a(first ? *first : COruUString()), b(second ? *second : COruUString());
    printMsg(level, "kellgc", key, first ? &a : nullptr, second ? &b : nullptr);
}

COruUString gcUtf8(const char* utf8) {
    COruUString text;
    text.setUTF8String(utf8 ? utf8 : "");
    return text;
}

// Writes `text` and finishes the stream, whose reference passes to here; 1
// when both the write and the finish succeeded.
int gcWrite(const std::string& text, IOruServerOutputStream* stream) {
    // Takes over the reference first, so the stream is released on every way out. A failed write
    // returns before finish().
    TOruRef<IOruServerOutputStream> out(stream);
    if (!out)
        return 0;
    if (out->write(text.data(), static_cast<unsigned long>(text.size())) != 1)
        return 0;
    return out->finish() == 1 ? 1 : 0;
}

// Unknown names are refused by REMOVESERVICE and CHANGESERVICE; both
// ADDSERVICE and CHANGESERVICE drop the old service before building the new
// one.
VxlServicePolicy gcShellPolicy() {
    VxlServicePolicy policy = vxlRefusingServicePolicy("kellgc");
    policy.tableSize = 1024;
    policy.dropOldBeforeBuild = true;
    return policy;
}

} // namespace

// createVxlParser may leave m_parser null; a constructor cannot report that, so initialize and
// process2 both test it and answer 0.
GCComponent::GCComponent() : CVxlServiceComponent(gcShellPolicy()), m_parser(createVxlParser()) {}

GCComponent::~GCComponent() {
    oruRelease(m_controller);
    oruRelease(m_parser);
    // The status belongs to the time between start and stop; a component
    // destroyed without stop still lets it go.
    m_shell.shutDown();
}

GCService* GCComponent::findService(const COruUString& name) {
    // take() passes the reference to the caller, who has to release it; the handlers here do so by
    // wrapping the result in a TOruRef at once.
    return m_shell.find<GCService>(name).take();
}

// ---- life cycle ----------------------------------------------------------------

int GCComponent::initialize(IOruServerController* controller,
                            IOruServerComponentParameters* parameters) {
    if (!controller)
        return 0;
    // A component without its dictionary or parser cannot serve.
    if (!m_shell.ready() || !m_parser)
        return 0;
    // Reached only after all the checks, so a refused call keeps the earlier controller.
    // oruReplace also lets go of a controller from a previous initialize.
    oruReplace(m_controller, controller);
    COruUString path;
    controller->getInstallPath(path);
    // Steps from the install path to its parent before going down: /srv/host/bin leads to
    // /srv/host/ext/GeocodeServer/Styles. Services created later receive this path, so it has to
    // be set before the first ADDSERVICE.
    path.subtractFile();
    path.addFile(COruUString(u"ext/GeocodeServer/Styles"));
    m_stylesDirectory = path;
    const COruUString name = configuredName(parameters);
    gcLog(ORU_LEVEL_INFO1, "msgINIT", &name);
    return 1;
}

// ---- the request road ------------------------------------------------------------

int GCComponent::process(IOruCoreProxy* proxy) {
    gcLog(ORU_LEVEL_INFO1, "msgSTARTPR");
    // The result is held back so that the end message is logged for failed requests as well.
    const int result = process2(proxy);
    gcLog(ORU_LEVEL_INFO1, "msgENDREQUEST");
    return result;
}

int GCComponent::process2(IOruCoreProxy* proxy) {
    if (!proxy || !m_parser || !m_shell.ready())
        return 0;
    // 1-3: streams, capabilities, settings and the locale. The forbidden
    // image types stay from an earlier request when this one carries none.
    CVxlRequestFrame frame;
    // Must come before everything else, since the streams, the service name and the locale used
    // below all come out of the frame. take() moves the stream references into local holders,
    // which release them on any return.
    frame.read(proxy);
    TOruRef<IOruServerOutputStream> out(frame.out.take());
    TOruRef<IOruServerRequestStream> in(frame.in.take());
    m_capabilities = frame.capabilities;
    if (frame.hasForbiddenImageTypes)
        m_forbiddenImageTypes = frame.forbiddenImageTypes;
    m_language = frame.language;
    m_country = frame.country;
    m_variant = frame.variant;
    // Set before parse(), so that the parser already has this request's locale when it has to word
    // an error.
    frame.setParserLocale(m_parser);
    // 4: the request.
    const int parsed = m_parser->parse(in.get());
    // The input is not needed after parsing and is released before a handler starts its possibly
    // long work.
    in.reset();
    if (parsed != 1) {
        // The parser's own message goes both to the log and to the client; a parser without a
        // message gives an empty text, not a null access.
        COruUString* message = m_parser->getErrorMsg();
        const COruUString text = message ? *message : COruUString();
        printMsg(ORU_LEVEL_ERROR, text);
        return sendError(text.toUTF8().c_str(), out.take(), true);
    }
    // A successful parse does not guarantee a document, so null is treated like an unknown
    // request.
    TOruRef<IVxlDocument> document(m_parser->getDocument());
    if (!document) {
        gcLog(ORU_LEVEL_ERROR, "msgUNCREQST");
        return sendError(gcText("msgUNCREQST").c_str(), out.take(), true);
    }
    // 5: the request text, logged without passwords.
    CVxlRequestFrame::logRequest(document.get(), ORU_LEVEL_INFO3, "kellgc", "msgREQUEST");
    // 6: dispatch; every handler takes the document and the output stream.
    switch (document->getType()) {
    // Administration commands carry the service name inside the document, so they do not need the
    // name in the frame that the next two cases insist on.
    case VXL_IID_ADDSERVICE:
    case VXL_IID_REMOVESERVICE:
    case VXL_IID_CHANGESERVICE:
        return processServiceCommand_Cmd(document.take(), out.take());
    case VXL_IID_GETSERVICEINFO:
    case VXL_IID_GETGEOCODE: {
        COruUString name(frame.serviceName);
        // An absent name is told apart from an empty one by the flag. The log and the client get
        // different catalogue texts.
        if (!frame.hasServiceName) {
            document.reset();
            gcLog(ORU_LEVEL_WARNING, "msgNOSNAME");
            return sendError(gcText("msgUNCNOSNAM").c_str(), out.take(), true);
        }
        // The type is read while `document` still holds the object; take() then empties the
        // holder, so nothing after it may use `document`.
        if (document->getType() == VXL_IID_GETSERVICEINFO)
            return processGetServiceInfo_Cmd(document.take(), name, out.take());
        return processGetGeocode_Cmd(document.take(), name, out.take());
    }
    default:
        document.reset();
        gcLog(ORU_LEVEL_ERROR, "msgUNCREQST");
        return sendError(gcText("msgUNCREQST").c_str(), out.take(), true);
    }
}

// ---- administration --------------------------------------------------------------

int GCComponent::processServiceCommand_Cmd(IVxlDocument* document, IOruServerOutputStream* out) {
    // Holds the document to the end of the function, while `out` stays a plain pointer: each path
    // below must pass it to exactly one send method, which takes over its reference.
    TOruRef<IVxlDocument> held(document);
    // A command that does not answer its interface names no service and
    // builds none.
    CVxlServiceCommand command;
    command.read(document);
    const COruUString& name = command.name;
    if (command.type == VXL_IID_ADDSERVICE)
        gcLog(ORU_LEVEL_INFO1, "msgADDSERV", &name);
    COruUString error;
    // The shell calls this to build the service. Returning null tells it that the build failed,
    // and `error` lives outside so that the reason is still there for the answer.
    const CVxlServiceShell::Outcome outcome = m_shell.administer(command, [&]() -> IOruObject* {
        IVxlConfig* config = command.config.get();
        TOruRef<GCService> service(new GCService(m_controller, m_stylesDirectory));
        bool built = false;
        // A command without a configuration counts as not built, with whatever error text the new
        // service holds.
        if (service && config) {
            TOruRef<IVxlMap> map(config->getMap());
            built = service->read(map.get());
        }
        if (!built) {
            error = service ? COruUString(service->getError()) : COruUString();
            gcLog(ORU_LEVEL_ERROR, "msgSRVCNTCR", &name, &error);
            return nullptr;
        }
        // `built` can be true only when config is not null, so config may be used here. The
        // environment is optional, and a service without one is still accepted.
        if (TOruRef<IVxlEnvironment> environment{config->getEnvironment()})
            service->setEnvironment(environment.get());
        return service.take();
    });
    if (outcome == CVxlServiceShell::kDone)
        return sendResponse(kGcOk, out, true);
    // Order matters: a REMOVESERVICE that did not succeed is answered with the text for removing,
    // before the outcome test that chooses the text for changing. What is left after both is a
    // service that could not be built.
    if (command.isRemove())
        return sendAdminError(gcText(m_shell.policy().removeUnknownKey, &name).c_str(), out);
    if (outcome == CVxlServiceShell::kUnknown)
        return sendAdminError(gcText(m_shell.policy().changeUnknownKey, &name).c_str(), out);
    // The old service of the name is gone already.
    return sendAdminError(gcText("msgSRVCNTCR", &name, &error).c_str(), out);
}

// ---- requests --------------------------------------------------------------------

int GCComponent::processGetServiceInfo_Cmd(IVxlDocument* document, COruUString& serviceName,
                                           IOruServerOutputStream* out) {
    TOruRef<IVxlDocument> held(document);
    held.reset(); // the request carries nothing more
    TOruRef<GCService> service(findService(serviceName));
    if (!service) {
        gcLog(ORU_LEVEL_ERROR, "msgUNCSRVC", &serviceName);
        return sendError(gcText("msgUNCSRVC", &serviceName).c_str(), out, true);
    }
    // Done before getInfo, so the service's environment already has this request's capabilities
    // when the text is made. The image types may come from an earlier request, as process2 keeps
    // them.
    if (TOruRef<IVxlEnvironment> environment{service->getEnvironment()})
        environment->addCapabilities(m_capabilities, m_forbiddenImageTypes);
    m_timer.start();
    COruUString text;
    service->getInfo(text, m_language, m_country, m_variant);
    m_timer.stop();
    COruUString elapsed(m_timer.getElapsedTime());
    gcLog(ORU_LEVEL_STAT1, "msgCOMPLETE", &elapsed);
    // The temporary UTF-8 string lives until the end of the full statement, so the pointer from
    // c_str() stays valid throughout the call.
    return sendResponse(text.toUTF8().c_str(), out, true);
}

int GCComponent::processGetGeocode_Cmd(IVxlDocument* document, COruUString& serviceName,
                                       IOruServerOutputStream* stream) {
    TOruRef<IOruServerOutputStream> out(stream);
    TOruRef<IVxlDocument> held(document);
    TOruRef<GCService> service(findService(serviceName));
    if (!service) {
        gcLog(ORU_LEVEL_ERROR, "msgUNCSRVC", &serviceName);
        return sendError(gcText("msgUNCSRVC", &serviceName).c_str(), out.take(), true);
    }
    // Unlike the service information, the geocoding answer is not collected first: the request
    // writes straight into the stream. Everything that can be refused with a complete error
    // document is therefore checked before the head is written.
    GCRequest request(service.get(), m_shell.status());
    request.setOutputLocale(m_language, m_country, m_variant);
    bool read = false;
    {
        // The inner block ends the life of the queried interface before the document itself is
        // released below.
        auto geocode = oruQuery<IVxlGetGeocode>(document, VXL_IID_GETGEOCODE);
        read = geocode && request.read(geocode.get());
    }
    // Neither the document nor this service reference is held during matching, so GCRequest must
    // itself keep what it still needs of them after read().
    held.reset();
    service.reset();
    if (!read) {
        const COruUString text(request.getError());
        printMsg(ORU_LEVEL_ERROR, text);
        return sendError(text.toUTF8().c_str(), out.take(), true);
    }
    if (out) {
        static const char head[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML "
                                   "version=\"1.1\">\r\n<RESPONSE>\r\n<GEOCODE>\r\n";
        // The size leaves out the terminating zero byte, which must not get into the XML; the same
        // holds for the tail.
        out->write(head, sizeof head - 1);
    }
    m_timer.start();
    // The completion time is logged only on success. The closing tags follow either way, because
    // the opening ones are already out and sendError would start a second document within the
    // first.
    if (request.process(out.get())) {
        m_timer.stop();
        COruUString elapsed(m_timer.getElapsedTime());
        gcLog(ORU_LEVEL_STAT1, "msgCOMPLETE", &elapsed);
    }
    if (out) {
        static const char tail[] = "</GEOCODE>\r\n</RESPONSE>\r\n</VELXML>\r\n";
        out->write(tail, sizeof tail - 1);
        out->finish();
        out.reset();
    }
    return 1;
}

// ---- the writers -----------------------------------------------------------------

int GCComponent::sendResponse(const char* body, IOruServerOutputStream* out, bool withDeclaration) {
    // The body is inserted without escaping, so it must already be well-formed markup; null is
    // taken as an empty body.
    return gcWrite(vxlAnswer(body ? body : "", withDeclaration ? kVxlDeclaration : ""), out);
}

int GCComponent::sendError(const char* text, IOruServerOutputStream* out, bool withDeclaration) {
    // Takes plain text, not markup. gcUtf8 turns a null text into an empty one.
    return gcWrite(vxlErrorAnswer(gcUtf8(text), withDeclaration ? kVxlDeclaration : "", "GEOCODE"),
                   out);
}

int GCComponent::sendAdminError(const char* text, IOruServerOutputStream* out) {
    return gcWrite(vxlAdminError(gcUtf8(text)), out);
}
