#include "FsFuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "COruString.h"
#include "COruUString.h"
#include "CShpWorkspaceImpl.h"
#include "FSComponent.h"
#include "FsTestKit.h"
#include "HostDoubles.h"
#include "IOruCoreProxy.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "IOruServerRequestStream.h"
#include "OfsStreamReader.h"
#include "VxlEscape.h"
#include "XmlAnswer.h"

namespace {

std::string g_fuzzFixtures;
FSComponent* g_fuzzComponent = nullptr;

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
        if (directory.toUTF8() != g_fuzzFixtures)
            return nullptr;
        return new CShpWorkspaceImpl(name, directory, COruUString(), 0, 0);
    }
    void getInstallPath(COruUString& path) override { path = COruUString(u"/nonexistent/bin"); }
};

class FuzzParameters : public TOruObject<IOruServerComponentParameters>, public COruAllocated {
  public:
    int getValue(const char*, COruUString&) override { return 0; }
    COruString getName() override { return COruString("FeatureServer"); }
};

class FuzzProxy : public TOruObject<IOruCoreProxy>, public COruAllocated {
  public:
    FuzzProxy(std::string request, std::string service)
        : output(new fstest::MemoryOutput()), m_request(std::move(request)),
          m_service(std::move(service)) {}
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
    TOruRef<fstest::MemoryOutput> output;

  private:
    std::string m_request;
    std::string m_service;
};

void fuzzCheck(bool ok, const char* what, const std::string& request, const std::string& answer) {
    if (ok)
        return;
    std::fprintf(stderr, "feature service fuzz: %s\nrequest: %s\nanswer: %.2000s\n", what,
                 request.c_str(), answer.c_str());
    std::abort();
}

std::string fuzzAnswer(const std::string& request, const std::string& service) {
    TOruRef<FuzzProxy> proxy(new FuzzProxy(request, service));
    g_fuzzComponent->process(proxy.get());
    return proxy->output->bytes;
}

} // namespace

void fsFuzzSetUp(const std::string& fixtures) {
    if (g_fuzzComponent)
        return;
    xercesc::XMLPlatformUtils::Initialize();
    g_fuzzFixtures = fixtures;
    TOruRef<FuzzController> controller(new FuzzController());
    TOruRef<FuzzParameters> parameters(new FuzzParameters());
    g_fuzzComponent = static_cast<FSComponent*>(createORUServerComponent());
    g_fuzzComponent->initialize(controller.get(), parameters.get());
    const std::string service =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\"><ADMIN>"
        "<ADDSERVICE name=\"world\"><CONFIG><MAP><PROPERTIES><ENVELOPE minx=\"-180\" "
        "miny=\"-90\" maxx=\"180\" maxy=\"90\" /></PROPERTIES><WORKSPACES><SHAPEWORKSPACE "
        "name=\"ne\" directory=\"" +
        fixtures +
        "\" /></WORKSPACES>"
        "<LAYER type=\"featureclass\" name=\"Countries\" id=\"countries\"><DATASET "
        "name=\"naturalearth_lowres\" type=\"polygon\" workspace=\"ne\" /><SPATIALQUERY "
        "where=\"CONTINENT &lt;&gt; 'Antarctica'\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\"><DATASET "
        "name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Rivers\" id=\"rivers\"><DATASET "
        "name=\"ne_110m_rivers_lake_centerlines\" type=\"line\" workspace=\"ne\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Nulls\" id=\"nulls\"><DATASET name=\"NullTest\" "
        "type=\"point\" workspace=\"ne\" /></LAYER></MAP></CONFIG></ADDSERVICE></ADMIN>"
        "</VELXML>";
    const std::string answer = fuzzAnswer(service, "");
    fuzzCheck(answer.find("<OK />") != std::string::npos, "the service was not added", service,
              answer);
}

int fsFuzzOne(const uint8_t* data, std::size_t size) {
    const std::string request(reinterpret_cast<const char*>(data), size);
    // The password filter of the logged text: every value it leaves holds
    // no "password" attribute value any more.
    {
        COruUString text;
        text.setUTF8String(request.c_str());
        vxlHidePasswords(text);
    }
    // Administration commands would change the one service the inputs share.
    for (const char* command : {"ADDSERVICE", "REMOVESERVICE", "CHANGESERVICE"})
        if (request.find(command) != std::string::npos)
            return 0;
    const std::string answer = fuzzAnswer(request, "world");
    if (answer.size() >= 2 && static_cast<unsigned char>(answer[0]) == 5 &&
        static_cast<unsigned char>(answer[1]) == 24) {
        ofsread::Stream stream;
        std::string problem;
        // This component returns geometry in the stream, so no envelope
        // records.
        fuzzCheck(ofsread::decode(answer, stream, problem),
                  ("the binary answer does not read: " + problem).c_str(), request, answer);
        fuzzCheck(stream.status == 2 || stream.ended, "the binary answer has no end", request,
                  answer);
    } else if (answer.find("<FIELDS ") != std::string::npos) {
        // The old fields format names attributes after the fields ("#ID#"),
        // which XML does not allow: its frame is checked instead.
        const std::string end = "</VELXML>\r\n";
        fuzzCheck(answer.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0) == 0 &&
                      answer.size() >= end.size() &&
                      answer.compare(answer.size() - end.size(), end.size(), end) == 0,
                  "the answer is not one document", request, answer);
    } else {
        const xmlanswer::Answer parsed = xmlanswer::parse(answer);
        fuzzCheck(parsed.wellFormed, "the answer is not well-formed", request, answer);
    }
    return 0;
}
