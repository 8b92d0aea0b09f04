/*
 * Draws a map in a pass that runs from beginDraw through drawFeature for each feature to endDraw.
 * Symbols are drawn at once, while labelled data waits in m_labelled, with a reference held, until
 * endDraw passes it to the label engine. The map window is stored here and applied again whenever
 * the window, graphic or engine is set, so these may be set in any order.
 */
#include "CRendererImpl.h"

#include <typeinfo>

#include "CRendererDataImpl.h"
#include "GIGraphic.h"
#include "GImage.h"
#include "GRect.h"
#include "ILabelEngine.h"
#include "IOruFeature.h"
#include "IOruFeatureSymbol.h"
#include "IOruMapLabel.h"
#include "IOruRendererData.h"
#include "OruRendererLib.h"

CRendererImpl::~CRendererImpl() {
    dropLabelled();
    oruRelease(m_graphic);
    if (m_engine)
        m_engine->release();
}

void CRendererImpl::dropLabelled() {
    for (IOruRendererData* d : m_labelled)
        d->release();
    m_labelled.clear();
}

void CRendererImpl::applyExtent() {
    if (!m_hasExtent)
        return;
    if (m_graphic)
        m_graphic->setExtent(m_x, m_y, m_width, m_height); // origin, width, height
    // The engine takes the window over at the map's next setThemes.
    if (m_engine)
        m_engine->Init(m_x, m_y, m_x + m_width, m_y + m_height);
}

void CRendererImpl::setExtent(double x, double y, double width, double height) {
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    // A NaN size fails these tests too. Without a usable window applyExtent does nothing, so
    // graphic and engine keep the one they had.
    m_hasExtent = width > 0 && height > 0;
    applyExtent();
}

void CRendererImpl::setLabelEngine(ILabelEngine* engine) {
    // The new engine gains its reference before the old one loses its own, since both may be the
    // same object with no other holder.
    if (engine)
        engine->addRef();
    if (m_engine)
        m_engine->release();
    m_engine = engine;
    applyExtent();
}

void CRendererImpl::setGraphic(GIGraphic* graphic) {
    oruReplace(m_graphic, graphic);
    applyExtent();
}

GIGraphic* CRendererImpl::getGraphic() {
    return oruWithRef(m_graphic);
}

int CRendererImpl::drawImage(GImage* image, double x, double y, double width, double height,
                             int mode, bool transparent) {
    if (!m_graphic || !image || !(width > 0) || !(height > 0))
        return 0;
    const EMappingMode saved = m_graphic->getMappingMode();
    m_graphic->setMappingMode(MM_MAP);
    // Upper-left corner first: the image's top row at the top of the rectangle.
    GRect rect(x, y + height, x + width, y);
    (void)mode;
    m_graphic->drawImage(rect, image, IA_STRETCH, false, false, !transparent);
    m_graphic->setMappingMode(saved);
    return 1;
}

int CRendererImpl::drawFeature(IOruRendererData* data) {
    if (!data || !m_graphic)
        return 0;
    TOruRef<IOruFeature> feature(data->getFeature());
    if (!feature)
        return 0;
    int drawn = 0;
    // The renderer library's own drawing data carries the symbols (a final
    // class: its type answers without a cast's search).
    CRendererDataImpl* own = typeid(*data) == typeid(CRendererDataImpl)
                                 ? static_cast<CRendererDataImpl*>(data)
                                 : nullptr;
    // Data of another type has no symbols to offer here, but its label is still kept below.
    if (own) {
        m_graphic->setMappingMode(MM_MAP);
        for (int i = 0; i < own->getSymbolCount(); ++i) {
            TOruRef<IOruObject> symbol(own->getSymbol(i));
            TOruRef<IOruFeatureSymbol> drawer =
                oruQuery<IOruFeatureSymbol>(symbol.get(), ORU_IID_FEATURESYMBOL);
            if (drawer && drawer->drawFeature(feature.get(), m_featureType))
                drawn = 1;
            // Symbols change the graphic's mapping; the next draws in map units.
            m_graphic->setMappingMode(MM_MAP);
        }
    }
    TOruRef<IOruMapLabel> label(data->getLabel());
    if (label && m_engine) {
        try {
            // The reference is added after push_back, so a throw there leaves no reference without
            // an entry to release it.
            m_labelled.push_back(data);
            data->addRef();
            drawn = 1;
        } catch (...) {
            // Memory ran out: the feature is not labelled.
        }
    }
    return drawn;
}

int CRendererImpl::beginDraw() {
    // Entries left by a pass that never reached endDraw must not be labelled on this map.
    dropLabelled();
    if (!m_graphic)
        return 0;
    // The buffer may have been sized since the window was set.
    applyExtent();
    m_graphic->setMappingMode(MM_MAP);
    return 1;
}

int CRendererImpl::endDraw() {
    if (!m_graphic) {
        dropLabelled();
        return 0;
    }
    if (m_engine && m_hasExtent) {
        m_engine->Init(m_x, m_y, m_x + m_width, m_y + m_height);
        for (IOruRendererData* d : m_labelled)
            m_engine->addData(d);
        // The list gives up its references before Process, which works from what the engine kept
        // of addData.
        dropLabelled();
        m_engine->Process();
    }
    // Without an engine or a window the kept features go unlabelled, and the list still has to be
    // emptied.
    dropLabelled();
    m_graphic->setMappingMode(MM_MAP);
    return 1;
}

IOruRenderer* CreateRenderer() {
    return new CRendererImpl();
}

IOruRendererData* CreateRendererData(IOruFeature* feature, COruObjectList* symbols,
                                     IOruMapLabel* label) {
    return new CRendererDataImpl(feature, symbols, label);
}
