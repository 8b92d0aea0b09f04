#include "GCRequestFuzzTarget.h"

#include <cstdio>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "COruString.h"
#include "COruUString.h"
#include "CShpWorkspaceImpl.h"
#include "GCComponent.h"
#include "GcTestKit.h"
#include "HostFuzzKit.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "OruObjectImpl.h"

namespace {

std::string g_root;
GCComponent* g_component = nullptr;

// Shapefile workspaces, over the census fixture only.
class FuzzController : public TOruObject<IOruServerController>, public COruAllocated {
  public:
    IOruWorkspace* createWorkspace(const COruUString& tagName,
                                   XERCES_CPP_NAMESPACE::DOMNode* node) override {
        if (!node || node->getNodeType() != XERCES_CPP_NAMESPACE::DOMNode::ELEMENT_NODE ||
            !tagName.isEqualTo(COruUString(u"SHAPEWORKSPACE")))
            return nullptr;
        auto* e = static_cast<XERCES_CPP_NAMESPACE::DOMElement*>(node);
        COruUString directory(reinterpret_cast<const UChar*>(e->getAttribute(u"directory")));
        COruUString name(reinterpret_cast<const UChar*>(e->getAttribute(u"name")));
        if (directory.toUTF8() != gctest::fixtures())
            return nullptr;
        return new CShpWorkspaceImpl(name, directory, COruUString(), 0, 0);
    }
    void getInstallPath(COruUString& path) override {
        path.setUTF8String((g_root + "/install/bin").c_str());
    }
};

class FuzzParameters : public TOruObject<IOruServerComponentParameters>, public COruAllocated {
  public:
    int getValue(const char*, COruUString&) override { return 0; }
    COruString getName() override { return COruString("GeocodeServer"); }
};

std::string gcFuzzAnswer(const std::string& request, const std::string& service) {
    TOruRef<gctest::Proxy> proxy(new gctest::Proxy(request, service));
    g_component->process(proxy.get());
    return proxy->output->text;
}

} // namespace

bool gcFuzzSetUp() {
    if (g_component)
        return true;
    xercesc::XMLPlatformUtils::Initialize();
    g_root = hostfuzz::makeDir("kellgcsvc_fuzz");
    std::string log;
    if (!gctest::copyStyles(g_root + "/install/ext/GeocodeServer/Styles") ||
        !gctest::buildIndexes(g_root + "/idx", log)) {
        std::fprintf(stderr, "geocoding service fuzz: no indexes: %s\n", log.c_str());
        return false;
    }
    TOruRef<FuzzController> controller(new FuzzController());
    TOruRef<FuzzParameters> parameters(new FuzzParameters());
    g_component = new GCComponent();
    g_component->initialize(controller.get(), parameters.get());
    g_component->start(nullptr);
    const std::string service =
        gctest::serviceCommand("ADDSERVICE", "census",
                               gctest::censusMap(g_root + "/idx", gctest::streetsLayer("streets")));
    const std::string answer = gcFuzzAnswer(service, "");
    hostfuzz::check(answer.find("<OK />") != std::string::npos, "geocoding service",
                    "the service was not added", service, answer);
    return true;
}

int gcRequestFuzzOne(const uint8_t* data, std::size_t size) {
    const std::string request(reinterpret_cast<const char*>(data), size);
    // Administration commands would change the one service the inputs share.
    for (const char* command : {"ADDSERVICE", "REMOVESERVICE", "CHANGESERVICE"})
        if (request.find(command) != std::string::npos)
            return 0;
    const std::string answer = gcFuzzAnswer(request, "census");
    hostfuzz::check(hostfuzz::wellFormed(answer), "geocoding service",
                    "the answer is not well-formed", request, answer);
    return 0;
}
