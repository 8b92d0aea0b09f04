#pragma once

#include <cstdint>

#include "COruUString.h"
#include "CVxlServiceComponent.h"
#include "OruTimer.h"

class FSService;
class IOruServerController;
class IOruServerOutputStream;
class IVxlDocument;
class IVxlParser;

// The feature (query) service component: the object through which the host
// uses the feature service. It keeps the services defined by administration
// commands and answers GET_FEATURES (features as XML or as the binary
// feature stream), GET_PROJECT and GET_SERVICE_INFO.
class FSComponent : public CVxlServiceComponent {
  public:
    FSComponent();
    ~FSComponent() override;
    FSComponent(const FSComponent&) = delete;
    FSComponent& operator=(const FSComponent&) = delete;

    int initialize(IOruServerController* controller,
                   IOruServerComponentParameters* parameters) override;
    int process(IOruCoreProxy* proxy) override;

    // The handlers of the documents the service serves; each answers 1 when
    // its answer (or its error answer) was written and finished. The first
    // answers ADDSERVICE, CHANGESERVICE and REMOVESERVICE.
    int processServiceCommand_Cmd(IVxlDocument* document, IOruServerOutputStream* out);
    int processGetServiceInfo_Cmd(IVxlDocument* document, COruUString& serviceName,
                                  IOruServerOutputStream* out);
    int processGetFeatures_Cmd(IVxlDocument* document, COruUString& serviceName,
                               IOruServerOutputStream* out);
    int processGetProject_Cmd(IVxlDocument* document, IOruServerOutputStream* out);

    // The answer frame with `body` (UTF-8), the request error and the bare
    // administration error. Every text put into them is escaped.
    int sendResponse(const char* body, IOruServerOutputStream* out);
    int sendError(const char* message, IOruServerOutputStream* out);
    int sendAdminError(const char* message, IOruServerOutputStream* out, int level);

    // Settings, for tests.
    int getRemoveWhiteSpace() const { return m_removeWhiteSpace; }
    int getFeatureLimit() const { return m_featureLimit; }
    int getReturnGeometryMode() const { return m_returnGeometry; }
    int isQueryServer() const { return m_queryServer; }
    // The service of that name with a reference added, or null.
    FSService* findService(const COruUString& name);

  private:
    IOruServerController* m_controller = nullptr;
    IVxlParser* m_pVxlParser = nullptr;
    OruTimer m_timer;
    COruUString m_language;
    COruUString m_country;
    COruUString m_variant;
    COruUString m_capabilities;
    COruUString m_forbiddenImageTypes;
    COruUString m_cSeparator;
    COruUString m_tSeparator;
    int32_t m_allowResponsePath = 1;
    int32_t m_removeWhiteSpace = 1;
    int32_t m_featureLimit = -1;
    int32_t m_returnGeometry = 1;
    int32_t m_queryServer = 0;
};

extern "C" __attribute__((visibility("default"))) IOruServerComponent* createORUServerComponent();
