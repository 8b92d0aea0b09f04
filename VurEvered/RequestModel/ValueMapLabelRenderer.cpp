#include "ValueMapLabelRenderer.h"

#include <unicode/fmtable.h>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "IOruMapLabel.h"
#include "IOruMapperSymbol.h"
#include "IVxlLabelRenderer.h"
#include "IVxlOther.h"
#include "IVxlValueMapLabelRenderer.h"
#include "RendererLegend.h"
#include "ValueMapObjects.h"
#include "VxlIds.h"
#include "kellutil.h"

ValueMapLabelRenderer::ValueMapLabelRenderer(const ValueMapLabelRenderer& other)
    : BaseRenderer(other), m_map(other.m_map), m_labelField(other.m_labelField) {}

IOruObject* ValueMapLabelRenderer::clone() const {
    return new ValueMapLabelRenderer(*this);
}

int ValueMapLabelRenderer::parse(IVxlRenderer* request, int type) {
    m_featureType = type;
    TOruRef<IVxlValueMapLabelRenderer> e =
        oruQuery<IVxlValueMapLabelRenderer>(request, VXL_IID_VALUEMAPLABELRENDERER);
    if (!e)
        return 0;
    m_map.lookupField =
        e->getLookupField()->isSet() ? e->getLookupField()->getString() : COruUString();
    m_labelField = e->getLabelField()->isSet() ? e->getLabelField()->getString() : COruUString();
    TOruRef<IVxlLabelRenderer> labels = oruQuery<IVxlLabelRenderer>(request, VXL_IID_LABELRENDERER);
    m_layerLabels.parse(labels.get(), type);
    m_shieldLabels.parse(labels.get(), 0);
    TOruRef<COruObjectList> exacts(e->getExacts());
    TOruRef<COruObjectList> ranges(e->getRanges());
    TOruRef<IVxlOther> other(e->getOther());
    ValueMapKeys keys{"msgMS_E_VMLRENDEREREXACTSYMBOLERROR", "msgMS_E_VMLRENDERERRANGESYMBOLERROR",
                      "msgMS_E_VMLRENDEREROTHERSYMBOLERROR", false, nullptr};
    return m_map.parse(*m_display, m_symbolParser, this, type, exacts.get(), ranges.get(),
                       other.get(), m_tSeparator, keys)
               ? 1
               : 0;
}

void ValueMapLabelRenderer::getColumns(Properties*, COruUString& out) {
    out = m_labelField;
    if (!(m_map.lookupField == m_labelField)) {
        out.append(u' ');
        out.append(m_map.lookupField);
    }
}

void ValueMapLabelRenderer::initLabelThemes(Properties*) {
    const int layerTheme = m_layerLabels.createLabelTheme(*m_display);
    int shieldTheme = 0;
    bool shieldMade = false;
    auto give = [&](IOruValueMapObject* entry) {
        TOruRef<IOruMapperSymbol> symbol(entry->getSymbol());
        TOruRef<IOruMapLabel> l = oruQuery<IOruMapLabel>(symbol.get(), ORU_IID_MAPLABEL);
        if (!l)
            return;
        if (l->isShieldLabel()) {
            if (!shieldMade) {
                shieldTheme = m_shieldLabels.createLabelTheme(*m_display);
                shieldMade = true;
            }
            l->setTheme(shieldTheme);
        } else {
            l->setTheme(layerTheme);
        }
    };
    for (int i = 0; i < m_map.entries->getCount(); ++i) {
        TOruRef<IOruValueMapObject> entry(m_map.entries->get(i));
        if (entry)
            give(entry.get());
    }
    if (m_map.other)
        give(m_map.other);
}

void ValueMapLabelRenderer::getSymbol(Properties*, COruObjectList*, IOruMapLabel** slot,
                                      IOruFeature* feature) {
    if (!slot || *slot)
        return;
    bool missing = false;
    TOruRef<IOruMapperSymbol> symbol(m_map.choose(feature, missing));
    if (missing && !m_lookupWarned) {
        m_lookupWarned = 1;
        Formattable field(m_map.lookupField);
        printMsg(1, "kellms", "msgMS_E_VMLRENDERERLOOKUPNOTFOUND", &field);
    }
    if (symbol)
        *slot = static_cast<IOruMapLabel*>(symbol->queryInterface(ORU_IID_MAPLABEL));
}

void ValueMapLabelRenderer::Draw(Properties* properties, IOruCursor* cursor, int limit) {
    bool anyMissing = false;
    drawLoop(
        properties, cursor, limit,
        [this, &anyMissing](IOruFeature* feature, COruObjectList*&, IOruMapLabel*& label) {
            bool missing = false;
            TOruRef<IOruMapperSymbol> symbol(m_map.choose(feature, missing));
            if (missing) {
                anyMissing = true;
                return false;
            }
            if (symbol)
                label = static_cast<IOruMapLabel*>(symbol->queryInterface(ORU_IID_MAPLABEL));
            return true;
        },
        "msgMS_I2_VMLRFEATURECOUNT");
    if (anyMissing) {
        Formattable field(m_map.lookupField);
        printMsg(1, "kellms", "msgMS_E_VMLRENDERERLOOKUPNOTFOUND", &field);
    }
}

void ValueMapLabelRenderer::getLabelCollection(IProperties*,
                                               ILabeledSymbolCollectionCollection* out) const {
    std::vector<RendererLegendEntry> list;
    std::vector<TOruRef<IOruMapperSymbol>> held;
    auto addEntry = [&](IOruValueMapObject* entry) {
        held.emplace_back(entry->getSymbol());
        RendererLegendEntry e{held.back().get(), COruUString(), COruUString()};
        entry->getLabel(e.label);
        entry->getValueAsString(e.value);
        list.push_back(e);
    };
    for (int i = 0; i < m_map.entries->getCount(); ++i) {
        TOruRef<IOruValueMapObject> entry(m_map.entries->get(i));
        if (entry)
            addEntry(entry.get());
    }
    if (m_map.other)
        addEntry(m_map.other);
    rendererAddLegend(out, 1, list);
}
