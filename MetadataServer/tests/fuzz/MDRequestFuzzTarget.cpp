#include "MDRequestFuzzTarget.h"

#include <string>

#include <xercesc/util/PlatformUtils.hpp>

#include "HostDoubles.h"
#include "HostFuzzKit.h"
#include "MDTextHelpers.h"
#include "MetadataIndex.h"
#include "MetadataServer.h"

namespace {

MetadataServer* g_component = nullptr;

} // namespace

void mdFuzzSetUp() {
    if (g_component)
        return;
    xercesc::XMLPlatformUtils::Initialize();
    TOruRef<hostfuzz::ShapeController> controller(new hostfuzz::ShapeController("/nonexistent"));
    TOruRef<hostfuzz::Parameters> parameters(new hostfuzz::Parameters("MetadataServer", {}));
    g_component = new MetadataServer();
    g_component->initialize(controller.get(), parameters.get());
    g_component->start(nullptr);
}

int mdFuzzOne(const uint8_t* data, std::size_t size) {
    const std::string request(reinterpret_cast<const char*>(data), size);
    const std::string answer = hosttest::answer(*g_component, request, "catalogue");
    hostfuzz::check(hostfuzz::wellFormed(answer), "metadata service",
                    "the answer is not well-formed", request, answer);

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
