// Any bytes as a request fragment: parsed without external entities, then
// read and written back by the layer, layer-list, draw, dataframe, map and
// properties element classes (buffers reading their target layers as
// layers, so that the nesting of layers, queries, filters and buffers is
// exercised).
#include <cstddef>
#include <cstdint>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "CContext.h"
#include "CFormatter.h"
#include "CVxlDataframe.h"
#include "CVxlDatasetImpl.h"
#include "CVxlDraw.h"
#include "CVxlLayerDef.h"
#include "CVxlLayerImpl.h"
#include "CVxlLayerList.h"
#include "CVxlMap.h"
#include "CVxlPropertiesImpl.h"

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
        CVxlLayerImpl::registerTargetLayerReader();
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

    readWrite(new CVxlMap(&ctx), root);
    readWrite(new CVxlPropertiesImpl(&ctx), root);
    readWrite(new CVxlPropertiesImpl(1, 1, &ctx, 1), root);
    readWrite(new CVxlLayerImpl(&ctx), root);
    readWrite(new CVxlLayerImpl(1, &ctx, 1), root);
    readWrite(new CVxlDatasetImpl(&ctx), root);
    readWrite(new CVxlLayerList(&ctx), root);
    readWrite(new CVxlLayerDef(&ctx), root);
    readWrite(new CVxlDraw(&ctx), root);
    readWrite(new CVxlDataframe(&ctx), root);
    return 0;
}
