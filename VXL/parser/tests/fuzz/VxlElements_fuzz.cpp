/*
 * Turns the input into a DOM, picks one element class by the root's name and lets vxlFuzzReadWrite
 * read the root into a new object and write it back. A root of any other name goes to
 * CVxlEnvironment, so no parsed root is skipped. Input without a root ends the run before a
 * context is made.
 */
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
#include "VxlFuzzDom.h"

// Any bytes as an XML document whose root is read by the element of its name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VxlFuzzDom dom(data, size);
    xercesc::DOMElement* root = dom.root();
    if (!root)
        return 0;
    static CFormatter* formatter = new CFormatter();
    CContext context(formatter);
    // The input's length picks the version: 41 bytes set 1.1, 40 leave the context as constructed.
    if (size % 2)
        context.setVxlVersion(u"1.1", 3);
    if (vxlIsNamed(root, u"QUERY") || vxlIsNamed(root, u"SPATIALQUERY"))
        vxlFuzzReadWrite(new CVxlQueryImpl(&context), root);
    else if (vxlIsNamed(root, u"SPATIALFILTER"))
        vxlFuzzReadWrite(new CVxlSpatialFilterImpl(&context), root);
    else if (vxlIsNamed(root, u"BUFFER"))
        vxlFuzzReadWrite(new CVxlBufferImpl(&context), root);
    else if (vxlIsNamed(root, u"POLYGON"))
        vxlFuzzReadWrite(new CVxlPolygon(&context), root);
    else if (vxlIsNamed(root, u"POLYLINE"))
        vxlFuzzReadWrite(new CVxlPolyline(&context), root);
    else if (vxlIsNamed(root, u"MULTIPOINT"))
        vxlFuzzReadWrite(new CVxlMultipoint(&context), root);
    else
        vxlFuzzReadWrite(new CVxlEnvironment(&context), root);
    return 0;
}
