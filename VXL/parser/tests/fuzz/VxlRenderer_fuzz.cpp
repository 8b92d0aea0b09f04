#include "CContext.h"
#include "CFormatter.h"
#include "COruUString.h"
#include "IVxlRenderer.h"
#include "VxlFuzzDom.h"
#include "VxlRendererFactory.h"
#include "VxlStatus.h"

// Any bytes as a renderer element: read through the factory with a prefix,
// written plain, for a resolution without server paths, unprefixed and
// written again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VxlFuzzDom dom(data, size);
    xercesc::DOMElement* root = dom.root();
    if (!root)
        return 0;

    TOruRef<CFormatter> f(vxlFuzzFormatter());
    CContext context(f.get());
    COruUString prefix(u"T");
    IVxlRenderer* renderer = nullptr;
    int status = createRenderer(root, renderer, prefix, &context);
    TOruRef<IVxlRenderer> held(renderer);
    if (status == VXL_SUCCESS) {
        if (!renderer)
            __builtin_trap();
        COruUString out;
        renderer->toString(out, nullptr);
        renderer->toString2(out, 192.0, 0, f.get());
        renderer->removePrefix();
        renderer->toString(out, f.get());
    } else if (renderer) {
        __builtin_trap();
    }
    return 0;
}
