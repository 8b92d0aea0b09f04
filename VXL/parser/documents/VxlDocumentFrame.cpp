/*
 * Carries the settings of a request's ENVIRONMENT child over to the document being read. The child
 * is read into a temporary object, and its declared separators and, on request, its resolution are
 * then copied to the document's attributes and the context.
 */
#include "CContext.h"
#include "CVxlEnvironment.h"
#include "IVxlScreen.h"
#include "IVxlSeparators.h"
#include "TVxlDocument.h"
#include "VxlDom.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

void vxlApplySeparators(CVxlEnvironment* environment, CContext* context, CVxlAttrImpl& cs,
                        CVxlAttrImpl& ts, bool takeDpi) {
    if (TOruRef<IVxlSeparators> separators{environment->getSeparators()}) {
        // Both characters are set together below, so each starts from the context's present value:
        // an environment that declares only CS leaves the T separator unchanged.
        UChar c = context->getCSeparator();
        UChar t = context->getTSeparator();
        if (separators->getCS()->isSet()) {
            cs = separators->getCS();
            c = cs.getUChar();
        }
        if (separators->getTS()->isSet()) {
            ts = separators->getTS();
            t = ts.getUChar();
        }
        context->setSeparators(c, t);
    }
    if (takeDpi) {
        if (TOruRef<IVxlScreen> screen{environment->getScreen()})
            context->setDPI(screen->getDPI()->getDouble());
    }
}

int vxlApplyEnvironment(xercesc::DOMElement* element, CContext* context, CVxlAttrImpl& cs,
                        CVxlAttrImpl& ts, bool takeDpi) {
    DOMElement* found = nullptr;
    if (!findChild(element, "ENVIRONMENT", &found))
        return VXL_SUCCESS;
    CVxlEnvironment* read = nullptr;
    int status = vxlCreateAndRead(read, VxlPlace::LAST, VxlFailed::DROP, found, context);
    // Takes over the reference before the status is tested, so the early return releases the
    // object too.
    TOruRef<CVxlEnvironment> environment(read);
    if (status != VXL_SUCCESS)
        return status;
    vxlApplySeparators(environment.get(), context, cs, ts, takeDpi);
    return VXL_SUCCESS;
}
