// The handlers of the feature service component: administration of its
// services, service information, feature requests and projection requests.

#include "FSComponent.h"

#include <memory>

#include <unicode/fmtable.h>

#include "CVxlAttrImpl.h"
#include "CVxlEnvironment.h"
#include "CVxlServiceCommand.h"
#include "FSRequest.h"
#include "FSService.h"
#include "IVxlCapabilities.h"
#include "IVxlConfig.h"
#include "IVxlEnvironment.h"
#include "IVxlGetFeatures.h"
#include "IVxlGetProject.h"
#include "IVxlGetServiceInfo.h"
#include "IVxlMap.h"
#include "PRJRequest.h"
#include "VxlIds.h"
#include "kellutil.h"

namespace {

std::string fsMessage(const char* key, const COruUString* first = nullptr,
                      const COruUString* second = nullptr) {
    Formattable a(first ? *first : COruUString());
    Formattable b(second ? *second : COruUString());
    COruUString text;
    getMsg(text, "kellfs", key, first ? &a : nullptr, second ? &b : nullptr);
    return text.toUTF8();
}

void fsLog(int level, const char* key, const COruUString& argument) {
    Formattable a(argument);
    printMsg(level, "kellfs", key, &a);
}

bool fsFlag(CVxlAttrImpl* attr) {
    return !(attr && attr->isSet()) || attr->getBool() != 0;
}

} // namespace

int FSComponent::processServiceCommand_Cmd(IVxlDocument* document, IOruServerOutputStream* out) {
    CVxlServiceCommand command;
    {
        TOruRef<IVxlDocument> owned(document); // the caller's reference passes to us
        if (!command.read(owned.get()))
            return 0;
    }
    const COruUString& name = command.name;
    int level = ORU_LEVEL_ERROR;
    COruUString error;
    // A configuration that cannot be read leaves the existing service as it
    // was.
    const CVxlServiceShell::Outcome outcome = m_shell.administer(command, [&]() -> IOruObject* {
        IVxlConfig* config = command.config.get();
        TOruRef<FSService> service(new FSService(m_controller));
        if (!service)
            return nullptr;
        bool built = false;
        {
            TOruRef<IVxlMap> map(config->getMap());
            built = service->read(map.get());
        }
        if (!built) {
            level =
                m_queryServer && service->getNoFeatureLayer() ? ORU_LEVEL_INFO2 : ORU_LEVEL_ERROR;
            error = COruUString(service->getError());
            Formattable a(name), b(error);
            printMsg(level, "kellfs", "msgSRVCNTCR", &a, &b);
            return nullptr;
        }
        TOruRef<IVxlEnvironment> environment(config->getEnvironment());
        if (!environment) {
            // Service information always carries the environment
            // (capabilities and screen), also for a configuration that
            // gave none.
            environment.reset(new CVxlEnvironment(nullptr));
        }
        service->setEnvironment(environment.get());
        service->setReturnGeometryMode(m_returnGeometry);
        service->setDefaultSeparators(m_cSeparator.length() > 0 ? m_cSeparator.charAt(0) : 0xFFFF,
                                      m_tSeparator.length() > 0 ? m_tSeparator.charAt(0) : 0xFFFF);
        return service.take();
    });
    if (outcome == CVxlServiceShell::kDone)
        return sendResponse("<OK />", out);
    if (command.isRemove())
        return sendAdminError(fsMessage(m_shell.policy().removeUnknownKey, &name).c_str(), out,
                              ORU_LEVEL_ERROR);
    if (outcome == CVxlServiceShell::kUnknown)
        return sendAdminError(fsMessage(m_shell.policy().changeUnknownKey, &name).c_str(), out,
                              ORU_LEVEL_ERROR);
    // The service of the name, if any, stays as it was.
    return sendAdminError(fsMessage("msgSRVCNTCR", &name, &error).c_str(), out, level);
}

int FSComponent::processGetServiceInfo_Cmd(IVxlDocument* document, COruUString& serviceName,
                                           IOruServerOutputStream* out) {
    TOruRef<IVxlDocument> owned(document); // the caller's reference passes to us
    TOruRef<IVxlGetServiceInfo> request =
        oruQuery<IVxlGetServiceInfo>(owned.get(), VXL_IID_GETSERVICEINFO);
    owned.reset();
    TOruRef<FSService> service(findService(serviceName));
    if (!service || !request) {
        fsLog(ORU_LEVEL_ERROR, "msgUNCSRVC", serviceName);
        return sendError(fsMessage("msgUNCSRVC", &serviceName).c_str(), out);
    }
    const bool renderer = fsFlag(request->getRenderer());
    const bool extensions = fsFlag(request->getExtensions());
    const bool envelope = fsFlag(request->getEnvelope());
    const bool fields = fsFlag(request->getFields());
    double dpi = -1.0;
    if (CVxlAttrImpl* a = request->getDPI(); a && a->isSet())
        dpi = a->getDouble();
    request.reset();

    const icu::Locale locale(m_language.toUTF8().c_str(), m_country.toUTF8().c_str(),
                             m_variant.toUTF8().c_str());
    std::unique_ptr<icu::NumberFormat> format(fsCreateNumberFormat(&locale));

    if (TOruRef<IVxlEnvironment> environment{service->getEnvironment()}) {
        environment->addCapabilities(m_capabilities, m_forbiddenImageTypes);
        if (m_queryServer) {
            if (TOruRef<IVxlCapabilities> capabilities{environment->getCapabilities()}) {
                COruUString word(m_returnGeometry == 0   ? u"all"
                                 : m_returnGeometry == 2 ? u"none"
                                                         : u"xmlmode");
                capabilities->setDisableGeometry(word);
            }
        }
    }
    fsLog(ORU_LEVEL_INFO2, "msgSTARTPR", COruUString(u"<GET_SERVICE_INFO>"));
    COruUString text;
    service->getInfo(text, format.get(), dpi, renderer, extensions, envelope, fields,
                     m_allowResponsePath != 0);
    return sendResponse(text.toUTF8().c_str(), out);
}

int FSComponent::processGetFeatures_Cmd(IVxlDocument* document, COruUString& serviceName,
                                        IOruServerOutputStream* out) {
    TOruRef<IVxlDocument> owned(document); // the caller's reference passes to us
    TOruRef<IVxlGetFeatures> request = oruQuery<IVxlGetFeatures>(owned.get(), VXL_IID_GETFEATURES);
    owned.reset();
    TOruRef<FSService> service(findService(serviceName));
    if (!service || !request) {
        fsLog(ORU_LEVEL_ERROR, "msgUNCSRVC", serviceName);
        return sendError(fsMessage("msgUNCSRVC", &serviceName).c_str(), out);
    }
    FSRequest features(service.get(), m_shell.status(), m_removeWhiteSpace);
    features.setOutputLocale(m_language, m_country, m_variant);
    features.setSeparators(m_cSeparator, m_tSeparator);
    const bool read = features.read(request.get());
    request.reset();
    service.reset();
    if (!read)
        return sendError(features.getError().toUTF8().c_str(), out);
    features.setQSFeatureLimit(m_featureLimit);
    if (features.isFS()) {
        fsLog(ORU_LEVEL_INFO2, "msgSTARTPR", COruUString(u"<GET_FEATURES> FS"));
        return features.processFS(out) ? 1 : 0;
    }
    fsLog(ORU_LEVEL_INFO2, "msgSTARTPR", COruUString(u"<GET_FEATURES> QS"));
    if (features.processQS(out))
        return 1;
    if (!features.answered())
        return sendError(features.getError().toUTF8().c_str(), out);
    return 0;
}

int FSComponent::processGetProject_Cmd(IVxlDocument* document, IOruServerOutputStream* out) {
    TOruRef<IVxlDocument> owned(document); // the caller's reference passes to us
    TOruRef<IVxlGetProject> request = oruQuery<IVxlGetProject>(owned.get(), VXL_IID_GETPROJECT);
    owned.reset();
    PRJRequest projection;
    projection.setOutputLocale(m_language, m_country, m_variant);
    projection.setSeparators(m_cSeparator, m_tSeparator);
    const bool done = projection.process(request.get(), out);
    request.reset();
    if (done)
        return 1;
    // A failure before anything was written is answered with its text; an
    // answer that was written but not delivered cannot be answered again.
    if (projection.written())
        return 0;
    return sendError(projection.getError().toUTF8().c_str(), out);
}
