#include "CVxlRenderer.h"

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
    if (!element)
        return false;
    IVxlRenderer* r = static_cast<IVxlRenderer*>(element->queryInterface(VXL_IID_RENDERER));
    if (!r)
        return false;
    oruRelease(m_renderer);
    m_renderer = r;
    findAndSetupSDRenderer(m_renderer);
    return true;
}

bool CVxlRenderer::isRenderer(IVxlObject* element) {
    if (!element)
        return false;
    IOruObject* r = element->queryInterface(VXL_IID_RENDERER);
    if (!r)
        return false;
    r->release();
    return true;
}

IVxlRenderer* CVxlRenderer::getRendererNode() {
    if (m_renderer)
        m_renderer->addRef();
    return m_renderer;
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
    setup(renderer, 0);
}

void CVxlRenderer::switchScaleMode(IVxlRenderer* renderer, bool relative) {
    switchMode(renderer, relative, 0);
}

void CVxlRenderer::setup(IVxlRenderer* renderer, int depth) {
    if (!renderer || depth > kMaxDepth)
        return;
    int type = renderer->getRendererType();
    if (type == VXL_IID_SCALEDEPENDENTRENDERER) {
        auto* sd = static_cast<IVxlScaleDependentRenderer*>(
            renderer->queryInterface(VXL_IID_SCALEDEPENDENTRENDERER));
        if (!sd)
            return;
        CVxlAttrImpl* lower = sd->getLower();
        CVxlAttrImpl* upper = sd->getUpper();
        if (lower && upper && lower->isSet() && upper->isSet()) {
            m_lower = lower->toString(nullptr);
            m_upper = upper->toString(nullptr);
            ScaleHandler* handler = new ScaleHandler();
            if (handler) {
                double lo = 0.0;
                double hi = 0.0;
                COruUString lowerText(m_lower);
                COruUString upperText(m_upper);
                handler->setScales(lowerText, upperText, kImageWidth, m_mapUnits, kDpi);
                handler->getAsEPP(lo, hi);
                handler->release();
                lower->set(lo);
                upper->set(hi);
            }
        }
        IVxlRenderer* inner = sd->getRenderer();
        setup(inner, depth + 1);
        oruRelease(inner);
        sd->release();
    } else if (type == VXL_IID_GROUPRENDERER) {
        auto* group =
            static_cast<IVxlGroupRenderer*>(renderer->queryInterface(VXL_IID_GROUPRENDERER));
        if (!group)
            return;
        COruObjectList* list = group->getRenderers();
        if (list) {
            for (int i = 0; i < list->getCount(); ++i) {
                IOruObject* o = list->getAt(i);
                if (!o)
                    continue;
                IOruObject* child = o->queryInterface(VXL_IID_RENDERER);
                o->release();
                if (!child)
                    continue;
                setup(static_cast<IVxlRenderer*>(child), depth + 1);
                child->release();
            }
            list->release();
        }
        group->release();
    }
}

void CVxlRenderer::switchMode(IVxlRenderer* renderer, bool relative, int depth) {
    if (!renderer || depth > kMaxDepth)
        return;
    int type = renderer->getRendererType();
    if (type == VXL_IID_SCALEDEPENDENTRENDERER) {
        auto* sd = static_cast<IVxlScaleDependentRenderer*>(
            renderer->queryInterface(VXL_IID_SCALEDEPENDENTRENDERER));
        if (!sd)
            return;
        sd->useRFinOutput(relative);
        IVxlRenderer* inner = sd->getRenderer();
        switchMode(inner, relative, depth + 1);
        oruRelease(inner);
        sd->release();
    } else if (type == VXL_IID_GROUPRENDERER) {
        auto* group =
            static_cast<IVxlGroupRenderer*>(renderer->queryInterface(VXL_IID_GROUPRENDERER));
        if (!group)
            return;
        COruObjectList* list = group->getRenderers();
        if (list) {
            for (int i = 0; i < list->getCount(); ++i) {
                IOruObject* o = list->getAt(i);
                if (!o)
                    continue;
                IOruObject* child = o->queryInterface(VXL_IID_RENDERER);
                o->release();
                if (!child)
                    continue;
                switchMode(static_cast<IVxlRenderer*>(child), relative, depth + 1);
                child->release();
            }
            list->release();
        }
        group->release();
    }
}
