#pragma once

// Creators of the request, configuration and service documents: each makes
// its document, hands it to the caller in `*out` (the caller's reference)
// before reading, and answers the status of the read.

#include "VxlForward.h"

class CContext;
class COruObjectList;
class IVxlDocument;

int createVxlGetImage(CContext* context, int allowOutput, xercesc::DOMElement* element,
                      IVxlDocument** out);
int createVxlGetFeatures(CContext* context, int allowOutput, xercesc::DOMElement* element,
                         IVxlDocument** out);
// CONFIG is read on the CONFIG element itself.
int createVxlConfig(CContext* context, int allowOutput, xercesc::DOMElement* element,
                    IVxlDocument** out);
int createVxlAddService(CContext* context, int allowOutput, xercesc::DOMElement* element,
                        IVxlDocument** out);
int createVxlChangeService(CContext* context, int allowOutput, xercesc::DOMElement* element,
                           IVxlDocument** out);

int createVxlGetExtract(CContext* context, int allowOutput, xercesc::DOMElement* element,
                        IVxlDocument** out);
int createVxlGetGeocode(CContext* context, int allowOutput, xercesc::DOMElement* element,
                        IVxlDocument** out);
int createVxlGetLayout(CContext* context, int allowOutput, xercesc::DOMElement* element,
                       IVxlDocument** out);

// Reads every element child of a WORKSPACES element, whatever its name, into
// a workspace appended to `list`; answers 1 or the first failing status
// (the workspaces read before stay in the list).
int vxlReadRequestWorkspaces(xercesc::DOMElement* workspaces, CContext* context,
                             COruObjectList* list);

// Reads every LAYER child (any case) of `element` in document order into a
// layer appended to `list`; answers 1 or the first failing status (the
// layers read before stay in the list).
int vxlReadRequestLayers(xercesc::DOMElement* element, CContext* context, COruObjectList* list);
