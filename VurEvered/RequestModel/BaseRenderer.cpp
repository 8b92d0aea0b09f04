/*
 * Feeds the rows of a cursor to the display's renderer object and counts the features drawn. A
 * concrete renderer calls drawLoop with a chooser that picks symbols and label for a feature; the
 * loop owns what the chooser returns and wraps it in drawing data that is reused where possible.
 * The class holds a reference to its display from construction to destruction.
 */
#include "BaseRenderer.h"

#include <unicode/fmtable.h>

#include "COruObjectList.h"
#include "COruUString.h"
#include "CRendererDataImpl.h"
#include "Display.h"
#include "IOruCursor.h"
#include "IOruFeature.h"
#include "IOruMapLabel.h"
#include "IOruRenderer.h"
#include "IOruRendererData.h"
#include "OruDataIds.h"
#include "Properties.h"
#include "kellutil.h"

const int kRendererNullRowLimit = 64;

void IOruSymbolRenderer::getColumns(Properties*, COruUString& out) {
    out.remove();
}

BaseRenderer::BaseRenderer(Display& display) : m_display(oruWithRef(&display)) {}

BaseRenderer::~BaseRenderer() {
    oruRelease(m_display);
}

// The parsers are not in this list, so a copy starts with default-constructed ones; the display is
// shared and gets one more reference.
BaseRenderer::BaseRenderer(const BaseRenderer& other)
    : TOruRefCounted(other), COruAllocated(other), m_lastCount(other.m_lastCount),
      m_featureType(other.m_featureType), m_display(oruWithRef(other.m_display)),
      m_cSeparator(other.m_cSeparator), m_tSeparator(other.m_tSeparator) {}

BaseRenderer& BaseRenderer::operator=(const BaseRenderer& other) {
    if (this != &other) {
        m_lastCount = other.m_lastCount;
        oruReplace(m_display, other.m_display);
    }
    return *this;
}

IOruObject* BaseRenderer::queryInterface(long id) {
    if (id == ORU_IID_OBJECT || id == 1003 || id == ORU_IID_RENDERER_BASE || answers(id)) {
        addRef();
        return this;
    }
    return nullptr;
}

void BaseRenderer::drawLoop(Properties* properties, IOruCursor* cursor, int limit,
                            const Chooser& choose, const char* countKey) {
    TOruRef<IOruRenderer> renderer(m_display ? m_display->getRenderer() : nullptr);
    // Leaving here keeps the last feature count as it was and prints no count.
    if (!renderer)
        return;
    renderer->setFeatureType(m_featureType);
    int count = 0;
    COruUString codePage;
    if (cursor)
        cursor->getCodePage(codePage);
    int nullRows = 0;
    TOruRef<CRendererDataImpl> spare;
    while (cursor && cursor->hasMore() && !(properties && properties->getInterruptFlag())) {
        // The limit is on features drawn, not rows read, and 0 or less means no limit. The test
        // comes after hasMore, so a cursor that ends exactly at the limit gives no message.
        if (limit > 0 && count >= limit) {
            printMsg(1, "kellms", "msgMS_E_IMAGEFEATURELIMIT_HIT");
            break;
        }
        TOruRef<IOruRow> row(cursor->next());
        if (!row) {
            // A cursor that keeps promising rows and gives none would hold
            // the request forever.
            if (++nullRows >= kRendererNullRowLimit)
                break;
            continue;
        }
        // Only null rows in succession add up: 63 of them, one real row and 63 more do not end the
        // loop.
        nullRows = 0;
        TOruRef<IOruFeature> feature = oruQuery<IOruFeature>(row.get(), ORU_IID_ROW);
        if (!feature)
            continue;
        COruObjectList* symbols = nullptr;
        IOruMapLabel* label = nullptr;
        const bool handOver = choose(feature.get(), symbols, label);
        // The references are taken over before handOver is tested, so that symbols and label are
        // released even when the chooser declines the feature.
        TOruRef<COruObjectList> heldSymbols(symbols);
        TOruRef<IOruMapLabel> heldLabel(label);
        if (!handOver)
            continue;
        TOruRef<CRendererDataImpl> data;
        if (spare) {
            data = std::move(spare);
            data->hold(feature.get(), symbols, label);
        } else {
            data.reset(new CRendererDataImpl(feature.get(), symbols, label));
            if (!data)
                continue;
            // The code page is set on new data only, as it is the same for the whole cursor and
            // reused data already has it.
            data->setCodePage(codePage);
        }
        if (renderer->drawFeature(data.get()))
            ++count;
        // Drawing data the renderer did not keep (it keeps a labelled
        // feature's to the end of the map) carries the next feature; it lets
        // this one go now, so that the cursor may give its objects again.
        if (data->getRefCount() == 1) {
            data->dropFeature();
            spare = std::move(data);
        }
    }
    // Reached after an interrupt, the limit or too many null rows as well, so features already
    // handed over are still flushed and counted.
    renderer->flushFeatures();
    m_lastCount = count;
    char text[32];
    std::snprintf(text, sizeof text, "%d", count);
    Formattable arg{COruUString(text)};
    printMsg(32, "kellms", countKey, &arg);
}
