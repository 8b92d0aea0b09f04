#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include "IOruObject.h"

class COruUString;
class IOruWorkspace;

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

// The host's controller, handed to every service component when it is
// initialised. It makes data-source workspaces for the service model and
// tells where the server is installed.
//
// Virtual operations in slot order (separately built components depend on
// it): those of IOruObject (destructor, deleting destructor, addRef, release,
// queryInterface, clone), then createWorkspace, getInstallPath.
class IOruServerController : public IOruObject {
  public:
    // Makes and connects the data source that a workspace element describes.
    // `tagName` is the element's name (the kind of data source:
    // "SHAPEWORKSPACE", "ZELWORKSPACE", "IMAGEWORKSPACE" ...), `element` the
    // element itself, which the host reads its connection settings from.
    // Returns a connected workspace holding one reference for the caller, or
    // null when the data source cannot be created or connected.
    virtual IOruWorkspace* createWorkspace(const COruUString& tagName,
                                           XERCES_CPP_NAMESPACE::DOMNode* element) = 0;
    // Fills `path` with a path one level below the installation root.
    virtual void getInstallPath(COruUString& path) = 0;
};
