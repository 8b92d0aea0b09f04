// Any bytes as a request fragment: parsed without external entities, then
// read and written back by every configuration element class.
#include <cstddef>
#include <cstdint>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "CContext.h"
#include "CFormatter.h"
#include "CVxlAddress.h"
#include "CVxlField.h"
#include "CVxlLayerExtractExtension.h"
#include "CVxlLayerGCExtension.h"
#include "CVxlLayerSQExtension.h"
#include "CVxlLayerUnknownExtension.h"
#include "CVxlLegend.h"
#include "CVxlOutput.h"
#include "CVxlOutputFile.h"
#include "CVxlPartition.h"
#include "CVxlUIFont.h"
#include "CVxlWorkspaceImpl.h"
#include "CVxlZip.h"

namespace {

template <class T> void readWrite(T* object, xercesc::DOMElement* root) {
    object->read(root);
    COruUString out;
    object->toString(out, nullptr);
    object->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialised = [] {
        xercesc::XMLPlatformUtils::Initialize();
        return true;
    }();
    (void)initialised;

    xercesc::XercesDOMParser parser;
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setCreateEntityReferenceNodes(false);
    xercesc::MemBufInputSource src(data, size, "fuzz");
    try {
        parser.parse(src);
    } catch (...) {
        return 0;
    }
    xercesc::DOMDocument* doc = parser.getDocument();
    xercesc::DOMElement* root = doc ? doc->getDocumentElement() : nullptr;
    if (!root)
        return 0;

    COruUString l("en"), c("US"), v("");
    CFormatter* formatter = new CFormatter(l, c, v);
    CContext ctx(formatter);
    formatter->release();
    COruUString prefix(u"T");

    readWrite(new CVxlWorkspaceImpl(&ctx), root);
    readWrite(new CVxlOutput(&ctx, 1), root);
    readWrite(new CVxlOutputFile(prefix, &ctx), root);
    readWrite(new CVxlZip(&ctx), root);
    readWrite(new CVxlLegend(&ctx), root);
    readWrite(new CVxlPartition(&ctx), root);
    readWrite(new CVxlUIFont(&ctx), root);
    readWrite(new CVxlField(prefix, &ctx), root);
    readWrite(new CVxlAddress(&ctx), root);
    readWrite(new CVxlLayerGCExtension(&ctx), root);
    readWrite(new CVxlLayerSQExtension(prefix, &ctx), root);
    readWrite(new CVxlLayerUnknownExtension(&ctx), root);
    readWrite(new CVxlLayerExtractExtension(prefix, &ctx), root);
    return 0;
}
