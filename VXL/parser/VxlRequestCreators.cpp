/*
 * Builds request documents and workspace objects from DOM elements. The creators pass on the
 * status of the document's own read, while vxlReadRequestWorkspaces serves the read methods of the
 * request classes.
 */
#include "VxlRequestCreators.h"

#include "COruObjectList.h"
#include "CVxlGetFeatures.h"
#include "CVxlGetImage.h"
#include "CVxlWorkspaceImpl.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

int createVxlGetImage(CContext* context, int allowOutput, xercesc::DOMElement* element,
                      IVxlDocument** out) {
    CVxlGetImage* document = new CVxlGetImage(context, allowOutput);
    *out = document;
    return document->read(element);
}

// The unnamed int is ignored; it keeps the signature equal to that of createVxlGetImage.
int createVxlGetFeatures(CContext* context, int, xercesc::DOMElement* element,
                         IVxlDocument** out) {
    CVxlGetFeatures* document = new CVxlGetFeatures(context);
    *out = document;
    return document->read(element);
}

int vxlReadRequestWorkspaces(xercesc::DOMElement* workspaces, CContext* context,
                             COruObjectList* list) {
    for (xercesc::DOMElement* child = vxlFirstElement(workspaces); child;
         child = vxlNextElement(child)) {
        CVxlWorkspaceImpl* workspace = new CVxlWorkspaceImpl(context);
        int status = workspace->read(child);
        if (status == VXL_SUCCESS)
            list->add(workspace);
        // Gives up the reference from `new` in both cases. After a successful read the workspace
        // lives on through the list's reference.
        workspace->release();
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}
