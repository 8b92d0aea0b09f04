#pragma once

#include "OruObjectImpl.h"

class CVxlWorkspaces;
class IOruServerController;

enum { ORU_IID_RESOURCEDISPENSER = 2007 };

// What the component lends to the layers of every request: the host's
// controller and the workspace list that layers bind to while a document is
// parsed.
class ResourceDispenser : public TOruObject<IOruObject, ORU_IID_RESOURCEDISPENSER>,
                          public COruAllocated {
  public:
    // Holds one reference to the controller.
    explicit ResourceDispenser(IOruServerController* controller);
    ~ResourceDispenser() override;
    ResourceDispenser(const ResourceDispenser& other);
    ResourceDispenser& operator=(const ResourceDispenser& other);

    // Each with a reference added, or null.
    IOruServerController* getController();
    CVxlWorkspaces* getWorkspaces();
    // The current list (reference added; null clears it).
    void setWorkspaces(CVxlWorkspaces* workspaces);

  private:
    IOruServerController* m_controller = nullptr;
    CVxlWorkspaces* m_workspaces = nullptr;
};
