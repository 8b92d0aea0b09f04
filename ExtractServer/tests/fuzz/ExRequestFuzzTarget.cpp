#include "ExRequestFuzzTarget.h"

#include <sys/stat.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "COruString.h"
#include "COruUString.h"
#include "CShpWorkspaceImpl.h"
#include "ExtractServer.h"
#include "HostDoubles.h"
#include "HostFuzzKit.h"
#include "IOruCoreProxy.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "IOruServerOutputStream.h"
#include "OruObjectImpl.h"

namespace {

std::string g_fixtures;
std::string g_output;
std::string g_temp;
ExtractServer* g_component = nullptr;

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
        COruUString codePage(reinterpret_cast<const UChar*>(e->getAttribute(u"codepage")));
        if (directory.toUTF8() != g_fixtures)
            return nullptr;
        return new CShpWorkspaceImpl(name, directory, codePage, 0, 0);
    }
    void getInstallPath(COruUString& path) override { path = COruUString(u"/nonexistent/bin"); }
};

class FuzzParameters : public TOruObject<IOruServerComponentParameters>, public COruAllocated {
  public:
    int getValue(const char* key, COruUString& value) override {
        if (std::string(key) == "tempdirectory") {
            value.setUTF8String(g_temp.c_str());
            return 1;
        }
        return 0;
    }
    COruString getName() override { return COruString("ExtractServer"); }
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
    void getCapabilities(COruUString& c) override { c.remove(); }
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

std::string exFuzzAnswer(const std::string& request, const std::string& service) {
    TOruRef<FuzzProxy> proxy(new FuzzProxy(request, service));
    g_component->process(proxy.get());
    return proxy->output->bytes;
}

} // namespace

void exFuzzSetUp(const std::string& fixtures) {
    if (g_component)
        return;
    xercesc::XMLPlatformUtils::Initialize();
    g_fixtures = fixtures;
    const std::string root = hostfuzz::makeDir("kellexsvc_fuzz");
    g_output = root + "/output";
    g_temp = root + "/tmp";
    mkdir(g_output.c_str(), 0700);
    mkdir(g_temp.c_str(), 0700);
    TOruRef<FuzzController> controller(new FuzzController());
    TOruRef<FuzzParameters> parameters(new FuzzParameters());
    g_component = new ExtractServer();
    g_component->initialize(controller.get(), parameters.get());
    g_component->start(nullptr);
    const std::string service =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\"><ADMIN>"
        "<ADDSERVICE name=\"world\"><ZIP path=\"" +
        g_output +
        "\" url=\"http://127.0.0.1/output\" /><CONFIG><MAP><PROPERTIES><ENVELOPE "
        "minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" /></PROPERTIES><WORKSPACES>"
        "<SHAPEWORKSPACE name=\"ne\" directory=\"" +
        fixtures +
        "\" /></WORKSPACES>"
        "<LAYER type=\"featureclass\" name=\"Countries\" id=\"countries\"><DATASET "
        "name=\"naturalearth_lowres\" type=\"polygon\" workspace=\"ne\" /><SPATIALQUERY "
        "where=\"continent = 'Africa'\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\"><DATASET "
        "name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Rivers\" id=\"rivers\" maxscale=\"1:50000000\">"
        "<DATASET name=\"ne_110m_rivers_lake_centerlines\" type=\"line\" workspace=\"ne\" />"
        "</LAYER>"
        "<LAYER type=\"featureclass\" name=\"Nulls\" id=\"nulls\"><DATASET name=\"NullTest\" "
        "type=\"point\" workspace=\"ne\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Multi\" id=\"multi\"><DATASET name=\"multipoint\" "
        "type=\"point\" workspace=\"ne\" /></LAYER></MAP></CONFIG></ADDSERVICE></ADMIN>"
        "</VELXML>";
    const std::string answer = exFuzzAnswer(service, "");
    hostfuzz::check(answer.find("<OK />") != std::string::npos, "extract service",
                    "the service was not added", service, answer);
}

int exFuzzOne(const uint8_t* data, std::size_t size) {
    const std::string request(reinterpret_cast<const char*>(data), size);
    // Administration commands would change the one service the inputs share.
    for (const char* command : {"ADDSERVICE", "REMOVESERVICE", "CHANGESERVICE"})
        if (request.find(command) != std::string::npos)
            return 0;
    const std::string answer = exFuzzAnswer(request, "world");
    hostfuzz::emptyDir(g_output);
    hostfuzz::check(hostfuzz::wellFormed(answer), "extract service",
                    "the answer is not well-formed", request, answer);
    return 0;
}
