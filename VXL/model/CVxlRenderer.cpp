/*
 * Keeps a reference to a renderer element and rewrites the scale bounds found inside it. read
 * stores the element, then walks its tree and converts the bounds in place, so later output
 * through toString or toString2 comes from the changed element. One walker, forEachScaleDependent,
 * serves both the conversion and the switch of output mode, each passing in its own action. The
 * map units fixed at construction enter every conversion.
 */
#include "CVxlRenderer.h"

#include <algorithm>
#include <vector>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "IVxlGroupRenderer.h"
#include "IVxlRenderer.h"
#include "IVxlScaleDependentRenderer.h"
#include "ScaleHandler.h"
#include "VxlIds.h"

namespace {

// Every bound conversion assumes an image this wide at this resolution.
const int kImageWidth = 400;
const double kDpi = 96.0;

} // namespace

CVxlRenderer::CVxlRenderer(int mapUnits) : m_mapUnits(mapUnits == 0 ? 1 : mapUnits) {}

CVxlRenderer::~CVxlRenderer() {
    oruRelease(m_renderer);
}

bool CVxlRenderer::read(IVxlObject* element) {
    auto r = oruQuery<IVxlRenderer>(element, VXL_IID_RENDERER);
    if (!r)
        return false;
    // The member takes its own reference, since r gives up its one on return. The walk then
    // changes the attributes of the element itself, not of a copy.
    oruReplace(m_renderer, r.get());
    findAndSetupSDRenderer(m_renderer);
    return true;
}

bool CVxlRenderer::isRenderer(IVxlObject* element) {
    return oruAnswers(element, VXL_IID_RENDERER);
}

IVxlRenderer* CVxlRenderer::getRendererNode() {
    return oruWithRef(m_renderer);
}

void CVxlRenderer::toString(COruUString& out) {
    if (m_renderer)
        m_renderer->toString(out, nullptr);
}

bool CVxlRenderer::toString2(COruUString& out, double dpi, bool flag, CFormatter* formatter) {
    if (!m_renderer)
        return false;
    m_renderer->toString2(out, dpi, flag ? 1 : 0, formatter);
    return true;
}

void CVxlRenderer::findAndSetupSDRenderer(IVxlRenderer* renderer) {
    forEachScaleDependent(renderer, [this](IVxlScaleDependentRenderer* sd) { setup(sd); });
}

void CVxlRenderer::switchScaleMode(IVxlRenderer* renderer, bool relative) {
    forEachScaleDependent(
        renderer, [relative](IVxlScaleDependentRenderer* sd) { sd->useRFinOutput(relative); });
}

void CVxlRenderer::forEachScaleDependent(
    IVxlRenderer* renderer, const std::function<void(IVxlScaleDependentRenderer*)>& visit) {
    // Depth first, each renderer before the ones inside it and a group's
    // renderers in list order, without recursion: a tree as deep as the
    // parser accepts is walked to its end.
    std::vector<TOruRef<IVxlRenderer>> pending;
    // A reference is added because the list releases what it holds, while the caller keeps its
    // own. A null renderer is skipped by the test in the loop.
    pending.emplace_back(oruWithRef(renderer));
    while (!pending.empty()) {
        // The entry is moved out before the pop, as the pushes further down may reallocate the
        // list and would leave a reference into it dangling.
        TOruRef<IVxlRenderer> current = std::move(pending.back());
        pending.pop_back();
        if (!current)
            continue;
        const int type = current->getRendererType();
        if (type == VXL_IID_SCALEDEPENDENTRENDERER) {
            auto sd =
                oruQuery<IVxlScaleDependentRenderer>(current.get(), VXL_IID_SCALEDEPENDENTRENDERER);
            if (!sd)
                continue;
            visit(sd.get());
            // The inner renderer may itself be a group or scale-dependent, so it goes back on the
            // list and its type is examined in a later round.
            pending.emplace_back(sd->getRenderer());
        } else if (type == VXL_IID_GROUPRENDERER) {
            auto group = oruQuery<IVxlGroupRenderer>(current.get(), VXL_IID_GROUPRENDERER);
            TOruRef<COruObjectList> list(group ? group->getRenderers() : nullptr);
            if (!list)
                continue;
            const size_t first = pending.size();
            for (COruPosition* pos = list->getHeadPosition(); pos;) {
                TOruRef<IOruObject> o(list->getNext(pos));
                pending.push_back(oruQuery<IVxlRenderer>(o.get(), VXL_IID_RENDERER));
            }
            // The list is worked from its end, so the new entries are turned round: A, B, C become
            // C, B, A and A is taken first. Entries before "first" belong to outer groups and must
            // keep their places.
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
        }
    }
}

// A renderer with only one bound is left unchanged, and so are the remembered texts.
void CVxlRenderer::setup(IVxlScaleDependentRenderer* sd) {
    CVxlAttrImpl* lower = sd->getLower();
    CVxlAttrImpl* upper = sd->getUpper();
    if (!lower || !upper || !lower->isSet() || !upper->isSet())
        return;
    // The texts must be saved before the set calls below overwrite the attributes. With several
    // scale-dependent renderers, the last one visited with both bounds determines m_lower and
    // m_upper.
    m_lower = lower->toString(nullptr);
    m_upper = upper->toString(nullptr);
    TOruRef<ScaleHandler> handler(new ScaleHandler());
    if (!handler)
        return;
    double lo = 0.0;
    double hi = 0.0;
    COruUString lowerText(m_lower);
    COruUString upperText(m_upper);
    // The handler needs both bounds together with image width, units and resolution before
    // getAsEPP can deliver the two extents.
    handler->setScales(lowerText, upperText, kImageWidth, m_mapUnits, kDpi);
    handler->getAsEPP(lo, hi);
    lower->set(lo);
    upper->set(hi);
}
