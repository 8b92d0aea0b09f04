#pragma once

#include "VxlForward.h"

#include "IVxlGroupRenderer.h"
#include "TVxlRenderer.h"

// GROUPRENDERER: every renderer below it applied to the same layer.
class CVxlGroupRenderer : public TVxlRenderer<IVxlGroupRenderer, VXL_IID_GROUPRENDERER> {
  public:
    CVxlGroupRenderer(COruUString& prefix, CContext* parent);
    ~CVxlGroupRenderer() override;

    // Elements that name no renderer are skipped; at least one must remain.
    int read(xercesc::DOMElement* element);
    void removePrefix() override;
    // The children written with toString (no resolution, paths included).
    void toString(COruUString& out, CFormatter* formatter) override;
    void toString2(COruUString& out, double dpi, int flag, CFormatter* formatter) override;
    COruObjectList* getRenderers() override;

  private:
    COruObjectList* m_pRenderers;
};
