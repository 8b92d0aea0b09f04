#pragma once

#include "COruUString.h"
#include "CVxlServiceShell.h"
#include "IOruServerComponent.h"
#include "OruObjectImpl.h"

class IOruComponentStatus;
class IOruServerComponentParameters;

// What every service component is around its own requests: an object the
// host makes, starts and stops, that hands out no interface (not even
// IOruObject) and keeps its services in a shell with the service's own
// policy. A component derives from it and adds initialize and process.
// Thread rule: one component object is used by one worker thread at a time
// (the host gives each worker its own), so the shell needs no lock.
class CVxlServiceComponent : public TOruObject<IOruServerComponent>, public COruAllocated {
  public:
    explicit CVxlServiceComponent(const VxlServicePolicy& policy);
    ~CVxlServiceComponent() override;
    CVxlServiceComponent(const CVxlServiceComponent&) = delete;
    CVxlServiceComponent& operator=(const CVxlServiceComponent&) = delete;

    IOruObject* queryInterface(long) override { return nullptr; }
    // The status is kept from start; stop lets it go as the policy says.
    void start(IOruComponentStatus* status) override;
    void stop() override;

    // The component's configured name (empty without parameters).
    static COruUString configuredName(IOruServerComponentParameters* parameters);

  protected:
    // A component whose services must end before the rest of it calls
    // m_shell.shutDown() first in its destructor.
    CVxlServiceShell m_shell;
};
