#include "VxlRequestCreators.h"

#include "COruObjectList.h"
#include "CVxlAddService.h"
#include "CVxlChangeService.h"
#include "CVxlConfig.h"
#include "CVxlGetExtract.h"
#include "CVxlGetFeatures.h"
#include "CVxlGetGeocode.h"
#include "CVxlGetImage.h"
#include "CVxlGetLayout.h"
#include "CVxlLayerImpl.h"
#include "CVxlWorkspaceImpl.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

int createVxlGetImage(CContext* context, int allowOutput, xercesc::DOMElement* element,
                      IVxlDocument** out) {
    return vxlCreateAndRead<CVxlGetImage>(*out, VxlPlace::LAST, VxlFailed::KEEP, element, context,
                                          allowOutput);
}

int createVxlGetFeatures(CContext* context, int, xercesc::DOMElement* element, IVxlDocument** out) {
    return vxlCreateAndRead<CVxlGetFeatures>(*out, VxlPlace::LAST, VxlFailed::KEEP, element,
                                             context);
}

int createVxlConfig(CContext* context, int, xercesc::DOMElement* element, IVxlDocument** out) {
    return vxlCreateAndRead<CVxlConfig>(*out, VxlPlace::LAST, VxlFailed::KEEP, element, context);
}

int createVxlAddService(CContext* context, int, xercesc::DOMElement* element, IVxlDocument** out) {
    return vxlCreateAndRead<CVxlAddService>(*out, VxlPlace::LAST, VxlFailed::KEEP, element,
                                            context);
}

int createVxlChangeService(CContext* context, int, xercesc::DOMElement* element,
                           IVxlDocument** out) {
    return vxlCreateAndRead<CVxlChangeService>(*out, VxlPlace::LAST, VxlFailed::KEEP, element,
                                               context);
}

int createVxlGetExtract(CContext* context, int allowOutput, xercesc::DOMElement* element,
                        IVxlDocument** out) {
    return vxlCreateAndRead<CVxlGetExtract>(*out, VxlPlace::LAST, VxlFailed::KEEP, element, context,
                                            allowOutput);
}

int createVxlGetGeocode(CContext* context, int, xercesc::DOMElement* element, IVxlDocument** out) {
    return vxlCreateAndRead<CVxlGetGeocode>(*out, VxlPlace::LAST, VxlFailed::KEEP, element,
                                            context);
}

int createVxlGetLayout(CContext* context, int allowOutput, xercesc::DOMElement* element,
                       IVxlDocument** out) {
    return vxlCreateAndRead<CVxlGetLayout>(*out, VxlPlace::LAST, VxlFailed::KEEP, element, context,
                                           allowOutput);
}

int vxlReadRequestLayers(xercesc::DOMElement* element, CContext* context, COruObjectList* list) {
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        if (!vxlIsNamed(child, u"LAYER"))
            continue;
        int status = vxlCreateAndRead<CVxlLayerImpl>(list, VxlPlace::APPEND, VxlFailed::DROP, child,
                                                     context);
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

int vxlReadRequestWorkspaces(xercesc::DOMElement* workspaces, CContext* context,
                             COruObjectList* list) {
    for (xercesc::DOMElement* child = vxlFirstElement(workspaces); child;
         child = vxlNextElement(child)) {
        int status = vxlCreateAndRead<CVxlWorkspaceImpl>(list, VxlPlace::APPEND, VxlFailed::DROP,
                                                         child, context);
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}
