#include "MDRequestFuzzTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "HostDoubles.h"
#include "HostFuzzKit.h"
#include "MDTestKit.h"
#include "MDTextHelpers.h"
#include "MetadataIndex.h"
#include "MetadataServer.h"
#include "ZelTestInstance.h"
#include "oru_test_tempdir.h"

namespace {

MetadataServer* g_component = nullptr;
bool g_engine = false;

// Engine workspaces of the process's instance only: a request naming any
// other server or instance gets no workspace.
class InstanceController : public mdtest::EngineController {
  public:
    IOruWorkspace* createWorkspace(const COruUString& tagName,
                                   XERCES_CPP_NAMESPACE::DOMNode* node) override {
        if (!node || node->getNodeType() != XERCES_CPP_NAMESPACE::DOMNode::ELEMENT_NODE)
            return nullptr;
        auto* e = static_cast<XERCES_CPP_NAMESPACE::DOMElement*>(node);
        const COruUString server(reinterpret_cast<const UChar*>(e->getAttribute(u"server")));
        const COruUString instance(reinterpret_cast<const UChar*>(e->getAttribute(u"instance")));
        if (server.toUTF8() != "localhost" ||
            instance.toUTF8() != zeltest::Instance::get().instanceName())
            return nullptr;
        return mdtest::EngineController::createWorkspace(tagName, node);
    }
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

bool mdFuzzHasEngine() {
    return g_engine;
}

void mdFuzzSetUp() {
    if (g_component)
        return;
    xercesc::XMLPlatformUtils::Initialize();
#ifdef KELLMD_FUZZ_ENGINE_BIN
    // The engine's programs of this build, unless the caller names others.
    setenv("KELLZEL_ENGINE_BIN", KELLMD_FUZZ_ENGINE_BIN, 0);
#endif
    g_component = new MetadataServer();
    if (zeltest::Instance::get().ok()) {
        setenv("ZELHOME", zeltest::Instance::get().home().c_str(), 0);
        mdtest::dropCatalogue("FZ");
        TOruRef<InstanceController> controller(new InstanceController());
        g_component->initialize(controller.get(), nullptr);
        g_component->start(nullptr);
        const std::string output = orutest::runDir("kellmd_fuzz_");
        const std::string added = mdtest::ask(
            *g_component,
            mdtest::addService("books", "<IMAGE url=\"http://h/o\" path=\"" + output + "\" />", "",
                               true, "FZ"),
            "books");
        if (added != "<OK/>") {
            std::fprintf(stderr, "metadata fuzz: the catalogue does not start: %s\n",
                         added.c_str());
            std::abort();
        }
        g_engine = true;
        return;
    }
    std::fprintf(stderr, "metadata fuzz: %s; the roads that need an engine are not walked\n",
                 zeltest::Instance::get().why().c_str());
    TOruRef<hostfuzz::ShapeController> controller(new hostfuzz::ShapeController("/nonexistent"));
    TOruRef<hostfuzz::Parameters> parameters(new hostfuzz::Parameters("MetadataServer", {}));
    g_component->initialize(controller.get(), parameters.get());
    g_component->start(nullptr);
}

int mdFuzzOne(const uint8_t* data, std::size_t size) {
    const std::string request(reinterpret_cast<const char*>(data), size);
    const std::string answer = hosttest::answer(*g_component, request, "catalogue");
    hostfuzz::check(hostfuzz::wellFormed(answer), "metadata service",
                    "the answer is not well-formed", request, answer);
    // The connected catalogue, as its administrator; its definition stays
    // as it was made.
    if (g_engine &&
        !(hostfuzz::administers(request) && lower(request).find("books") != std::string::npos)) {
        const std::string books =
            mdtest::ask(*g_component, request, "books", "ann", "metadata_administrator");
        hostfuzz::check(hostfuzz::wellFormed(books), "metadata service",
                        "the catalogue's answer is not well-formed", request, books);
        static const bool show = std::getenv("KELLMD_FUZZ_SHOW") != nullptr;
        if (show)
            std::fprintf(stderr, "catalogue: %.600s\n", books.c_str());
    }

    // The same bytes as UTF-16 text, for the helpers that read what requests
    // and documents carry: a Base64 thumbnail never decodes to more bytes
    // than it has characters, and a text's words are 1 to 63 units at
    // increasing positions.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    unsigned char* bytes = nullptr;
    int length = 0;
    const bool decoded = DecodeBinaryFromBase64(units.c_str(), &bytes, &length);
    delete[] bytes;
    hostfuzz::check(decoded && length >= 0 &&
                        static_cast<std::size_t>(length) <=
                            std::char_traits<char16_t>::length(units.c_str()),
                    "metadata text helpers", "Base64 decoded to more than its text", request,
                    std::to_string(length));
    struct Words {
        int last = -1;
        bool sound = true;
    } words;
    MDSplitWords(
        COruUString(units.data(), static_cast<int>(units.size())), 1,
        [](void* context, int position, const char16_t* word) {
            auto* w = static_cast<Words*>(context);
            const std::size_t n = std::char_traits<char16_t>::length(word);
            w->sound = w->sound && position == w->last + 1 && n >= 1 && n <= kMdMaxWordLength;
            w->last = position;
            return true;
        },
        &words);
    hostfuzz::check(words.sound, "metadata text helpers", "a word out of place or size", request,
                    std::string());
    return 0;
}
