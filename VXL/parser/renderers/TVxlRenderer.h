#pragma once

#include "COruUString.h"
#include "TVxlObject.h"

class CFormatter;

// The part every renderer class shares: the element contract with the ids of
// IVxlRenderer (and of IVxlLabelRenderer for the label renderers) and the
// renderer's own interface, the renderer type, the field-name prefix and a
// toString that writes toString2 for no particular resolution, with paths.
//
//   class CVxlSimpleRenderer : public TVxlRenderer<IVxlSimpleRenderer, VXL_IID_SIMPLERENDERER>
template <class Interface, long OwnId, long Middle = VXL_IID_RENDERER>
class TVxlRenderer : public TVxlObject<Interface, VXL_IID_RENDERER, Middle, OwnId> {
  public:
    TVxlRenderer(COruUString& prefix, CContext* parent)
        : TVxlObject<Interface, VXL_IID_RENDERER, Middle, OwnId>(parent), m_prefix(prefix) {}
    explicit TVxlRenderer(CContext* parent)
        : TVxlObject<Interface, VXL_IID_RENDERER, Middle, OwnId>(parent) {}

    int getRendererType() override { return static_cast<int>(OwnId); }
    void toString(COruUString& out, CFormatter* formatter) override {
        this->toString2(out, 0.0, 1, formatter);
    }

  protected:
    // Table name put in front of the field names read (empty: none).
    COruUString m_prefix;
};
