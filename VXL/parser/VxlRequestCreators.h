#pragma once

// Creators of the request documents built from the map elements: each makes
// its document, hands it to the caller in `*out` (the caller's reference)
// before reading, and answers the status of the read.

#include <xercesc/dom/DOMElement.hpp>

class CContext;
class COruObjectList;
class IVxlDocument;

int createVxlGetImage(CContext* context, int allowOutput, xercesc::DOMElement* element,
                      IVxlDocument** out);
int createVxlGetFeatures(CContext* context, int allowOutput, xercesc::DOMElement* element,
                         IVxlDocument** out);

// Reads every element child of a WORKSPACES element, whatever its name, into
// a workspace appended to `list`; answers 1 or the first failing status
// (the workspaces read before stay in the list).
int vxlReadRequestWorkspaces(xercesc::DOMElement* workspaces, CContext* context,
                             COruObjectList* list);
