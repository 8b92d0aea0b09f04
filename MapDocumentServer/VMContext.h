#pragma once

// The state every object of a map-document service carries and copies from
// the object that makes it: the service's map server, the output settings,
// the current map with its spatial references, the record limit, the stem
// of unique names and pointers to the service's shared error text and
// request settings.

#include "CComBSTR.h"
#include "CComPtr.h"
#include "COruUString.h"
#include "COruUStringArray.h"
#include "IOruComponentStatus.h"
#include "velobjects.h"

class VMContext {
  public:
    VMContext() = default;
    VMContext(const COruUString& serviceName, IOruComponentStatus* status);
    explicit VMContext(VMContext* parent);
    virtual ~VMContext();
    VMContext(const VMContext&) = delete;
    VMContext& operator=(const VMContext&) = delete;

    // The next unique name: the stem followed by the process-wide counter.
    COruUString& getUniqueString();
    // The context's error text (shared by every copy), emptied, then set.
    void setError(const COruUString& text);

    CComPtr<IVurEvered> vurEvered;
    CComPtr<IVurEveredInit> vurEveredInit;
    // The map server's stop interface, held by `vurEvered` (no reference of
    // its own): the host's thread calls it without touching reference
    // counts of the worker's objects.
    IPqzServerStatus* serverStatus = nullptr;
    IOruComponentStatus* status = nullptr;
    COruUString outputUrl;
    COruUString outputPath;
    COruUString imageType{"jpg"};
    int pixelLimit = 2250000;
    CComBSTR mapName;
    CComPtr<IMap> map;
    int mapUnits = 0;
    CComPtr<ISpatialReference> featureSpatialReference;
    CComPtr<ISpatialReference> filterSpatialReference;
    int maxRecordCount = 10000000;
    COruUString uniqueBase;
    COruUString uniqueString;
    COruUString* error = nullptr;
    bool* allowResponsePath = nullptr;
    COruUStringArray* forbiddenLayoutTypes = nullptr;
    COruUStringArray* forbiddenImageTypes = nullptr;
};

// The component's interrupt callback: asks the running service's map
// server to stop what it does.
class InterruptCallBackImpl : public IOruComponentInterruptCallBack {
  public:
    void setContext(VMContext* context) { m_context = context; }
    int Interrupt() override;

  private:
    VMContext* volatile m_context = nullptr;
};
