#pragma once

// The map-document service component: a table of named map-document
// services built, replaced and dropped by ADMIN requests; every other
// request goes to the service the host names. COM is brought up on the
// worker thread in start and down in stop.

#include "CFormatter.h"
#include "COruUString.h"
#include "COruUStringArray.h"
#include "IOruServerComponent.h"
#include "OruObjectImpl.h"
#include "OruTimer.h"
#include "VMContext.h"

class COruObjectDictionary;
class IOruServerController;
class IOruServerOutputStream;
class IVxlConfig;
class IVxlDocument;
class IVxlParser;

class VelMapSrv : public TOruObject<IOruServerComponent> {
  public:
    VelMapSrv();
    ~VelMapSrv() override;
    VelMapSrv(const VelMapSrv&) = delete;
    VelMapSrv& operator=(const VelMapSrv&) = delete;
    IOruObject* clone() const override { return nullptr; }

    int initialize(IOruServerController* controller,
                   IOruServerComponentParameters* parameters) override;
    int process(IOruCoreProxy* proxy) override;
    void start(IOruComponentStatus* status) override;
    void stop() override;

  private:
    void processAddService_Cmd(IVxlDocument* doc, IOruServerOutputStream* out);
    void processChangeService_Cmd(IVxlDocument* doc, IOruServerOutputStream* out);
    void processRemoveService_Cmd(IVxlDocument* doc, IOruServerOutputStream* out);
    void processOthers(IVxlDocument* doc, IOruServerOutputStream* out, COruUString& serviceName);
    bool sendAdminError(const char* text, IOruServerOutputStream* out);
    bool addNewService(COruUString& name, IVxlConfig* config, IOruServerOutputStream* out);

    IVxlParser* m_parser = nullptr;
    OruTimer m_timer;
    IOruServerController* m_controller = nullptr;
    COruObjectDictionary* m_services = nullptr;
    IOruComponentStatus* m_status = nullptr;
    InterruptCallBackImpl* m_interruptCallBack = nullptr;
    CFormatter* m_formatter = nullptr;
    COruUString m_capabilities;
    COruUString m_coordSeparator;
    COruUString m_tupleSeparator;
    bool m_allowResponsePath = true;
    COruUStringArray m_forbiddenLayoutTypes;
    COruUStringArray m_forbiddenImageTypes;
    int m_featureLimit = -1;
    int m_connectionCheckInterval = 300;
    int m_disableGeometry = 1;
    COruUString m_legendLibrary;
};
