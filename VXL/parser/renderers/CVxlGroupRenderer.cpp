/*
 * Turns the child elements of a group into renderer objects and writes them back between
 * GROUPRENDERER tags. read hands each child element to the renderer factory and collects the
 * results in one list, which removePrefix and both writers then walk. That list is created with
 * the object and released in the destructor, so it exists even when read was not called.
 */
#include "CVxlGroupRenderer.h"

#include "COruObjectList.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlRendererFactory.h"
#include "VxlStatus.h"

CVxlGroupRenderer::CVxlGroupRenderer(COruUString& prefix, CContext* parent)
    : TVxlRenderer(prefix, parent), m_pRenderers(new COruObjectList()) {}

CVxlGroupRenderer::~CVxlGroupRenderer() {
    oruRelease(m_pRenderers);
}

int CVxlGroupRenderer::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        IVxlRenderer* made = nullptr;
        int status = createRenderer(child, made, m_prefix, context());
        // The holder is set up before the status is tested, so whatever the factory left in `made`
        // is covered on the skip and error paths too.
        TOruRef<IVxlRenderer> renderer(made);
        if (status == VXL_RENDERER_UNKNOWN)
            continue;
        if (status != VXL_SUCCESS)
            return status;
        m_pRenderers->add(renderer.get());
    }
    // Success is judged by what was kept: two unknown elements leave the list empty and fail,
    // while one unknown and one known element succeed.
    return m_pRenderers->getCount() == 0 ? VXL_GROUPRENDERER_RENDERERNOTFOUND : VXL_SUCCESS;
}

void CVxlGroupRenderer::removePrefix() {
    vxlForEach<IVxlRenderer>(m_pRenderers, [&](IVxlRenderer* o) { o->removePrefix(); });
}

void CVxlGroupRenderer::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GROUPRENDERER>\r\n");
    vxlForEach<IVxlRenderer>(m_pRenderers, [&](IVxlRenderer* o) { o->toString(out, formatter); });
    out.append(u"</GROUPRENDERER>\r\n");
}

void CVxlGroupRenderer::toString2(COruUString& out, double dpi, int flag, CFormatter* formatter) {
    out.append(u"<GROUPRENDERER>\r\n");
    vxlForEach<IVxlRenderer>(m_pRenderers,
                             [&](IVxlRenderer* o) { o->toString2(out, dpi, flag, formatter); });
    out.append(u"</GROUPRENDERER>\r\n");
}

COruObjectList* CVxlGroupRenderer::getRenderers() {
    return oruWithRef(m_pRenderers);
}
