#include "CContext.h"
#include "CVxlEnvironment.h"
#include "IVxlScreen.h"
#include "IVxlSeparators.h"
#include "TVxlDocument.h"
#include "VxlDom.h"
#include "VxlStatus.h"

int vxlApplyEnvironment(xercesc::DOMElement* element, CContext* context, CVxlAttrImpl& cs,
                        CVxlAttrImpl& ts, bool takeDpi) {
    DOMElement* found = nullptr;
    if (!findChild(element, "ENVIRONMENT", &found))
        return VXL_SUCCESS;
    CVxlEnvironment* environment = new CVxlEnvironment(context);
    int status = environment->read(found);
    if (status != VXL_SUCCESS) {
        environment->release();
        return status;
    }
    if (IVxlSeparators* separators = environment->getSeparators()) {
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
        separators->release();
    }
    if (takeDpi) {
        if (IVxlScreen* screen = environment->getScreen()) {
            context->setDPI(screen->getDPI()->getDouble());
            screen->release();
        }
    }
    environment->release();
    return VXL_SUCCESS;
}
