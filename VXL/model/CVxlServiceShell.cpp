/*
 * Keeps named services in a table and lets administration commands edit it as the policy says. A
 * definition runs in three steps: beginDefine refuses or clears the way, the caller's build makes
 * the service, and endDefine stores it and gives up the builder's reference. Log keys left null in
 * the policy silence a command's message, and a set unknown-key also turns an unknown name into a
 * refusal. Without a table, the commands answer kNotBuilt.
 */
#include "CVxlServiceShell.h"

#include <unicode/fmtable.h>

#include "COruObjectDictionary.h"
#include "IOruComponentStatus.h"
#include "OruObjectImpl.h"
#include "kellutil.h"

VxlServicePolicy vxlLenientServicePolicy(const char* bundle, const char* startKey,
                                         const char* stopKey) {
    VxlServicePolicy policy;
    policy.bundle = bundle;
    policy.startKey = startKey;
    policy.stopKey = stopKey;
    return policy;
}

VxlServicePolicy vxlRefusingServicePolicy(const char* bundle) {
    // Starting from the lenient policy leaves the table size at 2048 and dropOldBeforeBuild false,
    // so a failed change keeps the old service.
    VxlServicePolicy policy = vxlLenientServicePolicy(bundle, "msgSTART", "msgSTOP");
    policy.stopReleasesStatus = true;
    policy.removeUnknownKey = "msgREMUNKNS";
    policy.changeUnknownKey = "msgCHNGUNKNS";
    policy.addedKey = "msgADDSRVOK";
    policy.changedKey = "msgCHNGOK";
    policy.removedKey = "msgREMOK";
    return policy;
}

CVxlServiceShell::CVxlServiceShell(const VxlServicePolicy& policy)
    : m_policy(policy), m_services(new COruObjectDictionary(policy.tableSize)) {}

CVxlServiceShell::~CVxlServiceShell() {
    shutDown();
}

void CVxlServiceShell::shutDown() {
    // Can run twice, from a component's destructor and then from the shell's own, so both pointers
    // have to be null after the first run; lookups then find nothing.
    oruRelease(m_services);
    oruRelease(m_status);
}

void CVxlServiceShell::start(IOruComponentStatus* status) {
    oruReplace(m_status, status);
    printMsg(ORU_LEVEL_INFO1, m_policy.bundle, m_policy.startKey);
}

void CVxlServiceShell::stop() {
    printMsg(ORU_LEVEL_INFO1, m_policy.bundle, m_policy.stopKey);
    if (m_policy.stopReleasesStatus)
        oruRelease(m_status);
}

IOruObject* CVxlServiceShell::search(const COruUString& name) const {
    return m_services ? m_services->search(name) : nullptr;
}

bool CVxlServiceShell::doesExist(const COruUString& name) const {
    return m_services && m_services->doesExist(name) != 0;
}

void CVxlServiceShell::log(int level, const char* key, const COruUString& name) const {
    if (!key)
        return;
    Formattable argument(name);
    printMsg(level, m_policy.bundle, key, &argument);
}

CVxlServiceShell::Outcome CVxlServiceShell::remove(const COruUString& name) {
    if (!m_services)
        return kNotBuilt;
    if (!m_services->doesExist(name)) {
        if (m_policy.removeUnknownKey) {
            log(ORU_LEVEL_ERROR, m_policy.removeUnknownKey, name);
            return kUnknown;
        }
    } else {
        m_services->remove(name);
    }
    // Also reached for an unknown name the policy does not refuse: the removal counts as done and
    // is logged if removedKey is set.
    log(ORU_LEVEL_INFO2, m_policy.removedKey, name);
    return kDone;
}

CVxlServiceShell::Outcome CVxlServiceShell::beginDefine(const COruUString& name, bool change) {
    if (!m_services)
        return kNotBuilt;
    if (change && m_policy.changeUnknownKey && !m_services->doesExist(name)) {
        log(ORU_LEVEL_ERROR, m_policy.changeUnknownKey, name);
        return kUnknown;
    }
    if (m_policy.dropOldBeforeBuild)
        m_services->remove(name);
    return kDone;
}

CVxlServiceShell::Outcome CVxlServiceShell::endDefine(const COruUString& name, bool change,
                                                      IOruObject* made) {
    if (!made)
        return kNotBuilt;
    // Only a service that was built, and that the table took, replaces the
    // old one; a table that cannot take it leaves the old one in place.
    const int stored = m_services->replace(name, made);
    // Comes before the test of stored, so the builder's reference is given back whether or not the
    // table took the service.
    oruRelease(made);
    if (!stored)
        return kNotBuilt;
    log(ORU_LEVEL_INFO2, change ? m_policy.changedKey : m_policy.addedKey, name);
    return kDone;
}
