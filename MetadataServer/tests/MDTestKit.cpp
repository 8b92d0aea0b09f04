/*
 * Drives the metadata service inside the test program, against a real engine instance. A request
 * goes in through ask, which wraps it with an identity in an IdentityProxy, and the answer comes
 * back as the bytes gathered by the proxy's output. The service definition built by addService
 * carries a ZELWORKSPACE element, and EngineController turns such an element into a connected
 * workspace. BooksTest ties these together: it clears the catalogue, initialises the server with
 * the controller, adds the service, and undoes it all in reverse at the end.
 */
#include "MDTestKit.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "CZelWorkspaceImpl.h"
#include "HostTestKit.h"
#include "ZelTestInstance.h"

using namespace XERCES_CPP_NAMESPACE;

namespace mdtest {

namespace {

// The host initialises Xerces before it creates components; so does this
// program.
struct XercesUp {
    // The object stands at namespace scope, so this runs before main and the Terminate below after
    // it, with the tests in between.
    XercesUp() { XMLPlatformUtils::Initialize(); }
    ~XercesUp() { XMLPlatformUtils::Terminate(); }
} xercesUp;

// The cast relies on Xerces and ICU both using 16-bit UTF-16 units. Xerces gives an empty string
// for an absent attribute, so the result is then "" as well.
std::string attr(DOMElement* e, const char16_t* name) {
    COruUString text(reinterpret_cast<const UChar*>(e->getAttribute(name)));
    return text.toUTF8();
}

COruUString u(const std::string& s) {
    COruUString text;
    text.setUTF8String(s.c_str());
    return text;
}

} // namespace

IdentityProxy::IdentityProxy(std::string request, std::string service, std::string user,
                             std::string role, std::string password)
    : output(new hosttest::AnswerOutput()), m_request(std::move(request)),
      m_service(std::move(service)), m_user(std::move(user)), m_role(std::move(role)),
      m_password(std::move(password)) {}

IOruServerRequestStream* IdentityProxy::getInputStream() {
    return new hosttest::RequestText(m_request);
}

// The text is set in either case; only the returned 0 or 1 tells whether there is a name. The
// password, role and service getters follow the same rule.
int IdentityProxy::getUserName(COruUString& name) {
    name.setUTF8String(m_user.c_str());
    return m_user.empty() ? 0 : 1;
}

int IdentityProxy::getPassword(COruUString& password) {
    password.setUTF8String(m_password.c_str());
    return m_password.empty() ? 0 : 1;
}

int IdentityProxy::getRole(COruUString& role) {
    role.setUTF8String(m_role.c_str());
    return m_role.empty() ? 0 : 1;
}

int IdentityProxy::getServiceName(COruUString& name) {
    name.setUTF8String(m_service.c_str());
    return m_service.empty() ? 0 : 1;
}

IOruWorkspace* EngineController::createWorkspace(const COruUString& tagName, DOMNode* node) {
    // The node type is checked here because the static_cast below is valid only for an element.
    if (tagName != COruUString(u"ZELWORKSPACE") || !node ||
        node->getNodeType() != DOMNode::ELEMENT_NODE)
        return nullptr;
    auto* e = static_cast<DOMElement*>(node);
    // Recorded before the connection is tried, so it also shows the instance of a failed attempt,
    // whereas made counts successful connections only.
    lastInstance = attr(e, u"instance");
    auto* w = new CZelWorkspaceImpl(u(attr(e, u"name")), u(attr(e, u"server")),
                                    u(attr(e, u"instance")), u(attr(e, u"database")));
    if (!w->connect(u(attr(e, u"user")), u(attr(e, u"password")))) {
        w->release();
        return nullptr;
    }
    ++made;
    return w;
}

std::string ask(MetadataServer& server, const std::string& request, const std::string& service,
                const std::string& user, const std::string& role) {
    // The reference keeps the proxy, and with it the output, alive until the answer has been
    // copied into the returned string. The password is "secret" for every request, even one
    // without a user.
    TOruRef<IdentityProxy> proxy(new IdentityProxy(request, service, user, role, "secret"));
    server.process(proxy.get());
    return proxy->output->bytes;
}

std::string workspace(const std::string& extra) {
    const zeltest::Instance& i = zeltest::Instance::get();
    // The password is escaped because it stands inside an attribute value. The extra text goes in
    // as it is, so it must be well-formed attributes, such as a database, which is not written
    // otherwise.
    return "<ZELWORKSPACE name=\"catalogue\" server=\"localhost\" instance=\"" + i.instanceName() +
           "\" user=\"zel\" password=\"" + zeltest::xmlEscape(i.password()) + "\" " + extra + " />";
}

std::string indexFile() {
    // The file is written on the first call only, and later calls return the same path. The
    // process id keeps test programs running side by side apart. The stream closes as the lambda
    // returns, so the text is on disk before the path is used.
    static const std::string path = [] {
        const std::string p = "/tmp/kellmd_tests_index_def_" + std::to_string(getpid()) + ".txt";
        std::ofstream out(p);
        out << "# The tags of the tests' catalogue\n"
               "DESCRIPTION: metadata documents\n"
               "##TAG\nLOCATION PATH: /metadata/idinfo/citation/citeinfo/title\n"
               "DATA TYPE: STRING\nEXCLUSION: FALSE\nEND\n"
               "##TAG\nLOCATION PATH: /metadata/idinfo/keywords/theme/themekey\n"
               "DATA TYPE: VARCHAR\nALIAS: 7\nEND\n";
        return p;
    }();
    return path;
}

std::string addService(const std::string& service, const std::string& head,
                       const std::string& config, bool withWorkspace, const std::string& prefix) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\"><ADMIN>"
           "<ADDSERVICE name=\"" +
           service + "\">" + head + "<CONFIG><METADATA_CONFIG><TABLE_NAME prefix=\"" + prefix +
           "\" /><INDEX_DEFINITION index_file=\"" + indexFile() + "\" />" + config +
           (withWorkspace ? "<WORKSPACES>" + workspace() + "</WORKSPACES>" : "") +
           "</METADATA_CONFIG></CONFIG></ADDSERVICE></ADMIN></VELXML>";
}

std::vector<std::string> rows(const std::string& sql) {
    return zeltest::Instance::get().rows(sql);
}

void dropCatalogue(const std::string& prefix) {
    ZE_CONNECTION c = zeltest::Instance::get().connect();
    if (!c)
        return;
    char catalogue[ORU_MD_CATALOGUE_SLOTS][ORU_MD_SLOT_SIZE];
    // Slots not filled below stay empty strings. With the prefix "T", slots 0, 2, 3, 8 and 9 hold
    // "T", "TR", "TU", "TD" and "TDR".
    std::memset(catalogue, 0, sizeof catalogue);
    std::snprintf(catalogue[0], ORU_MD_SLOT_SIZE, "%s", prefix.c_str());
    std::snprintf(catalogue[2], ORU_MD_SLOT_SIZE, "%sR", prefix.c_str());
    std::snprintf(catalogue[3], ORU_MD_SLOT_SIZE, "%sU", prefix.c_str());
    std::snprintf(catalogue[8], ORU_MD_SLOT_SIZE, "%sD", prefix.c_str());
    std::snprintf(catalogue[9], ORU_MD_SLOT_SIZE, "%sDR", prefix.c_str());
    // The catalogue's view first: it stands on the main table.
    ZE_table_delete(c, (prefix + "_V").c_str());
    ORU_metadatacat_delete(c, &catalogue[0][0]);
    ZE_connection_free(c);
}

void LineLog::printMsg(int level, const COruUString& text) {
    FakeErrorHandler::printMsg(level, text);
    lines += std::to_string(level) + " " + text.toUTF8() + "\n";
}

void LineLog::printMsg(int level, const char* bundle, const char* key, Formattable* first,
                       Formattable* second, Formattable* third) {
    FakeErrorHandler::printMsg(level, bundle, key, first, second, third);
    lines += std::to_string(level) + " " + (key ? key : "");
    for (Formattable* f : {first, second, third}) {
        // A null argument leaves no mark. Level 4, key "k", the string "a" and the number 7 give
        // the line "4 k [a] [7]".
        if (!f)
            continue;
        std::string text;
        if (f->getType() == Formattable::kString) {
            icu::UnicodeString u;
            f->getString(u).toUTF8String(text);
        } else {
            UErrorCode status = U_ZERO_ERROR;
            // Whatever is not a string is read as a 64-bit integer, so a double 2.7 shows as 2.
            text = std::to_string(f->getInt64(status));
        }
        lines += " [" + text + "]";
    }
    lines += "\n";
}

std::string between(const std::string& text, const std::string& open, const std::string& close) {
    const size_t a = text.find(open);
    if (a == std::string::npos)
        return std::string();
    // The search starts behind the opening text, so an earlier closing text is not matched. For
    // "<a>x</a>" a is 0 and b is 4, and the length 4 - 0 - 3 = 1 yields "x".
    const size_t b = text.find(close, a + open.size());
    if (b == std::string::npos)
        return std::string();
    return text.substr(a + open.size(), b - a - open.size());
}

std::string publishAs(MetadataServer& server, const std::string& inner, const std::string& user,
                      const std::string& role) {
    // Installed before the request and uninstalled on return, so the log holds the messages of
    // this one request.
    ScopedLineLog lines;
    const std::string answer = ask(server,
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML><REQUEST>"
                                   "<PUBLISH_METADATA>" +
                                       inner + "</PUBLISH_METADATA></REQUEST></VELXML>",
                                   "books", user, role);
    if (has(lines.log.lines, "msgZELERROR"))
        std::cerr << lines.log.lines;
    return answer;
}

void BooksTest::SetUp() {
    ZEL_NEED_INSTANCE();
    // Clears what an interrupted earlier run may have left under the same prefix.
    dropCatalogue(m_prefix);
    // The last argument 0 keeps a ZELHOME that the environment already sets.
    setenv("ZELHOME", zeltest::Instance::get().home().c_str(), 0);
    output = std::string("/tmp/") + m_stem + "_" + std::to_string(getpid());
    mkdir(output.c_str(), 0750);
    server.reset(new MetadataServer());
    server->initialize(controller.get(), nullptr);
    // A failed assertion here is fatal, so the test body does not run without its service.
    ASSERT_EQ(ask(*server.get(),
                  addService("books", "<IMAGE url=\"http://h/o\" path=\"" + output + "\" />", "",
                             true, m_prefix),
                  "books"),
              "<OK/>");
}

void BooksTest::TearDown() {
    // The fixture gives up its server before the tables and the folder the service works on are
    // removed.
    server.reset();
    // GoogleTest calls TearDown even when SetUp skipped, so the instance may be missing here.
    if (zeltest::Instance::get().ok())
        dropCatalogue(m_prefix);
    std::string clean = "rm -rf '" + output + "'";
    if (std::system(clean.c_str()) != 0)
        ADD_FAILURE() << clean;
}

} // namespace mdtest
