#include "CVxlGroupRenderer.h"

#include "COruObjectList.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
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
        IVxlRenderer* renderer = nullptr;
        int status = createRenderer(child, renderer, m_prefix, context());
        if (status == VXL_RENDERER_UNKNOWN)
            continue;
        if (status != VXL_SUCCESS)
            return status;
        m_pRenderers->add(renderer);
        renderer->release();
    }
    return m_pRenderers->getCount() == 0 ? VXL_GROUPRENDERER_RENDERERNOTFOUND : VXL_SUCCESS;
}

void CVxlGroupRenderer::removePrefix() {
    for (COruPosition* pos = m_pRenderers->getHeadPosition(); pos;) {
        IOruObject* o = m_pRenderers->getNext(pos);
        static_cast<IVxlRenderer*>(o)->removePrefix();
        o->release();
    }
}

void CVxlGroupRenderer::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GROUPRENDERER>\r\n");
    for (COruPosition* pos = m_pRenderers->getHeadPosition(); pos;) {
        IOruObject* o = m_pRenderers->getNext(pos);
        static_cast<IVxlRenderer*>(o)->toString(out, formatter);
        o->release();
    }
    out.append(u"</GROUPRENDERER>\r\n");
}

void CVxlGroupRenderer::toString2(COruUString& out, double dpi, int flag, CFormatter* formatter) {
    out.append(u"<GROUPRENDERER>\r\n");
    for (COruPosition* pos = m_pRenderers->getHeadPosition(); pos;) {
        IOruObject* o = m_pRenderers->getNext(pos);
        static_cast<IVxlRenderer*>(o)->toString2(out, dpi, flag, formatter);
        o->release();
    }
    out.append(u"</GROUPRENDERER>\r\n");
}

COruObjectList* CVxlGroupRenderer::getRenderers() {
    m_pRenderers->addRef();
    return m_pRenderers;
}
