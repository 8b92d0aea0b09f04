/*
 * Draws the labels of a layer by sending each feature, with one shared label object, to the
 * display's renderer. parse reads the label field, the label settings and the symbol;
 * initLabelThemes then makes a theme from those settings, so it has to come after parse. Draw
 * walks the cursor, and flushes the renderer once at the end.
 */
#include "SimpleLabelRenderer.h"

#include <unicode/fmtable.h>

#include "COruObjectList.h"
#include "COruUStringArray.h"
#include "CVxlAttrImpl.h"
#include "Display.h"
#include "IOruCursor.h"
#include "IOruFeature.h"
#include "IOruMapLabel.h"
#include "IOruRenderer.h"
#include "IOruRendererData.h"
#include "IVxlLabelRenderer.h"
#include "IVxlSimpleLabelRenderer.h"
#include "IVxlSymbol.h"
#include "OruDataIds.h"
#include "OruRendererLib.h"
#include "Properties.h"
#include "RendererLegend.h"
#include "VxlIds.h"
#include "kellutil.h"

SimpleLabelRenderer::~SimpleLabelRenderer() {
    oruRelease(m_symbol);
}

SimpleLabelRenderer::SimpleLabelRenderer(const SimpleLabelRenderer& other)
    : BaseRenderer(other), m_symbol(oruWithRef(other.m_symbol)), m_field(other.m_field),
      m_columns(other.m_columns) {}

IOruObject* SimpleLabelRenderer::clone() const {
    return new SimpleLabelRenderer(*this);
}

// The result carries a reference that the caller must release; it is null without a symbol or when
// the symbol does not offer the label interface.
IOruMapLabel* SimpleLabelRenderer::label() const {
    return m_symbol ? static_cast<IOruMapLabel*>(m_symbol->queryInterface(ORU_IID_MAPLABEL))
                    : nullptr;
}

int SimpleLabelRenderer::parse(IVxlRenderer* request, int type) {
    m_featureType = type;
    TOruRef<IVxlSimpleLabelRenderer> e =
        oruQuery<IVxlSimpleLabelRenderer>(request, VXL_IID_SIMPLELABELRENDERER);
    if (!e)
        return 0;
    if (e->getField()->isSet()) {
        m_field = e->getField()->getString();
        COruUStringArray pieces;
        m_field.parse(UChar(u','), pieces);
        // m_field keeps the text with its commas, while m_columns gets each name followed by a
        // space. Empty pieces are skipped: "A,,B" becomes "A B ".
        m_columns.remove();
        for (int i = 0; i < pieces.getCount(); ++i) {
            if (pieces[i].isEmpty())
                continue;
            m_columns.append(pieces[i]);
            m_columns.append(u' ');
        }
    }
    TOruRef<IVxlLabelRenderer> labels = oruQuery<IVxlLabelRenderer>(request, VXL_IID_LABELRENDERER);
    m_layerLabels.parse(labels.get(), type);
    m_shieldLabels.parse(labels.get(), 0);
    TOruRef<IVxlSymbol> symbol(e->getSymbol());
    if (symbol) {
        IOruMapperSymbol* made = m_symbolParser.parse(*m_display, symbol.get(), this, type);
        // On failure the earlier symbol stays in place and 0 makes RendererParser drop the whole
        // renderer.
        if (!made) {
            printMsg(1, "kellms", "msgMS_W_SLRENDERERPARSEERROR");
            return 0;
        }
        oruRelease(m_symbol);
        m_symbol = made;
    }
    return 1;
}

void SimpleLabelRenderer::initLabelThemes(Properties*) {
    TOruRef<IOruMapLabel> l(label());
    if (!l)
        return;
    // Shield labels and other labels have separate settings, both read in parse; the label's own
    // kind selects which of them makes the theme.
    const int theme = l->isShieldLabel() ? m_shieldLabels.createLabelTheme(*m_display)
                                         : m_layerLabels.createLabelTheme(*m_display);
    l->setTheme(theme);
}

void SimpleLabelRenderer::getSymbol(Properties*, COruObjectList*, IOruMapLabel** slot,
                                    IOruFeature*) {
    // A slot that is already filled is left alone, so the first label wins. The reference from
    // label() passes to the owner of the slot.
    if (slot && !*slot)
        *slot = label();
}

void SimpleLabelRenderer::getLabelCollection(IProperties*,
                                             ILabeledSymbolCollectionCollection* out) const {
    if (m_symbol)
        rendererAddLegend(out, 0, {{m_symbol, COruUString(), COruUString()}});
}

void SimpleLabelRenderer::Draw(Properties* properties, IOruCursor* cursor, int limit) {
    TOruRef<IOruRenderer> renderer(m_display ? m_display->getRenderer() : nullptr);
    if (!renderer)
        return;
    renderer->setFeatureType(m_featureType);
    TOruRef<IOruMapLabel> l(label());
    COruUString codePage;
    if (cursor)
        cursor->getCodePage(codePage);
    int count = 0, nullRows = 0;
    while (cursor && cursor->hasMore() && !(properties && properties->getInterruptFlag())) {
        // Tested before the next row is fetched: with a limit of 2 the message appears when a
        // third row is waiting. A limit of 0 or less means no limit.
        if (limit > 0 && count >= limit) {
            printMsg(1, "kellms", "msgMS_E_IMAGEFEATURELIMIT_HIT");
            break;
        }
        ++count;
        TOruRef<IOruRow> row(cursor->next());
        if (!row) {
            // Counts null rows in succession, as any real row resets it. This ends the loop for a
            // cursor that keeps reporting more rows but delivers none.
            if (++nullRows >= kRendererNullRowLimit)
                break;
            continue;
        }
        nullRows = 0;
        TOruRef<IOruFeature> feature = oruQuery<IOruFeature>(row.get(), ORU_IID_ROW);
        if (!feature)
            continue;
        TOruRef<IOruRendererData> data(CreateRendererData(feature.get(), nullptr, l.get()));
        if (!data)
            continue;
        data->setCodePage(codePage);
        renderer->drawFeature(data.get());
    }
    // Runs after an interrupt or a reached limit too, so features already handed over are still
    // flushed.
    renderer->flushFeatures();
    m_lastCount = count;
    char text[32];
    std::snprintf(text, sizeof text, "%d", count);
    Formattable arg{COruUString(text)};
    printMsg(32, "kellms", "msgMS_I2_SLRFEATURECOUNT", &arg);
}
