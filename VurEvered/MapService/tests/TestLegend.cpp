// A legend library for the tests: its legend renderer reads a LEGEND
// element and has nothing to draw.

#include "ILegendRenderer.h"
#include "OruObjectImpl.h"

namespace {

class TestLegendRenderer : public TOruObject<ILegendRenderer>, public COruAllocated {
  public:
    int parse(IDisplay*, IVxlLegend*) override { return 1; }
    int draw(IProperties*, IOruObject*) override { return 1; }
    void setSettings(ILegendRenderer*) override {}
    int hasLegend() override { return 0; }
};

} // namespace

extern "C" __attribute__((visibility("default"))) ILegendRenderer*
createLegendRenderer(IInterfaceFactory*) {
    return new TestLegendRenderer();
}
