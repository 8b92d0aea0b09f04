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
    CVxlGetImage* document = new CVxlGetImage(context, allowOutput);
    *out = document;
    return document->read(element);
}

int createVxlGetFeatures(CContext* context, int, xercesc::DOMElement* element, IVxlDocument** out) {
    CVxlGetFeatures* document = new CVxlGetFeatures(context);
    *out = document;
    return document->read(element);
}

namespace {

template <class T>
int createAndRead(CContext* context, xercesc::DOMElement* element, IVxlDocument** out) {
    T* document = new T(context);
    *out = document;
    return document->read(element);
}

} // namespace

int createVxlConfig(CContext* context, int, xercesc::DOMElement* element, IVxlDocument** out) {
    return createAndRead<CVxlConfig>(context, element, out);
}

int createVxlAddService(CContext* context, int, xercesc::DOMElement* element, IVxlDocument** out) {
    return createAndRead<CVxlAddService>(context, element, out);
}

int createVxlChangeService(CContext* context, int, xercesc::DOMElement* element,
                           IVxlDocument** out) {
    return createAndRead<CVxlChangeService>(context, element, out);
}

int createVxlGetExtract(CContext* context, int allowOutput, xercesc::DOMElement* element,
                        IVxlDocument** out) {
    CVxlGetExtract* document = new CVxlGetExtract(context, allowOutput);
    *out = document;
    return document->read(element);
}

int createVxlGetGeocode(CContext* context, int, xercesc::DOMElement* element, IVxlDocument** out) {
    return createAndRead<CVxlGetGeocode>(context, element, out);
}

int createVxlGetLayout(CContext* context, int allowOutput, xercesc::DOMElement* element,
                       IVxlDocument** out) {
    CVxlGetLayout* document = new CVxlGetLayout(context, allowOutput);
    *out = document;
    return document->read(element);
}

int vxlReadRequestLayers(xercesc::DOMElement* element, CContext* context, COruObjectList* list) {
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        if (!vxlIsNamed(child, u"LAYER"))
            continue;
        CVxlLayerImpl* layer = new CVxlLayerImpl(context);
        int status = layer->read(child);
        if (status == VXL_SUCCESS)
            list->add(static_cast<IVxlLayer*>(layer));
        layer->release();
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

int vxlReadRequestWorkspaces(xercesc::DOMElement* workspaces, CContext* context,
                             COruObjectList* list) {
    for (xercesc::DOMElement* child = vxlFirstElement(workspaces); child;
         child = vxlNextElement(child)) {
        int status = vxlReadInto(list, new CVxlWorkspaceImpl(context), child);
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}
