#pragma once

#include "COruUString.h"
#include "CVxlServiceComponent.h"
#include "OruTimer.h"

class GCService;
class IOruServerController;
class IOruServerOutputStream;
class IVxlDocument;
class IVxlParser;

// The geocoding service component: the object through which the host uses
// the geocoding service. It keeps the named geocoding services that
// administration commands add, replace and remove, and answers
// GET_SERVICE_INFO (the service's geocoding layers and their styles) and
// GET_GEOCODE (address and intersection matching, done by a GCRequest).
// Thread rule: a component object serves one request at a time (the host
// gives each worker thread its own object) and keeps its own services,
// layers, styles and compiled matching engines; components share no mutable
// state, so the requests of different workers run side by side. What the
// objects of a process do share (the geocoding index files) is opened per
// search.
class GCComponent : public CVxlServiceComponent {
  public:
    GCComponent();
    ~GCComponent() override;
    GCComponent(const GCComponent&) = delete;
    GCComponent& operator=(const GCComponent&) = delete;

    // Keeps the controller; the styles directory is ext/GeocodeServer/Styles
    // below the parent of the host's install path. 0 without a controller.
    int initialize(IOruServerController* controller,
                   IOruServerComponentParameters* parameters) override;
    int process(IOruCoreProxy* proxy) override;

    // The request road.
    int process2(IOruCoreProxy* proxy);

    // The handlers; each answers what its answer writer answers (1 when the
    // answer was written and finished). The document comes with the
    // reference that the parser's getDocument added; the handler releases it.
    // ADDSERVICE, CHANGESERVICE and REMOVESERVICE.
    int processServiceCommand_Cmd(IVxlDocument* document, IOruServerOutputStream* out);
    int processGetServiceInfo_Cmd(IVxlDocument* document, COruUString& serviceName,
                                  IOruServerOutputStream* out);
    int processGetGeocode_Cmd(IVxlDocument* document, COruUString& serviceName,
                              IOruServerOutputStream* out);

    // The answer frame around `body` (UTF-8, written as it is), the request
    // error (GEOCODE holding one ERROR) and the bare administration error.
    // Texts put into the error answers are escaped. Each finishes the
    // stream; 1 when both the write and the finish succeeded.
    int sendResponse(const char* body, IOruServerOutputStream* out, bool withDeclaration);
    int sendError(const char* text, IOruServerOutputStream* out, bool withDeclaration);
    int sendAdminError(const char* text, IOruServerOutputStream* out);

    // For tests.
    COruUString& getStylesDirectory() { return m_stylesDirectory; }
    // The service of that name with a reference added, or null.
    GCService* findService(const COruUString& name);
    COruUString& getForbiddenImageTypes() { return m_forbiddenImageTypes; }

  private:
    IOruServerController* m_controller = nullptr;
    COruUString m_stylesDirectory;
    OruTimer m_timer;
    IVxlParser* m_parser = nullptr;
    COruUString m_language;
    COruUString m_country;
    COruUString m_variant;
    COruUString m_capabilities;
    COruUString m_forbiddenImageTypes;
};

extern "C" __attribute__((visibility("default"))) IOruServerComponent* createORUServerComponent();
