/*
 * Holds counted references to a server controller and a workspace list and lends them out, so each
 * pointer a getter returns has to be released by its caller.
 */
#include "ResourceDispenser.h"

#include "CVxlWorkspaces.h"
#include "IOruServerController.h"

ResourceDispenser::ResourceDispenser(IOruServerController* controller)
    : m_controller(oruWithRef(controller)) {}

ResourceDispenser::~ResourceDispenser() {
    oruRelease(m_workspaces);
    oruRelease(m_controller);
}

// A copy shares the same two objects and takes its own reference to each.
ResourceDispenser::ResourceDispenser(const ResourceDispenser& other)
    : TOruObject(other), m_controller(oruWithRef(other.m_controller)),
      m_workspaces(oruWithRef(other.m_workspaces)) {}

ResourceDispenser& ResourceDispenser::operator=(const ResourceDispenser& other) {
    if (this != &other) {
        // Self-assignment is skipped, so the references stay untouched.
        oruReplace(m_controller, other.m_controller);
        oruReplace(m_workspaces, other.m_workspaces);
    }
    return *this;
}

IOruServerController* ResourceDispenser::getController() {
    return oruWithRef(m_controller);
}

CVxlWorkspaces* ResourceDispenser::getWorkspaces() {
    return oruWithRef(m_workspaces);
}

void ResourceDispenser::setWorkspaces(CVxlWorkspaces* workspaces) {
    // Null drops the current list, after which getWorkspaces returns null.
    if (workspaces)
        oruReplace(m_workspaces, workspaces);
    else
        oruRelease(m_workspaces);
}
