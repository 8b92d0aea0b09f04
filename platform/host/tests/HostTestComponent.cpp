// A small service component for the host's tests. It answers by the words
// its request text holds:
//   <ADMIN> ... ADDSERVICE/CHANGESERVICE/REMOVESERVICE name="N"   keeps N (a
//       name starting with "refuse" is refused)
//   ECHO        the service name, the settings, the install path, the
//               services this object holds and the user, password and role
//               the host gives (when it gives them)
//   SLEEP       waits until the host interrupts the request (at most 20 s)
//   WORKSPACE   asks the controller for the shapefile workspace of the
//               directory between the first pair of '|'
//   BIG         a response of 3 MB
//   PAUSE       waits 200 ms, then answers as ECHO
//   SILENT      writes nothing
//   <NOTE>T</NOTE>  writes the text T (as it stands in the request) to the
//               host's log as an error, then answers as ECHO
//   LOGGED      answers as ECHO with logged="B": the bits of the levels 1 to
//               64 that the host's log says it writes
// The parameter "refuse" = "true" makes initialize fail. The parameter
// "churn" = N makes every object take and drop N references to the
// controller and the parameters when it is initialised, for every request and
// when it stops, as components that hand them to their own objects do (the
// workers of a component do so from their threads at the same time).

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include <xercesc/dom/DOM.hpp>

#include "COruString.h"
#include "COruUString.h"
#include "IOruComponentStatus.h"
#include "IOruCoreProxy.h"
#include "IOruDataset.h"
#include "IOruServerComponent.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"
#include "IOruWorkspace.h"
#include "OruObjectImpl.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

std::string attrAfter(const std::string& text, const std::string& key) {
    auto at = text.find(key + "=\"");
    if (at == std::string::npos)
        return std::string();
    at += key.size() + 2;
    auto end = text.find('"', at);
    return end == std::string::npos ? std::string() : text.substr(at, end - at);
}

class TestComponent : public TOruObject<IOruServerComponent>, public COruAllocated {
  public:
    ~TestComponent() override { churn(m_churn); }
    int initialize(IOruServerController* controller,
                   IOruServerComponentParameters* parameters) override {
        COruUString value;
        if (parameters->getValue("refuse", value) && value == COruUString("true"))
            return 0;
        m_controller.reset(oruWithRef(controller));
        m_parameters.reset(oruWithRef(parameters));
        m_name = static_cast<const char*>(parameters->getName());
        value.remove();
        if (parameters->getValue("churn", value))
            m_churn = std::atoi(value.toUTF8().c_str());
        churn(m_churn);
        return 1;
    }
    void start(IOruComponentStatus* status) override { m_status.reset(oruWithRef(status)); }
    void stop() override { churn(m_churn); }
    int process(IOruCoreProxy* proxy) override {
        churn(m_churn / 10);
        TOruRef<IOruServerRequestStream> in(proxy->getInputStream());
        TOruRef<IOruServerOutputStream> out(proxy->getOutputStream());
        std::string text = in->getText() ? in->getText() : "";
        std::string answer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\">"
                             "<RESPONSE>";
        COruUString service;
        proxy->getServiceName(service);
        if (text.find("<ADMIN>") != std::string::npos) {
            std::string name = attrAfter(text, "name");
            if (name.rfind("refuse", 0) == 0) {
                answer += "<ERROR>refused</ERROR>";
            } else {
                if (text.find("REMOVESERVICE") != std::string::npos)
                    m_services.erase(name);
                else
                    m_services.insert(name);
                answer += "<OK />";
            }
        } else if (text.find("SILENT") != std::string::npos) {
            return 1;
        } else if (text.find("SLEEP") != std::string::npos) {
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            bool interrupted = false;
            while (std::chrono::steady_clock::now() < until) {
                if (m_status->isInterrupted()) {
                    interrupted = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (interrupted)
                ++m_interrupts;
            answer += interrupted ? "<INTERRUPTED />" : "<SLEPT />";
        } else if (text.find("WORKSPACE") != std::string::npos) {
            // "|directory|" makes a shapefile workspace; "IMAGEWORKSPACE|directory|
            // dataset|" an image workspace that then opens the dataset.
            auto a = text.find('|'), b = text.find('|', a + 1);
            std::string dir = text.substr(a + 1, b - a - 1);
            const bool image = text.find("IMAGEWORKSPACE") != std::string::npos;
            using namespace xercesc;
            DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(u"Core");
            DOMDocument* doc = impl->createDocument();
            const char16_t* kind = image ? u"IMAGEWORKSPACE" : u"SHAPEWORKSPACE";
            DOMElement* e = doc->createElement(kind);
            COruUString udir;
            udir.setUTF8String(dir.c_str());
            e->setAttribute(u"name", u"ws");
            e->setAttribute(u"directory", reinterpret_cast<const XMLCh*>(udir.getBuffer()));
            TOruRef<IOruWorkspace> ws(m_controller->createWorkspace(COruUString(kind), e));
            answer += ws ? "<WORKSPACE made=\"true\"" : "<WORKSPACE made=\"false\"";
            if (ws && image) {
                auto c = text.find('|', b + 1);
                COruUString dataset;
                dataset.setUTF8String(text.substr(b + 1, c - b - 1).c_str());
                TOruRef<IOruDataset> found;
                if (ws->connect(udir, dataset))
                    found.reset(ws->getDataset(dataset));
                TOruRef<IOruObject> raster = oruQuery<IOruObject>(found.get(), 100);
                answer += raster ? " dataset=\"true\"" : " dataset=\"false\"";
            }
            answer += " />";
            ws.reset();
            doc->release();
        } else if (text.find("BIG") != std::string::npos) {
            answer += std::string(3 * 1024 * 1024, 'x');
        } else {
            const auto note = text.find("<NOTE>");
            const auto noteEnd = text.find("</NOTE>");
            if (note != std::string::npos && noteEnd != std::string::npos && noteEnd > note) {
                COruUString logged;
                logged.setUTF8String(text.substr(note + 6, noteEnd - note - 6).c_str());
                printMsg(1, logged);
            }
            if (text.find("PAUSE") != std::string::npos)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            COruUString install, setting, capabilities;
            m_controller->getInstallPath(install);
            proxy->getCapabilities(capabilities);
            answer += "<ECHO component=\"" + m_name + "\" service=\"" + service.toUTF8() +
                      "\" install=\"" + install.toUTF8() + "\" capabilities=\"" +
                      capabilities.toUTF8() + "\"";
            for (const char* key : {"AllowRequestOutput", "AllowResponsePath", "Custom"}) {
                setting.remove();
                if (proxy->getSetting(key, setting))
                    answer += std::string(" ") + key + "=\"" + setting.toUTF8() + "\"";
            }
            COruUString user, password, role;
            if (proxy->getUserName(user))
                answer += " user=\"" + user.toUTF8() + "\"";
            if (proxy->getPassword(password))
                answer += " password=\"" + password.toUTF8() + "\"";
            if (proxy->getRole(role))
                answer += " role=\"" + role.toUTF8() + "\"";
            if (text.find("LOGGED") != std::string::npos) {
                int logged = 0;
                for (int level = 1; level <= 64; level <<= 1)
                    logged |= isMsgLogged(level) ? level : 0;
                answer += " logged=\"" + std::to_string(logged) + "\"";
            }
            answer += " thread=\"" + std::to_string(getThreadID()) + "\" interrupts=\"" +
                      std::to_string(m_interrupts) + "\" services=\"";
            for (const std::string& s : m_services)
                answer += s + ";";
            answer += "\" />";
        }
        answer += "</RESPONSE></VELXML>";
        out->write(COruString(answer.c_str()));
        out->finish();
        return 1;
    }

  private:
    void churn(int times) {
        for (int i = 0; i < times; ++i) {
            m_controller->addRef();
            m_parameters->addRef();
            m_controller->release();
            m_parameters->release();
        }
    }

    // Released in the reverse order: parameters, controller, status.
    TOruRef<IOruComponentStatus> m_status;
    TOruRef<IOruServerController> m_controller;
    TOruRef<IOruServerComponentParameters> m_parameters;
    int m_churn = 0;
    std::string m_name;
    std::set<std::string> m_services;
    int m_interrupts = 0;
};

} // namespace

extern "C" __attribute__((visibility("default"))) IOruServerComponent* createORUServerComponent() {
    return new TestComponent();
}
