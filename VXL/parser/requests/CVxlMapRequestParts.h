#pragma once

#include "VxlForward.h"

class CContext;
class CFormatter;
class COruObjectList;
class COruUString;
class CVxlPropertiesImpl;
class IVxlProperties;

// What GET_IMAGE and GET_EXTRACT hold alike: the PROPERTIES (request form),
// the WORKSPACES and the LAYER elements, read and written in that order.
class CVxlMapRequestParts {
  public:
    CVxlMapRequestParts();
    ~CVxlMapRequestParts();
    CVxlMapRequestParts(const CVxlMapRequestParts&) = delete;
    CVxlMapRequestParts& operator=(const CVxlMapRequestParts&) = delete;

    // Reads the parts below `element` with `context`. Without a PROPERTIES
    // child answers `missingProperties`, or reads on when that is 1 (the
    // properties are optional). `allowOutput` goes to the OUTPUT of the
    // properties. Answers 1 or the first failing status.
    int read(xercesc::DOMElement* element, CContext* context, int allowOutput,
             int missingProperties);
    // Appends the properties, the WORKSPACES element (when there are any)
    // and the layers.
    void toString(COruUString& out, CFormatter* formatter);

    // With a reference added for the caller (the properties may be null).
    IVxlProperties* getProperties();
    COruObjectList* getLayers();
    COruObjectList* getWorkspaces();

  private:
    CVxlPropertiesImpl* m_pProperties = nullptr;
    COruObjectList* m_pWorkspaces;
    COruObjectList* m_pLayers;
};
