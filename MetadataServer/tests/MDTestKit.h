#pragma once

// What the metadata service's tests share: a proxy that hands the
// component a request with a user, password and role; a controller whose
// engine workspaces connect to the program's engine instance; and the
// instance's rows read back.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "FakeErrorHandler.h"
#include "HostDoubles.h"
#include "IOruServerController.h"
#include "MetadataServer.h"
#include "OruObjectImpl.h"

namespace mdtest {

// A request as the host hands it over, with an identity (an empty user:
// the host has none).
class IdentityProxy : public TOruObject<IOruCoreProxy>, public COruAllocated {
  public:
    IdentityProxy(std::string request, std::string service, std::string user = "",
                  std::string role = "", std::string password = "");
    IOruServerRequestStream* getInputStream() override;
    IOruServerOutputStream* getOutputStream() override { return oruWithRef(output.get()); }
    void getCapabilities(COruUString& c) override { c.remove(); }
    int getUserName(COruUString& name) override;
    int getPassword(COruUString& password) override;
    int getRole(COruUString& role) override;
    int getSetting(const char*, COruUString&) override { return 0; }
    int getLocale(COruUString&, COruUString&, COruUString&) override { return 0; }
    int getServiceName(COruUString& name) override;
    TOruRef<hosttest::AnswerOutput> output;

  private:
    std::string m_request, m_service, m_user, m_role, m_password;
};

// Engine workspaces of ZELWORKSPACE elements (server, instance, database,
// user, password), connected as the host connects them.
class EngineController : public TOruObject<IOruServerController>, public COruAllocated {
  public:
    IOruWorkspace* createWorkspace(const COruUString& tagName,
                                   XERCES_CPP_NAMESPACE::DOMNode* element) override;
    void getInstallPath(COruUString& path) override { path.remove(); }
    int made = 0;
    std::string lastInstance; // the instance attribute of the last element
};

// The component's answer to a request.
std::string ask(MetadataServer& server, const std::string& request, const std::string& service,
                const std::string& user = "", const std::string& role = "");

// The ZELWORKSPACE element of the program's instance.
std::string workspace(const std::string& extra = "");
// An ADDSERVICE of `service` over the instance with the METADATA_CONFIG
// children given (a WORKSPACES element is added at the end when
// `withWorkspace`); the index-definition file is the tests' own.
std::string addService(const std::string& service, const std::string& head,
                       const std::string& config, bool withWorkspace = true,
                       const std::string& prefix = "");
// The index-definition file of the tests.
std::string indexFile();
// The rows of a query on the instance, columns joined by "|".
std::vector<std::string> rows(const std::string& sql);
// Drops the catalogue tables of a prefix and their engine records.
void dropCatalogue(const std::string& prefix);
inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
// A recording error handler that also keeps every message as one line
// (key and arguments), for failure messages.
class LineLog : public FakeErrorHandler {
  public:
    void printMsg(int level, const COruUString& text) override;
    void printMsg(int level, const char* bundle, const char* key, Formattable* first,
                  Formattable* second, Formattable* third) override;
    std::string lines;
};
class ScopedLineLog {
  public:
    ScopedLineLog() { log.install(); }
    ~ScopedLineLog() { log.uninstall(); }
    LineLog log;
};

// The text between <tag> and </tag> (or "" when absent).
std::string between(const std::string& text, const std::string& open, const std::string& close);

// The answer to a PUBLISH_METADATA request of `inner` on the service
// "books"; the messages of an engine failure are shown with the test that
// meets them.
std::string publishAs(MetadataServer& server, const std::string& inner, const std::string& user,
                      const std::string& role);

// A fixture whose service "books" runs over the instance on the catalogue
// of `prefix` and writes its documents below a fresh folder
// /tmp/<stem>_<pid>; the catalogue and the folder go again at the end. A
// fixture's own SetUp calls this one first and stops when it skipped or
// failed.
class BooksTest : public ::testing::Test {
  protected:
    BooksTest(const char* prefix, const char* stem) : m_prefix(prefix), m_stem(stem) {}
    void SetUp() override;
    void TearDown() override;
    TOruRef<EngineController> controller{new EngineController()};
    TOruRef<MetadataServer> server;
    std::string output;

  private:
    const char* m_prefix;
    const char* m_stem;
};

} // namespace mdtest
