#pragma once

// A server controller for tests of the map engine in process: it makes the
// shape workspaces of a document as the host does (without data roots).

#include <xercesc/dom/DOMElement.hpp>

#include "COruUString.h"
#include "CShpWorkspaceImpl.h"
#include "IOruServerController.h"
#include "OruObjectImpl.h"

// Shape workspaces as the host makes them (no data roots here).
class ShapeController : public TOruObject<IOruServerController> {
  public:
    IOruObject* clone() const override { return nullptr; }
    IOruWorkspace* createWorkspace(const COruUString& tag,
                                   XERCES_CPP_NAMESPACE::DOMNode* node) override {
        if (!node || !tag.isEqualTo(COruUString(u"SHAPEWORKSPACE")))
            return nullptr;
        auto* e = static_cast<XERCES_CPP_NAMESPACE::DOMElement*>(node);
        COruUString name(reinterpret_cast<const UChar*>(
            e->getAttribute(reinterpret_cast<const XMLCh*>(u"name")))),
            directory(reinterpret_cast<const UChar*>(
                e->getAttribute(reinterpret_cast<const XMLCh*>(u"directory"))));
        return new CShpWorkspaceImpl(name, directory, COruUString(), 0, 0);
    }
    void getInstallPath(COruUString& path) override { path = "/tmp"; }
};
