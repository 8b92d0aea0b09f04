#include "MapRequestFuzzTarget.h"

#include <fstream>
#include <sstream>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "COruString.h"
#include "COruUString.h"
#include "CShpWorkspaceImpl.h"
#include "HostDoubles.h"
#include "HostFuzzKit.h"
#include "IOruCoreProxy.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "IOruServerOutputStream.h"
#include "OruObjectImpl.h"
#include "VurEvered.h"

namespace {

std::string g_fixtures;
std::string g_legend;
std::string g_output;
VurEvered* g_component = nullptr;

// Shapefile workspaces, over the fixtures directory only.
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
        if (directory.toUTF8() != g_fixtures)
            return nullptr;
        return new CShpWorkspaceImpl(name, directory, COruUString(), 0, 0);
    }
    void getInstallPath(COruUString& path) override { path = COruUString(u"/nonexistent/bin"); }
};

class FuzzParameters : public TOruObject<IOruServerComponentParameters>, public COruAllocated {
  public:
    int getValue(const char* key, COruUString& value) override {
        if (std::string(key) != "legend")
            return 0;
        value.setUTF8String(g_legend.c_str());
        return 1;
    }
    COruString getName() override { return COruString("ImageServer"); }
};

class FuzzOutput : public TOruObject<IOruServerOutputStream>, public COruAllocated {
  public:
    int write(const COruString& text) override {
        const char* t = text;
        bytes += t ? t : "";
        return 1;
    }
    int write(const char* text) override {
        bytes += text ? text : "";
        return 1;
    }
    int write(const void* data, unsigned long length) override {
        bytes.append(static_cast<const char*>(data), length);
        return 1;
    }
    int finish() override { return 1; }
    std::string bytes;
};

class FuzzProxy : public TOruObject<IOruCoreProxy>, public COruAllocated {
  public:
    FuzzProxy(std::string request, std::string service)
        : output(new FuzzOutput()), m_request(std::move(request)), m_service(std::move(service)) {}
    IOruServerRequestStream* getInputStream() override {
        return new hosttest::RequestText(m_request);
    }
    IOruServerOutputStream* getOutputStream() override { return oruWithRef(output.get()); }
    void getCapabilities(COruUString& c) override { c = COruUString(u"caps"); }
    int getUserName(COruUString&) override { return 0; }
    int getPassword(COruUString&) override { return 0; }
    int getRole(COruUString&) override { return 0; }
    int getSetting(const char*, COruUString&) override { return 0; }
    int getLocale(COruUString&, COruUString&, COruUString&) override { return 0; }
    int getServiceName(COruUString& name) override {
        name.setUTF8String(m_service.c_str());
        return m_service.empty() ? 0 : 1;
    }
    TOruRef<FuzzOutput> output;

  private:
    std::string m_request;
    std::string m_service;
};

std::string mapFuzzAnswer(const std::string& request, const std::string& service) {
    TOruRef<FuzzProxy> proxy(new FuzzProxy(request, service));
    g_component->process(proxy.get());
    return proxy->output->bytes;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

void mapFuzzSetUp(const std::string& source, const std::string& legend) {
    if (g_component)
        return;
    xercesc::XMLPlatformUtils::Initialize();
    g_fixtures = source + "/VurEvered/RequestModel/tests/fixtures";
    g_legend = legend;
    g_output = hostfuzz::makeDir("kellmapsvc_fuzz");
    TOruRef<FuzzController> controller(new FuzzController());
    TOruRef<FuzzParameters> parameters(new FuzzParameters());
    g_component = new VurEvered();
    g_component->initialize(controller.get(), parameters.get());
    g_component->start(nullptr);
    // The sample service of the run command.
    std::ifstream in(source + "/scripts/sample/world-service.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string service = text.str();
    replaceAll(service, "@OUTPUT@", g_output);
    replaceAll(service, "@URL@", "http://127.0.0.1/output");
    replaceAll(service, "@DATA@", g_fixtures);
    const std::string answer = mapFuzzAnswer(service, "");
    hostfuzz::check(answer.find("<OK />") != std::string::npos, "image service",
                    "the service was not added", service, answer);
}

int mapFuzzOne(const uint8_t* data, std::size_t size) {
    const std::string request(reinterpret_cast<const char*>(data), size);
    // Administration commands would change the one service the inputs share.
    for (const char* command : {"ADDSERVICE", "REMOVESERVICE", "CHANGESERVICE"})
        if (request.find(command) != std::string::npos)
            return 0;
    const std::string answer = mapFuzzAnswer(request, "world");
    hostfuzz::emptyDir(g_output);
    hostfuzz::check(hostfuzz::wellFormed(answer), "image service", "the answer is not well-formed",
                    request, answer);
    return 0;
}
