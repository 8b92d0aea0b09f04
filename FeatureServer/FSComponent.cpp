#include "FSComponent.h"

#include <cstdio>
#include <string>

#include <unicode/fmtable.h>
#include <unicode/uchar.h>

#include "COruString.h"
#include "CVxlAttrImpl.h"
#include "CVxlRequestFrame.h"
#include "FSService.h"
#include "IOruCoreProxy.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"
#include "IVxlDocument.h"
#include "IVxlParser.h"
#include "VxlEscape.h"
#include "VxlIds.h"
#include "VxlServiceAnswer.h"
#include "kellthread.h"
#include "kellutil.h"

IOruServerComponent* createORUServerComponent() {
    return new FSComponent();
}

namespace {

// Unknown names are refused by REMOVESERVICE and CHANGESERVICE; a service
// that cannot be built leaves the old one of its name.
VxlServicePolicy fsShellPolicy() {
    return vxlRefusingServicePolicy("kellfs");
}

} // namespace

FSComponent::FSComponent() : CVxlServiceComponent(fsShellPolicy()) {
    m_pVxlParser = createVxlParser();
}

FSComponent::~FSComponent() {
    m_shell.shutDown();
    oruRelease(m_controller);
    oruRelease(m_pVxlParser);
}

FSService* FSComponent::findService(const COruUString& name) {
    return m_shell.find<FSService>(name).take();
}

// ---- life cycle ----------------------------------------------------------------

int FSComponent::initialize(IOruServerController* controller,
                            IOruServerComponentParameters* parameters) {
    if (!controller)
        return 0;
    // A component whose dictionary or parser could not be made cannot serve.
    if (!m_shell.ready() || !m_pVxlParser)
        return 0;
    oruReplace(m_controller, controller);
    COruUString value;
    auto read = [&](const char* key) {
        value.remove();
        return parameters && parameters->getValue(key, value) != 0;
    };
    if (read("REMOVE_WHITE_SPACE") && value.isEqualTo(COruUString(u"false")))
        m_removeWhiteSpace = 0;
    const COruUString name = configuredName(parameters);
    if (name.isEqualTo(COruUString(u"QueryServer"))) {
        m_queryServer = 1;
        m_featureLimit = 2000;
    } else {
        m_queryServer = 0;
        m_featureLimit = -1;
    }
    if (read("featurelimit")) {
        const int limit = value.toInt();
        m_featureLimit = limit < 0 ? -1 : limit;
    }
    if (m_queryServer) {
        if (read("returngeometry")) {
            if (value.isEqualTo(COruUString(u"none")))
                m_returnGeometry = 2;
            else if (value.isEqualTo(COruUString(u"all")))
                m_returnGeometry = 0;
            else
                m_returnGeometry = 1;
        }
    } else {
        m_returnGeometry = 0;
    }
    Formattable n(name);
    printMsg(ORU_LEVEL_INFO1, "kellfs", "msgINIT", &n);
    return 1;
}

// ---- the request road ------------------------------------------------------------

int FSComponent::process(IOruCoreProxy* proxy) {
    if (!proxy || !m_pVxlParser || !m_shell.ready())
        return 0;
    CVxlRequestFrame frame;
    frame.read(proxy);
    TOruRef<IOruServerOutputStream> out(frame.out.take());
    TOruRef<IOruServerRequestStream> in(frame.in.take());
    printMsg(ORU_LEVEL_INFO1, "kellfs", "msgBEGIN");

    m_capabilities = frame.capabilities;
    m_allowResponsePath = frame.allowResponsePath ? 1 : 0;
    if (frame.hasForbiddenImageTypes)
        m_forbiddenImageTypes = frame.forbiddenImageTypes;
    m_language = frame.language;
    m_country = frame.country;
    m_variant = frame.variant;
    frame.setParserLocale(m_pVxlParser);

    const COruUString& serviceName = frame.serviceName;
    if (TOruRef<FSService> service{findService(serviceName)})
        m_pVxlParser->setDefaultSeparators(service->getDefaultCSeparator(),
                                           service->getDefaultTSeparator());

    const int parsed = m_pVxlParser->parse(in.get());
    in.reset();
    if (parsed != 1) {
        COruUString* message = m_pVxlParser->getErrorMsg();
        COruUString text = message ? *message : COruUString();
        printMsg(ORU_LEVEL_ERROR, text);
        return sendError(text.toUTF8().c_str(), out.get());
    }
    TOruRef<IVxlDocument> document(m_pVxlParser->getDocument());
    if (!document) {
        COruUString text;
        getMsg(text, "kellfs", "msgUNCREQST");
        return sendError(text.toUTF8().c_str(), out.get());
    }
    m_cSeparator = document->getCSeparator() ? COruUString(document->getCSeparator()->getUChar())
                                             : COruUString();
    m_tSeparator = document->getTSeparator() ? COruUString(document->getTSeparator()->getUChar())
                                             : COruUString();
    CVxlRequestFrame::logRequest(document.get(), ORU_LEVEL_INFO3, "kellfs", "msgREQUEST");
    const int type = document->getType();
    const char* key = nullptr;
    switch (type) {
    case VXL_IID_ADDSERVICE:
        key = "msgADDSERV";
        break;
    case VXL_IID_REMOVESERVICE:
        key = "msgREMOVESERV";
        break;
    case VXL_IID_CHANGESERVICE:
        key = "msgCHANGESERV";
        break;
    case VXL_IID_GETSERVICEINFO:
        key = "msgGETSERVINFO";
        break;
    case VXL_IID_GETFEATURES:
        key = "msgGETFEATURES";
        break;
    case VXL_IID_GETPROJECT:
        key = "msgGETPROJECT";
        break;
    default:
        break;
    }
    if (key) {
        Formattable name(serviceName);
        printMsg(ORU_LEVEL_INFO1, "kellfs", key, &name);
    }

    m_timer.start();
    int result = 0;
    switch (type) {
    case VXL_IID_ADDSERVICE:
    case VXL_IID_REMOVESERVICE:
    case VXL_IID_CHANGESERVICE:
        result = processServiceCommand_Cmd(document.take(), out.get());
        break;
    case VXL_IID_GETSERVICEINFO:
    case VXL_IID_GETFEATURES: {
        COruUString name(serviceName);
        if (!frame.hasServiceName) {
            document.reset();
            printMsg(ORU_LEVEL_WARNING, "kellfs", "msgNOSNAME");
            COruUString text;
            getMsg(text, "kellfs", "msgUNCNOSNAM");
            result = sendError(text.toUTF8().c_str(), out.get());
        } else if (type == VXL_IID_GETSERVICEINFO) {
            result = processGetServiceInfo_Cmd(document.take(), name, out.get());
        } else {
            result = processGetFeatures_Cmd(document.take(), name, out.get());
        }
        break;
    }
    case VXL_IID_GETPROJECT:
        result = processGetProject_Cmd(document.take(), out.get());
        break;
    default: {
        document.reset();
        printMsg(ORU_LEVEL_ERROR, "kellfs", "msgUNCREQST");
        COruUString text;
        getMsg(text, "kellfs", "msgUNCREQST");
        result = sendError(text.toUTF8().c_str(), out.get());
        break;
    }
    }
    m_timer.stop();
    Formattable elapsed(COruUString(m_timer.getElapsedTime()));
    printMsg(ORU_LEVEL_STAT1, "kellfs", "msgCOMPLETE", &elapsed);
    printMsg(ORU_LEVEL_INFO1, "kellfs", "msgEND");
    return result;
}

// ---- the writers -----------------------------------------------------------------

namespace {

COruUString fsUtf8(const char* text) {
    COruUString u;
    u.setUTF8String(text ? text : "");
    return u;
}

int fsWrite(const std::string& text, IOruServerOutputStream* out) {
    if (!out)
        return 0;
    const int written = out->write(text.data(), static_cast<unsigned long>(text.size()));
    const int finished = out->finish();
    return written == 1 && finished == 1 ? 1 : 0;
}

void fsLogResponse(int level, const std::string& element) {
    Formattable arg(fsUtf8(element.c_str()));
    printMsg(level, "kellfs", "msgRESPONSEINFO", &arg);
}

} // namespace

int FSComponent::sendResponse(const char* body, IOruServerOutputStream* out) {
    return fsWrite(vxlAnswer(body ? body : ""), out);
}

int FSComponent::sendError(const char* message, IOruServerOutputStream* out) {
    const std::string element = vxlErrorElement(fsUtf8(message));
    fsLogResponse(ORU_LEVEL_ERROR, element);
    return sendResponse(element.c_str(), out);
}

int FSComponent::sendAdminError(const char* message, IOruServerOutputStream* out, int level) {
    const std::string element = vxlAdminError(fsUtf8(message));
    const int result = fsWrite(element, out);
    fsLogResponse(level, element);
    return result;
}
