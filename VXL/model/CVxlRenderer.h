#pragma once

#include <cstdint>
#include <functional>

#include "COruUString.h"
#include "CVxlObject.h"

class CFormatter;
class IVxlRenderer;
class IVxlScaleDependentRenderer;

// A layer's renderer. Reading it turns the bounds of every scale-dependent
// renderer inside it into extents per pixel in the layer's map units, so that
// drawing compares them with the map scale in one form.
class CVxlRenderer : public CVxlObject {
  public:
    // `mapUnits` 0 counts as 1 (decimal degrees).
    explicit CVxlRenderer(int mapUnits);
    ~CVxlRenderer() override;

    // Holds the renderer `element` answers and prepares its scale-dependent
    // renderers; false when the element is no renderer.
    bool read(IVxlObject* element) override;
    void toString(COruUString& out) override;

    // True when `element` is a renderer.
    bool isRenderer(IVxlObject* element);
    // The renderer element with a reference added, or null.
    IVxlRenderer* getRendererNode();
    // The renderer's toString2; false and nothing written without one.
    bool toString2(COruUString& out, double dpi, bool flag, CFormatter* formatter);
    // Chooses relative (true) or extent-per-pixel output for every
    // scale-dependent renderer in the tree below `renderer`.
    void switchScaleMode(IVxlRenderer* renderer, bool relative);
    // Turns the bounds of every scale-dependent renderer below `renderer`
    // that has both bounds into extents per pixel.
    void findAndSetupSDRenderer(IVxlRenderer* renderer);

    // The bounds of the last scale-dependent renderer prepared, as read.
    const COruUString& getLowerText() const { return m_lower; }
    const COruUString& getUpperText() const { return m_upper; }

  private:
    // Calls `visit` for every scale-dependent renderer of the tree below
    // `renderer` (itself included), depth first.
    void forEachScaleDependent(IVxlRenderer* renderer,
                               const std::function<void(IVxlScaleDependentRenderer*)>& visit);
    // Turns the bounds of `sd` into extents per pixel when both are set.
    void setup(IVxlScaleDependentRenderer* sd);

    IVxlRenderer* m_renderer = nullptr;
    int32_t m_mapUnits;
    COruUString m_lower;
    COruUString m_upper;
};
