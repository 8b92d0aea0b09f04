#pragma once

#include <cstdint>

#include "COruUString.h"
#include "CVxlObject.h"

class COruObjectList;
class CVxlWorkspace;
class IOruServerController;

// The workspaces of a service, in the order in which they were read or added,
// bound to the host's controller that connects them.
class CVxlWorkspaces : public CVxlObject {
  public:
    // One reference to the controller is held. A null controller is a
    // caller's mistake: the list then stays empty and both reads answer false.
    explicit CVxlWorkspaces(IOruServerController* controller);
    ~CVxlWorkspaces() override;

    // Fills the list from a parsed MAP's WORKSPACES. False when the list was
    // already filled (nothing changes) or `map` is not a map.
    bool read(IVxlObject* map) override;
    // Fills the list from parsed workspace elements (the list stays the
    // caller's). False when the list was already filled.
    bool read(COruObjectList* workspaceElements);
    // Appends the workspaces of `other` (each with a reference added); null
    // changes nothing; `other` may be this list.
    void add(CVxlWorkspaces* other);

    int getCount() { return m_count; }
    // Workspace `index` with a reference added; null outside 0 .. count - 1.
    CVxlWorkspace* getWorkspace(int index);
    // The first workspace whose name equals `name` (letter case ignored),
    // with a reference added; otherwise "msgWSNOTINLIST" is logged and null.
    CVxlWorkspace* getWorkspace(const COruUString& name);
    // Appends the WORKSPACES fragment (each workspace as received, with user
    // names and passwords written empty).
    void toString(COruUString& out) override;

    // The controller with a reference added, or null.
    IOruServerController* getServerController();

    // Decides whether workspaces that came with a request may be used by this
    // service. Components call it before merging a request's list with `add`
    // or connecting any of its workspaces.
    //
    // `dynamic`: the service accepts workspaces of any data source (the
    // service's configuration allows dynamic workspaces); then every request
    // workspace is accepted. Otherwise a request workspace is accepted only
    // when it names one of this list's workspaces (letter case ignored) and
    // has the same kind (tag name, letter case ignored) and the same
    // connection settings: every attribute of the two elements other than
    // the name equal, value for value, and the same child content. Anything
    // else is refused and "msgWSNOTALLOWED" logged with the workspace name.
    bool allowsRequestWorkspace(CVxlWorkspace* requested, bool dynamic);
    // True when every workspace of `requested` is accepted (an empty or null
    // list is accepted); stops at the first refusal.
    bool allowsRequestWorkspaces(CVxlWorkspaces* requested, bool dynamic);

  private:
    bool append(CVxlWorkspace* workspace); // adds a reference of its own

    IOruServerController* m_controller = nullptr;
    CVxlWorkspace** m_workspaces = nullptr;
    int32_t m_count = 0;
};
