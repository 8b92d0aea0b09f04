/*
 * Draws every feature with one symbol, and also holds the shared helper that builds legend
 * collections. parse obtains the symbol from the symbol parser, which at the same time gathers the
 * field names that getColumns later lists. Draw leaves the cursor walk to the base class loop and
 * supplies the same symbol list for each feature.
 */
#include "SimpleRenderer.h"

#include "COruObjectList.h"
#include "ILabeledSymbol.h"
#include "IOruMapperSymbol.h"
#include "IVxlSimpleRenderer.h"
#include "IVxlSymbol.h"
#include "LabeledSymbol.h"
#include "LabeledSymbolCollection.h"
#include "RendererLegend.h"
#include "VxlIds.h"
#include "kellutil.h"

void rendererAddLegend(ILabeledSymbolCollectionCollection* out, int type,
                       const std::vector<RendererLegendEntry>& entries) {
    // Callers may pass no output collection; nothing is built then.
    if (!out)
        return;
    TOruRef<LabeledSymbolCollection> collection(new LabeledSymbolCollection());
    if (!collection)
        return;
    collection->setType(type);
    for (const RendererLegendEntry& e : entries) {
        // An entry without a symbol is left out, but the collection is added even if no entry
        // remains.
        if (!e.symbol)
            continue;
        TOruRef<LabeledSymbol> entry(new LabeledSymbol(e.symbol, e.label, e.value));
        if (entry)
            collection->add(entry.get());
    }
    out->add(collection.get());
}

SimpleRenderer::~SimpleRenderer() {
    oruRelease(m_symbol);
}

SimpleRenderer::SimpleRenderer(const SimpleRenderer& other)
    : BaseRenderer(other), m_symbol(oruWithRef(other.m_symbol)) {}

IOruObject* SimpleRenderer::clone() const {
    return new SimpleRenderer(*this);
}

int SimpleRenderer::parse(IVxlRenderer* request, int type) {
    m_featureType = type;
    TOruRef<IVxlSimpleRenderer> e = oruQuery<IVxlSimpleRenderer>(request, VXL_IID_SIMPLERENDERER);
    if (!e)
        return 0;
    TOruRef<IVxlSymbol> symbol(e->getSymbol());
    // An element without a symbol is accepted: parse returns 1 and m_symbol keeps what it had. A
    // symbol that is present but cannot be parsed makes the whole parse fail.
    if (symbol) {
        IOruMapperSymbol* made = m_symbolParser.parse(*m_display, symbol.get(), this, type);
        if (!made) {
            printMsg(1, "kellms", "msgMS_W_SRENDERERPARSEERROR");
            return 0;
        }
        oruRelease(m_symbol);
        m_symbol = made;
    }
    return 1;
}

IOruMapperSymbol* SimpleRenderer::getSymbol() {
    return oruWithRef(m_symbol);
}

void SimpleRenderer::setSymbol(IOruMapperSymbol* symbol) {
    oruReplace(m_symbol, symbol);
}

void SimpleRenderer::getSymbol(Properties*, COruObjectList* symbols, IOruMapLabel**, IOruFeature*) {
    if (symbols && m_symbol)
        symbols->add(m_symbol);
}

void SimpleRenderer::getColumns(Properties*, COruUString& out) {
    // Lists the fields the symbol depends on, such as an angle or character field of a TrueType
    // marker. Each name is followed by a space, the last one too: ROT and CODE give "ROT CODE ".
    out.remove();
    COruUStringArray& columns = m_symbolParser.getColumns();
    for (int i = 0; i < columns.getCount(); ++i) {
        out.append(columns[i]);
        out.append(u' ');
    }
}

void SimpleRenderer::getSymbolCollection(IProperties*,
                                         ILabeledSymbolCollectionCollection* out) const {
    if (m_symbol)
        rendererAddLegend(out, 0, {{m_symbol, COruUString(), COruUString()}});
}

void SimpleRenderer::Draw(Properties* properties, IOruCursor* cursor, int limit) {
    // One list for every feature (each feature's drawing data copies it).
    TOruRef<COruObjectList> list(new COruObjectList());
    if (list && m_symbol)
        list->add(m_symbol);
    drawLoop(
        properties, cursor, limit,
        [&list](IOruFeature*, COruObjectList*& symbols, IOruMapLabel*&) {
            // Each feature gets its own reference on the shared list, so releasing it after one
            // feature does not destroy the list for the next. The label argument stays untouched,
            // as this renderer has no labels.
            symbols = oruWithRef(list.get());
            return true;
        },
        "msgMS_I2_SRFEATURECOUNT");
}
