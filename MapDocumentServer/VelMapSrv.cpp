/*
 * Runs the map-document component: it takes requests from the host, parses them and hands them to
 * named services kept in a dictionary. initialize reads the settings, start creates the dictionary
 * and brings up COM, process answers one request, and stop undoes start. The requests that add,
 * change or remove a service are answered here; any other goes to the VMService that the host
 * names. Parser, formatter, timer, separators and forbidden-type lists are members reused from
 * request to request, so one object must handle one request at a time.
 */
#include "VelMapSrv.h"

#include <unicode/fmtable.h>

#include <cstdio>

#include "COruObjectDictionary.h"
#include "COruString.h"
#include "CVxlAttrImpl.h"
#include "IOruCoreProxy.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"
#include "IVxlAddService.h"
#include "IVxlChangeService.h"
#include "IVxlDocument.h"
#include "IVxlParser.h"
#include "IVxlRemoveService.h"
#include "VMService.h"
#include "VMUtil.h"
#include "VxlIds.h"
#include "kellthread.h"
#include "kellutil.h"

VelMapSrv::VelMapSrv()
    : m_parser(createVxlParser()), m_interruptCallBack(new InterruptCallBackImpl),
      m_formatter(new CFormatter()) {}

// The services are still here only if stop() did not run after start(). The status object is given
// the raw callback pointer in start(), so stop() has to take it back before the callback is
// deleted here.
VelMapSrv::~VelMapSrv() {
    if (m_services)
        m_services->release();
    if (m_controller)
        m_controller->release();
    if (m_parser)
        m_parser->release();
    if (m_formatter)
        m_formatter->release();
    delete m_interruptCallBack;
}

int VelMapSrv::initialize(IOruServerController* controller,
                          IOruServerComponentParameters* parameters) {
    if (!controller)
        return 0;
    if (!parameters) {
        printMsg(ORU_LEVEL_ERROR,
                 COruUString(u"fatal: cannot init ZadAroDerozi - CFG file problems"));
        return 0;
    }
    // Stored after both checks, so a refused initialisation leaves no reference behind.
    m_controller = controller;
    m_controller->addRef();
    COruUString value;
    // A setting that is absent leaves the member at the value it had.
    if (parameters->getValue("featurelimit", value))
        m_featureLimit = value.toInt();
    if (parameters->getValue("ConnectionCheckInterval", value))
        m_connectionCheckInterval = value.toInt();
    // The legend library of the image service that draws the maps.
    if (parameters->getValue("legend", value))
        m_legendLibrary = value;
    // "all" gives 0 and "none" gives 2; a missing setting or any other text stays at 1.
    // addNewService passes the number on to each service.
    m_disableGeometry = 1;
    if (parameters->getValue("returngeometry", value)) {
        if (value.isEqualTo(COruUString(u"all")))
            m_disableGeometry = 0;
        else if (value.isEqualTo(COruUString(u"none")))
            m_disableGeometry = 2;
    }
    printMsg(ORU_LEVEL_INFO1, VMS_BUNDLE, "msgINIT");
    return 1;
}

void VelMapSrv::start(IOruComponentStatus* status) {
    // The reference is taken here and given back in stop(). A null status is accepted, and then no
    // interrupt callback is installed.
    if (status)
        status->addRef();
    m_status = status;
    if (!m_services)
        m_services = new COruObjectDictionary(128);
    // The engine opens its data through the host on this thread.
    VelObjectsSetController(m_controller);
    // An answer other than S_OK is logged, but start goes on.
    if (CoInitialize(nullptr) != S_OK)
        printMsg(ORU_LEVEL_ERROR, VMS_BUNDLE, "msgCOINITIALIZEERROR");
    else
        printMsg(ORU_LEVEL_INFO1, VMS_BUNDLE, "msgSTART");
    if (m_status)
        m_status->setInterruptCallBack(m_interruptCallBack);
}

void VelMapSrv::stop() {
    if (m_status) {
        // The callback is withdrawn first, so that the status object no longer holds it while the
        // services are torn down.
        m_status->setInterruptCallBack(nullptr);
        m_status->release();
        m_status = nullptr;
    }
    printMsg(ORU_LEVEL_INFO1, VMS_BUNDLE, "msgSTOP");
    // The services go before COM goes down.
    if (m_services) {
        m_services->release();
        m_services = nullptr;
    }
    // Has to run on the thread that called start(), since COM is initialised per thread. The
    // engine's controller is taken away after the services have been released.
    CoUninitialize();
    VelObjectsSetController(nullptr);
}

int VelMapSrv::process(IOruCoreProxy* proxy) {
    IOruServerRequestStream* input = proxy->getInputStream();
    IOruServerOutputStream* output = proxy->getOutputStream();
    printMsg(ORU_LEVEL_INFO1, VMS_BUNDLE, "msgBEGIN");
    proxy->getCapabilities(m_capabilities);
    COruUString value;
    // Output stays allowed unless the setting exists and is exactly "false"; the response path
    // below follows the same rule.
    m_parser->allowOutput(!(proxy->getSetting("AllowRequestOutput", value) &&
                            value.isEqualTo(COruUString(u"false"))));
    m_allowResponsePath =
        !(proxy->getSetting("AllowResponsePath", value) && value.isEqualTo(COruUString(u"false")));
    if (proxy->getSetting("ForbiddenImageTypes", value)) {
        // Emptied before parsing, so that a new setting replaces the earlier list instead of
        // adding to it.
        m_forbiddenImageTypes.clear();
        value.parse(COruUString(u", "), m_forbiddenImageTypes);
    }
    if (proxy->getSetting("ForbiddenLayoutTypes", value)) {
        m_forbiddenLayoutTypes.clear();
        value.parse(COruUString(u", "), m_forbiddenLayoutTypes);
    }
    COruUString serviceName;
    proxy->getServiceName(serviceName);
    m_timer.start();
    COruUString language, country, variant;
    if (proxy->getLocale(language, country, variant) == 1) {
        m_parser->setLocale(language, country, variant);
        m_formatter->init(language, country, variant);
    } else {
        m_parser->setLocale();
    }
    // Must be set before parsing. With these defaults the text "1 2;3 4" is two points, (1, 2) and
    // (3, 4).
    m_parser->setDefaultSeparators(u' ', u';');
    // A missing input stream counts as a failed parse and takes the error path below.
    int parsed = input ? m_parser->parse(input) : 0;
    if (input)
        input->release();
    // Shared by both exits, so that a failed parse is also timed and closed in the log. It runs
    // after the answer has been sent, so the time covers the whole request.
    auto finishLog = [&]() {
        m_timer.stop();
        COruUString elapsed(m_timer.getElapsedTime());
        Formattable arg(elapsed);
        printMsg(ORU_LEVEL_STAT1, VMS_BUNDLE, "msgCOMPLETE", &arg);
        printMsg(ORU_LEVEL_INFO1, VMS_BUNDLE, "msgEND");
    };
    if (parsed != 1) {
        COruUString message = m_parser->getErrorMsg() ? *m_parser->getErrorMsg() : COruUString();
        printMsg(ORU_LEVEL_ERROR, message);
        sendError(message, output);
        if (output)
            output->release();
        finishLog();
        return 0;
    }
    IVxlDocument* doc = m_parser->getDocument();
    // Separators named in the document win; otherwise the parser's defaults are repeated here.
    // They are stored as strings because the service takes them when it writes its coordinates.
    m_coordSeparator = COruUString(doc->getCSeparator() && doc->getCSeparator()->isSet()
                                       ? doc->getCSeparator()->getUChar()
                                       : u' ');
    m_tupleSeparator = COruUString(doc->getTSeparator() && doc->getTSeparator()->isSet()
                                       ? doc->getTSeparator()->getUChar()
                                       : u';');
    {
        COruUString text;
        doc->toString(text, nullptr);
        // The document's text is put back into a full request frame, so the logged entry reads as
        // a whole request.
        std::string logged = "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\r\n<VELXML "
                             "version=\"1.1\">\r\n<REQUEST>\r\n" +
                             text.toUTF8() + "</REQUEST>\r\n</VELXML>\r\n";
        COruUString u;
        u.setUTF8String(logged.c_str(), int(logged.size()));
        Formattable arg(u);
        printMsg(ORU_LEVEL_INFO3, VMS_BUNDLE, "msgREQUEST", &arg);
    }
    switch (doc->getType()) {
    case VXL_IID_ADDSERVICE:
        processAddService_Cmd(doc, output);
        break;
    case VXL_IID_REMOVESERVICE:
        processRemoveService_Cmd(doc, output);
        break;
    case VXL_IID_CHANGESERVICE:
        processChangeService_Cmd(doc, output);
        break;
    default:
        processOthers(doc, output, serviceName);
    }
    finishLog();
    doc->release();
    if (output)
        output->release();
    // 1 means that the request was parsed and dispatched. The handlers return nothing, so a
    // request they answered with an error also ends here.
    return 1;
}

void VelMapSrv::processOthers(IVxlDocument* doc, IOruServerOutputStream* out,
                              COruUString& serviceName) {
    // This reference keeps the service alive until its process() call has returned.
    TOruRef<IOruObject> found(m_services ? m_services->search(serviceName) : nullptr);
    auto* service = dynamic_cast<VMService*>(found.get());
    // Reached for an unknown name and also for a dictionary entry that is not a VMService.
    if (!service) {
        Formattable arg(serviceName);
        COruUString text;
        getMsg(text, VMS_BUNDLE, "msgUNCSRVC", &arg);
        printMsg(ORU_LEVEL_ERROR, text);
        sendError(text, out);
        return;
    }
    // Interrupts are directed at this service just while it works. The context is cleared
    // afterwards, because the service may be gone by the next request.
    m_interruptCallBack->setContext(service);
    service->setAllowResponsePath(m_allowResponsePath);
    // Passed by address, so the lists must not change until process() has returned.
    service->setForbiddenLayoutTypes(&m_forbiddenLayoutTypes);
    service->setForbiddenImageTypes(&m_forbiddenImageTypes);
    service->process(doc, out, m_formatter, m_capabilities, m_coordSeparator, m_tupleSeparator);
    m_interruptCallBack->setContext(nullptr);
}

bool VelMapSrv::sendAdminError(const char* text, IOruServerOutputStream* out) {
    COruUString machine;
    getCompName(machine);
    char ids[96];
    // The text starts with the quote that closes the machine attribute. With two 11-character
    // numbers it comes to 49 characters, well within the buffer.
    std::snprintf(ids, sizeof ids, "\" processid=\"%d\" threadid=\"%d\" ", getProcessID(),
                  int(getThreadID()));
    // The message is written as an attribute value: escaped.
    COruUString message;
    message.setUTF8String(text ? text : "");
    message.Escape();
    std::string element = "<ERROR code=\"1\" machine=\"" + machine.toUTF8() + ids + "message=\"" +
                          message.toUTF8() + "\" />";
    // finish() is called even when the write failed, so the response is closed either way; the
    // answer is true if both succeeded.
    bool written = out->write(COruString(element.c_str())) == 1;
    return out->finish() == 1 && written;
}

bool VelMapSrv::addNewService(COruUString& name, IVxlConfig* config, IOruServerOutputStream* out) {
    // Whatever held the name goes first. If reading the new configuration fails, the name is left
    // without a service, also when the request was a change.
    m_services->remove(name);
    TOruRef<VMService> service(new VMService(name, m_status));
    // The component's settings are handed over before read(), so they are in place while the
    // configuration is processed.
    service->setFeatureLimit(m_featureLimit);
    service->setConnectionCheckInterval(m_connectionCheckInterval);
    service->setDisableGeometry(m_disableGeometry);
    service->setLegendLibrary(m_legendLibrary);
    bool ok = service->read(config);
    if (ok) {
        m_services->insert(name, service.get());
    } else {
        // The error answer is sent here, so callers must send something only when the result is
        // true; otherwise the client would get two responses.
        COruUString machine;
        getCompName(machine);
        Formattable a(name), b(machine), c(service->getError());
        COruUString text;
        getMsg(text, VMS_BUNDLE, "msgCNTCREATESRVC", &a, &b, &c);
        printMsg(ORU_LEVEL_ERROR, text);
        sendAdminError(text.toUTF8().c_str(), out);
    }
    return ok;
}

void VelMapSrv::processAddService_Cmd(IVxlDocument* doc, IOruServerOutputStream* out) {
    TOruRef<IVxlAddService> config = oruQuery<IVxlAddService>(doc, VXL_IID_ADDSERVICE);
    COruUString name = config && config->getName() ? config->getName()->getString() : COruUString();
    Formattable arg(name);
    printMsg(ORU_LEVEL_INFO1, VMS_BUNDLE, "msgADDSERV", &arg);
    // Adding a name that already exists is not refused: addNewService replaces that service.
    if (name.isEmpty()) {
        COruUString text;
        getMsg(text, VMS_BUNDLE, "msgNOSERVICENAME");
        sendAdminError(text.toUTF8().c_str(), out);
        return;
    }
    if (addNewService(name, config.get(), out)) {
        printMsg(ORU_LEVEL_INFO2, VMS_BUNDLE, "msgADDSRVOK", &arg);
        sendResponse("<OK />", out);
    }
}

void VelMapSrv::processChangeService_Cmd(IVxlDocument* doc, IOruServerOutputStream* out) {
    TOruRef<IVxlChangeService> config = oruQuery<IVxlChangeService>(doc, VXL_IID_CHANGESERVICE);
    COruUString name = config && config->getName() ? config->getName()->getString() : COruUString();
    Formattable arg(name);
    printMsg(ORU_LEVEL_INFO1, VMS_BUNDLE, "msgCHANGESERV", &arg);
    TOruRef<IOruObject> known(m_services->search(name));
    // Unlike an add, a change needs a service already registered under the name; an empty name
    // gets the same answer.
    if (!known || name.isEmpty()) {
        COruUString text;
        getMsg(text, VMS_BUNDLE, "msgCHNGUNKNS", &arg);
        printMsg(ORU_LEVEL_ERROR, text);
        sendAdminError(text.toUTF8().c_str(), out);
        return;
    }
    // Lets go of the old service before addNewService removes it. Otherwise this reference would
    // keep it alive next to its replacement until the method ends.
    known.reset();
    if (addNewService(name, config.get(), out)) {
        printMsg(ORU_LEVEL_INFO2, VMS_BUNDLE, "msgCHNGOK", &arg);
        sendResponse("<OK />", out);
    }
}

void VelMapSrv::processRemoveService_Cmd(IVxlDocument* doc, IOruServerOutputStream* out) {
    TOruRef<IVxlRemoveService> command = oruQuery<IVxlRemoveService>(doc, VXL_IID_REMOVESERVICE);
    COruUString name =
        command && command->getName() ? command->getName()->getString() : COruUString();
    Formattable arg(name);
    printMsg(ORU_LEVEL_INFO1, VMS_BUNDLE, "msgREMOVESERV", &arg);
    TOruRef<IOruObject> known(m_services->search(name));
    if (!known || name.isEmpty()) {
        COruUString text;
        getMsg(text, VMS_BUNDLE, "msgREMUNKNS", &arg);
        printMsg(ORU_LEVEL_ERROR, text);
        sendAdminError(text.toUTF8().c_str(), out);
        return;
    }
    // Without this the service would outlive its removal until the method returns, after the OK
    // has been sent.
    known.reset();
    m_services->remove(name);
    printMsg(ORU_LEVEL_INFO2, VMS_BUNDLE, "msgREMOK", &arg);
    sendResponse("<OK />", out);
}
