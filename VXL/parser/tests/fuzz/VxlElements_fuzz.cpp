#include <cstddef>
#include <cstdint>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "CContext.h"
#include "CFormatter.h"
#include "COruUString.h"
#include "CVxlBufferImpl.h"
#include "CVxlEnvironment.h"
#include "CVxlMultipoint.h"
#include "CVxlPolygon.h"
#include "CVxlPolyline.h"
#include "CVxlQueryImpl.h"
#include "CVxlSpatialFilterImpl.h"
#include "VxlElementIO.h"

namespace {

template <class T> void readAndWrite(CContext* context, xercesc::DOMElement* root) {
    T* element = new T(context);
    element->read(root);
    COruUString out;
    element->toString(out, nullptr);
    element->release();
}

} // namespace

// Any bytes as an XML document whose root is read by the element of its name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialized = (xercesc::XMLPlatformUtils::Initialize(), true);
    (void)initialized;
    xercesc::XercesDOMParser parser;
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setCreateEntityReferenceNodes(false);
    xercesc::MemBufInputSource source(data, size, "fuzz");
    try {
        parser.parse(source);
    } catch (...) {
        return 0;
    }
    xercesc::DOMDocument* doc = parser.getDocument();
    xercesc::DOMElement* root = doc ? doc->getDocumentElement() : nullptr;
    if (!root)
        return 0;
    static CFormatter* formatter = new CFormatter();
    CContext context(formatter);
    if (size % 2)
        context.setVxlVersion(u"1.1", 3);
    if (vxlIsNamed(root, u"QUERY") || vxlIsNamed(root, u"SPATIALQUERY"))
        readAndWrite<CVxlQueryImpl>(&context, root);
    else if (vxlIsNamed(root, u"SPATIALFILTER"))
        readAndWrite<CVxlSpatialFilterImpl>(&context, root);
    else if (vxlIsNamed(root, u"BUFFER"))
        readAndWrite<CVxlBufferImpl>(&context, root);
    else if (vxlIsNamed(root, u"POLYGON"))
        readAndWrite<CVxlPolygon>(&context, root);
    else if (vxlIsNamed(root, u"POLYLINE"))
        readAndWrite<CVxlPolyline>(&context, root);
    else if (vxlIsNamed(root, u"MULTIPOINT"))
        readAndWrite<CVxlMultipoint>(&context, root);
    else
        readAndWrite<CVxlEnvironment>(&context, root);
    return 0;
}
