#pragma once

// Stand-ins for what the host hands a service component, for tests that run
// a component in process.

#include <string>
#include <utility>

#include "COruString.h"
#include "COruUString.h"
#include "IOruCoreProxy.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"
#include "OruObjectImpl.h"

namespace hosttest {

// The request text as the host hands it over; created with one reference,
// freed by its last release.
class RequestText : public IOruServerRequestStream {
  public:
    explicit RequestText(std::string text) : m_text(std::move(text)) {}
    void addRef() override { ++m_count; }
    void release() override {
        if (--m_count == 0)
            delete this;
    }
    const char* getText() override { return m_text.c_str(); }

  private:
    std::string m_text;
    int m_count = 1;
};

// The answer kept in memory.
class AnswerOutput : public TOruObject<IOruServerOutputStream>, public COruAllocated {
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

// The host's view of one request: its text, the service it is for (none:
// an administration request) and the capabilities handed with it (none:
// empty); no user, settings or locale.
class RequestProxy : public TOruObject<IOruCoreProxy>, public COruAllocated {
  public:
    RequestProxy(std::string request, std::string service, std::string capabilities)
        : output(new AnswerOutput()), m_request(std::move(request)), m_service(std::move(service)),
          m_capabilities(std::move(capabilities)) {}
    IOruServerRequestStream* getInputStream() override { return new RequestText(m_request); }
    IOruServerOutputStream* getOutputStream() override { return oruWithRef(output.get()); }
    void getCapabilities(COruUString& c) override {
        if (m_capabilities.empty())
            c.remove();
        else
            c.setUTF8String(m_capabilities.c_str());
    }
    int getUserName(COruUString&) override { return 0; }
    int getPassword(COruUString&) override { return 0; }
    int getRole(COruUString&) override { return 0; }
    int getSetting(const char*, COruUString&) override { return 0; }
    int getLocale(COruUString&, COruUString&, COruUString&) override { return 0; }
    int getServiceName(COruUString& name) override {
        name.setUTF8String(m_service.c_str());
        return m_service.empty() ? 0 : 1;
    }
    TOruRef<AnswerOutput> output;

  private:
    std::string m_request;
    std::string m_service;
    std::string m_capabilities;
};

// What `component` answers to `request` for `service`.
template <class Component>
std::string answer(Component& component, const std::string& request, const std::string& service,
                   const std::string& capabilities = std::string()) {
    TOruRef<RequestProxy> proxy(new RequestProxy(request, service, capabilities));
    component.process(proxy.get());
    return proxy->output->bytes;
}

} // namespace hosttest
