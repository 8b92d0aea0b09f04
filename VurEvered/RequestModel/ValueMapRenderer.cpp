/*
 * Picks a symbol for each feature through the classifier m_map and hands it to the drawing loop or
 * to a caller's list. parse has to run first, since it fills the lookup field, the entries and the
 * extra columns that the other methods read. Draw and getSymbol both use m_map.choose and share
 * one warning flag, so a missing lookup field is reported once per renderer. The legend is built
 * from the same entries.
 */
#include "ValueMapRenderer.h"

#include <utility>
#include <vector>

#include <unicode/fmtable.h>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "IOruMapperSymbol.h"
#include "IVxlOther.h"
#include "IVxlValueMapRenderer.h"
#include "RendererLegend.h"
#include "ValueMapObjects.h"
#include "VxlIds.h"
#include "kellutil.h"

// The warning flag is copied too, so a clone of a renderer that has already warned stays silent.
ValueMapRenderer::ValueMapRenderer(const ValueMapRenderer& other)
    : BaseRenderer(other), m_map(other.m_map), m_lookupWarned(other.m_lookupWarned),
      // The copy reads the same fields as the original.
      m_columns(other.m_columns) {}

IOruObject* ValueMapRenderer::clone() const {
    return new ValueMapRenderer(*this);
}

int ValueMapRenderer::parse(IVxlRenderer* request, int type) {
    m_featureType = type;
    TOruRef<IVxlValueMapRenderer> e =
        oruQuery<IVxlValueMapRenderer>(request, VXL_IID_VALUEMAPRENDERER);
    if (!e)
        return 0;
    m_map.lookupField =
        e->getLookupField()->isSet() ? e->getLookupField()->getString() : COruUString();
    TOruRef<COruObjectList> exacts(e->getExacts());
    TOruRef<COruObjectList> ranges(e->getRanges());
    TOruRef<IVxlOther> other(e->getOther());
    // Nothing else in this class fills m_columns: what getColumns appends after the lookup field
    // comes through this pointer.
    ValueMapKeys keys{"msgMS_E_VMRENDEREREXACTSYMBOLERROR", "msgMS_E_VMRENDERERRANGESYMBOLERROR",
                      "msgMS_E_VMRENDEREROTHERSYMBOLERROR", true, &m_columns};
    return m_map.parse(*m_display, m_symbolParser, this, type, exacts.get(), ranges.get(),
                       other.get(), m_tSeparator, keys)
               ? 1
               : 0;
}

void ValueMapRenderer::warnMissing() {
    if (m_lookupWarned)
        return;
    m_lookupWarned = 1;
    Formattable field(m_map.lookupField);
    printMsg(1, "kellms", "msgMS_E_VMRENDERERLOOKUPNOTFOUND", &field);
}

void ValueMapRenderer::getSymbol(Properties*, COruObjectList* symbols, IOruMapLabel**,
                                 IOruFeature* feature) {
    bool missing = false;
    TOruRef<IOruMapperSymbol> symbol(m_map.choose(feature, missing));
    if (missing)
        warnMissing();
    if (symbol && symbols)
        symbols->add(symbol.get());
}

void ValueMapRenderer::Draw(Properties* properties, IOruCursor* cursor, int limit) {
    bool anyMissing = false;
    // One list per symbol for every feature drawn with it (each feature's
    // drawing data copies it); the map holds its symbols while it draws.
    std::vector<std::pair<IOruMapperSymbol*, TOruRef<COruObjectList>>> lists;
    drawLoop(
        properties, cursor, limit,
        [this, &anyMissing, &lists](IOruFeature* feature, COruObjectList*& symbols,
                                    IOruMapLabel*&) {
            bool missing = false;
            TOruRef<IOruMapperSymbol> symbol(m_map.choose(feature, missing));
            if (missing) {
                anyMissing = true;
                return false;
            }
            // Symbols are compared by address. A null symbol is a key as well, so features that
            // match no entry share one empty list.
            for (const auto& kept : lists)
                if (kept.first == symbol.get()) {
                    symbols = oruWithRef(kept.second.get());
                    return true;
                }
            TOruRef<COruObjectList> list(new COruObjectList());
            if (list && symbol)
                list->add(symbol.get());
            symbols = oruWithRef(list.get());
            // The cap bounds the search above. Once 64 lists are kept, a further symbol still
            // draws, but with a new list for each feature. symbols took its own reference before
            // the move empties list.
            if (list && lists.size() < 64)
                lists.emplace_back(symbol.get(), std::move(list));
            return true;
        },
        "msgMS_I2_VMRFEATURECOUNT");
    if (anyMissing)
        warnMissing();
}

// Replaces out with names parted by spaces: lookup field A with columns B and C gives "A B C".
void ValueMapRenderer::getColumns(Properties*, COruUString& out) {
    out = m_map.lookupField;
    for (int i = 0; i < m_columns.getCount(); ++i) {
        out.append(u' ');
        out.append(m_columns[i]);
    }
}

void ValueMapRenderer::getSymbolCollection(IProperties*,
                                           ILabeledSymbolCollectionCollection* out) const {
    std::vector<RendererLegendEntry> list;
    // The legend entries carry raw symbol pointers, so these references must last until
    // rendererAddLegend returns.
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
