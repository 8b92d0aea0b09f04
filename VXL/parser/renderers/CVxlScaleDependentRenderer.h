#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlScaleDependentRenderer.h"
#include "TVxlRenderer.h"

class ScaleHandler;

// SCALEDEPENDENTRENDERER: the renderer below it applied only while the map
// scale lies between `lower` and `upper`. The bounds are read by a scale
// handler with the context's map units and resolution and are written back
// as pixel sizes (or, once switched, as relative scales).
class CVxlScaleDependentRenderer
    : public TVxlRenderer<IVxlScaleDependentRenderer, VXL_IID_SCALEDEPENDENTRENDERER> {
  public:
    // The attributes in reading order.
    enum Attr { A_LOWER, A_UPPER, A_LOWER_EPP, A_UPPER_EPP, A_COUNT };

    CVxlScaleDependentRenderer(COruUString& prefix, CContext* parent);
    ~CVxlScaleDependentRenderer() override;

    int read(xercesc::DOMElement* element);
    void removePrefix() override;
    // The bounds as computed at reading; the child with toString.
    void toString(COruUString& out, CFormatter* formatter) override;
    // The bounds for `dpi`; the child with toString2.
    void toString2(COruUString& out, double dpi, int flag, CFormatter* formatter) override;

    IVxlRenderer* getRenderer() override;
    CVxlAttrImpl* getLower() override { return &m_attrs[A_LOWER]; }
    CVxlAttrImpl* getUpper() override { return &m_attrs[A_UPPER]; }
    void useRFinOutput(bool on) override { m_relativeOut = on; }

  private:
    // ` name="value"`, the value printed by `formatter` (the context's when
    // null), after "1:" when `relative`.
    void writeBound(COruUString& out, const char16_t* name, double value, bool relative,
                    CFormatter* formatter);

    CVxlAttrImpl m_attrs[A_COUNT];
    ScaleHandler* m_pHandler = nullptr;
    IVxlRenderer* m_pRenderer = nullptr;
    bool m_relativeOut = false;
};
