/*
 * Feeds each input to one parser kept for the whole process and writes back the document it
 * yields, if there is one.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include <xercesc/util/PlatformUtils.hpp>

#include "COruString.h"
#include "COruUString.h"
#include "IVxlDocument.h"
#include "IVxlParser.h"

// Whole request texts through the parser; every document read is written back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static IVxlParser* parser = [] {
        xercesc::XMLPlatformUtils::Initialize();
        return createVxlParser();
    }();
    // The copy supplies the terminating zero that c_str() needs and the raw input lacks.
    std::string text(reinterpret_cast<const char*>(data), size);
    COruString bytes(text.c_str());
    parser->parse(bytes);
    if (TOruRef<IVxlDocument> document{parser->getDocument()}) {
        COruUString out;
        document->toString(out, nullptr);
    }
    return 0;
}
