#pragma once

// The shell every service component keeps around its services: the status
// object between start and stop, the table of named services and the
// administration commands that edit it (ADDSERVICE, CHANGESERVICE,
// REMOVESERVICE). What the services do differently is their policy; the
// answers stay with each service, whose forms differ.

#include "COruUString.h"
#include "CVxlServiceCommand.h"

class COruObjectDictionary;
class IOruComponentStatus;
class IOruObject;

// The defaults are the most lenient shell: nothing refused, nothing logged
// but start and stop, the status held after stop.
struct VxlServicePolicy {
    // The message bundle of the shell's log lines.
    const char* bundle = "";
    // Logged at INFO1 by start and stop.
    const char* startKey = "";
    const char* stopKey = "";
    // Whether stop lets the status go (otherwise it is held until the next
    // start or the component's end).
    bool stopReleasesStatus = false;
    // The size of the table.
    int tableSize = 2048;
    // REMOVESERVICE of a name that is not in the table: refused when this
    // key is set (logged at ERROR under it), otherwise done, having nothing
    // to do.
    const char* removeUnknownKey = nullptr;
    // CHANGESERVICE of a name that is not in the table: refused when this
    // key is set (logged at ERROR under it), otherwise taken as ADDSERVICE.
    const char* changeUnknownKey = nullptr;
    // Whether ADDSERVICE and CHANGESERVICE drop the old service of the name
    // before the new one is built (a service that cannot be built then
    // leaves none); otherwise the old one stays until the new one replaces
    // it.
    bool dropOldBeforeBuild = false;
    // Logged at INFO2 with the name when the command is done; none when null.
    const char* addedKey = nullptr;
    const char* changedKey = nullptr;
    const char* removedKey = nullptr;
};

// A shell that refuses nothing and logs only start and stop.
VxlServicePolicy vxlLenientServicePolicy(const char* bundle, const char* startKey,
                                         const char* stopKey);
// A shell that refuses unknown names ("msgREMUNKNS", "msgCHNGUNKNS"), logs
// every command done ("msgADDSRVOK", "msgCHNGOK", "msgREMOK"), logs "msgSTART"
// and "msgSTOP" and lets the status go at stop.
VxlServicePolicy vxlRefusingServicePolicy(const char* bundle);

class CVxlServiceShell {
  public:
    enum Outcome {
        kDone = 1,
        // The command names a service that is not in the table and the
        // policy refuses it (already logged).
        kUnknown = 2,
        // The new service could not be built.
        kNotBuilt = 3,
    };

    explicit CVxlServiceShell(const VxlServicePolicy& policy);
    ~CVxlServiceShell();
    CVxlServiceShell(const CVxlServiceShell&) = delete;
    CVxlServiceShell& operator=(const CVxlServiceShell&) = delete;

    const VxlServicePolicy& policy() const { return m_policy; }
    // False when the table could not be made.
    bool ready() const { return m_services != nullptr; }

    // Keeps the status (a reference added) and logs the start key.
    void start(IOruComponentStatus* status);
    // Logs the stop key; lets the status go when the policy says so.
    void stop();
    // The status kept by start, or null; no reference added.
    IOruComponentStatus* status() const { return m_status; }
    // Lets the table and the status go, for a component whose services must
    // end before the rest of it; the destructor does the same.
    void shutDown();

    // The table; no reference added.
    COruObjectDictionary* services() const { return m_services; }
    // The service of that name with a reference added, or null.
    IOruObject* search(const COruUString& name) const;
    // The same as the component's own class T (the class of the services it
    // puts in the table), held; empty for an empty name.
    template <class T> TOruRef<T> find(const COruUString& name) const {
        return TOruRef<T>(name.isEmpty() ? nullptr : static_cast<T*>(search(name)));
    }
    bool doesExist(const COruUString& name) const;

    // REMOVESERVICE.
    Outcome remove(const COruUString& name);
    // ADDSERVICE (`change` false) and CHANGESERVICE. `build` makes the new
    // service and answers it with a reference for the shell, or null when it
    // cannot be built; it runs only when the command is not refused.
    template <class Build> Outcome define(const COruUString& name, bool change, Build&& build) {
        const Outcome before = beginDefine(name, change);
        if (before != kDone)
            return before;
        return endDefine(name, change, build());
    }

    // The administration command `command` holds: REMOVESERVICE, or
    // ADDSERVICE and CHANGESERVICE with `build` making the service as for
    // define.
    template <class Build> Outcome administer(const CVxlServiceCommand& command, Build&& build) {
        if (command.isRemove())
            return remove(command.name);
        return define(command.name, command.isChange(), build);
    }

  private:
    Outcome beginDefine(const COruUString& name, bool change);
    // Takes the reference of `made`.
    Outcome endDefine(const COruUString& name, bool change, IOruObject* made);
    void log(int level, const char* key, const COruUString& name) const;

    VxlServicePolicy m_policy;
    COruObjectDictionary* m_services = nullptr;
    IOruComponentStatus* m_status = nullptr;
};
