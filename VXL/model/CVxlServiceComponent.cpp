/*
 * Hands the host's start and stop straight to the shell, which holds the services and the status,
 * so the component keeps no state beside it, and converts a configured name from UTF-8.
 */
#include "CVxlServiceComponent.h"

#include "COruString.h"
#include "IOruServerComponentParameters.h"

CVxlServiceComponent::CVxlServiceComponent(const VxlServicePolicy& policy) : m_shell(policy) {}

CVxlServiceComponent::~CVxlServiceComponent() = default;

void CVxlServiceComponent::start(IOruComponentStatus* status) {
    m_shell.start(status);
}

void CVxlServiceComponent::stop() {
    m_shell.stop();
}

COruUString CVxlServiceComponent::configuredName(IOruServerComponentParameters* parameters) {
    COruUString name;
    if (parameters) {
        COruString configured = parameters->getName();
        name.setUTF8String(static_cast<const char*>(configured));
    }
    return name;
}
