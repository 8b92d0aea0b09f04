/*
 * Turns a LEGEND element into settings and paints a legend of stacked rows from them. parse stores
 * the display that draw needs and overwrites only the settings whose attributes are set. draw then
 * makes three passes over one row list: it collects rows from the layer source, measures them to
 * size the buffer, and paints them from the top down. setSettings copies the look but not the
 * display, so a renderer needs its own parse call before it can draw.
 */
#include "CLegendRenderer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "CVxlAttrImpl.h"
#include "GIBuffer.h"
#include "GIFont.h"
#include "GIGraphic.h"
#include "IDisplay.h"
#include "IInterfaceFactory.h"
#include "ILabeledSymbol.h"
#include "ILegendLayerSource.h"
#include "IMapBuffer.h"
#include "IOruMapperSymbol.h"
#include "IVxlLegend.h"

namespace {

enum { LGND_MARGIN = 6, LGND_MAX_SIDE = 4096 };

int lgndClamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// An absent or unset attribute leaves the current value alone, and one out of range is clamped,
// not refused: a width of 5000 becomes 4096.
void lgndInt(CVxlAttrImpl* a, int& out, int lo, int hi) {
    if (a && a->isSet())
        out = lgndClamp(a->getInt(), lo, hi);
}

void lgndBool(CVxlAttrImpl* a, bool& out) {
    if (a && a->isSet())
        out = a->getBool() != 0;
}

// Tells the caller whether a colour was given, which parse needs for the transparent colour; the
// alpha is fixed at 255.
bool lgndColor(CVxlAttrImpl* a, GColor& out) {
    if (!a || !a->isSet())
        return false;
    unsigned char r = 0, g = 0, b = 0;
    a->getColor(r, g, b);
    out = GColor(255, r, g, b);
    return true;
}

// The styles are bit flags (bolditalic 3 is bold 1 plus italic 2), so draw can add antialiasing
// with an or. An unknown word leaves the style as it was.
void lgndStyle(CVxlAttrImpl* a, int& out) {
    if (!a || !a->isSet())
        return;
    static const struct {
        const char* word;
        int style;
    } styles[] = {{"regular", 0},    {"bold", 1},      {"italic", 2},
                  {"bolditalic", 3}, {"underline", 4}, {"outline", 8}};
    for (const auto& s : styles)
        if (a->getString().isEqualTo(COruUString(s.word)))
            out = s.style;
}

} // namespace

// One line of the legend: the title, a layer's name, or an entry with its
// symbol's legend mark.
struct CLegendRenderer::Row {
    enum Kind { TITLE, LAYER, ENTRY } kind;
    COruUString text;
    TOruRef<IOruMapperSymbol> symbol{};
    // Filled in by the measuring pass of draw. height includes the cell spacing, textHeight does
    // not.
    double textWidth = 0, textHeight = 0, height = 0;
};

CLegendRenderer::CLegendRenderer(IInterfaceFactory* factory) : m_factory(oruWithRef(factory)) {}

CLegendRenderer::~CLegendRenderer() {
    oruRelease(m_display);
    oruRelease(m_factory);
}

// The display is replaced even when legend is null, so a caller can attach a display here and take
// the look from another renderer through setSettings. The result only says whether a display is
// present.
int CLegendRenderer::parse(IDisplay* display, IVxlLegend* legend) {
    oruReplace(m_display, display);
    if (!legend)
        return m_display ? 1 : 0;
    Settings& s = m_settings;
    if (legend->getTitle() && legend->getTitle()->isSet())
        s.title = legend->getTitle()->getString();
    if (legend->getFont() && legend->getFont()->isSet())
        s.font = legend->getFont()->getString();
    lgndInt(legend->getWidth(), s.width, 1, LGND_MAX_SIDE);
    lgndInt(legend->getHeight(), s.height, 1, LGND_MAX_SIDE);
    lgndBool(legend->getAutoExtend(), s.autoExtend);
    lgndColor(legend->getBackgroundColor(), s.background);
    // lgndColor stands first so that it runs each time; the second operand keeps an earlier
    // transparent colour in force when this element names none.
    s.hasTransColor = lgndColor(legend->getTransColor(), s.transColor) || s.hasTransColor;
    lgndInt(legend->getCellSpacing(), s.cellSpacing, 0, 100);
    lgndBool(legend->getReverseOrder(), s.reverseOrder);
    lgndInt(legend->getSwatchWidth(), s.swatchWidth, 1, 500);
    lgndInt(legend->getSwatchHeight(), s.swatchHeight, 1, 500);
    lgndInt(legend->getTitleFontSize(), s.titleFontSize, 1, 200);
    lgndInt(legend->getLayerFontSize(), s.layerFontSize, 1, 200);
    lgndInt(legend->getValueFontSize(), s.valueFontSize, 1, 200);
    lgndColor(legend->getTitleFontColor(), s.titleColor);
    lgndColor(legend->getLayerFontColor(), s.layerColor);
    lgndColor(legend->getValueFontColor(), s.valueColor);
    lgndStyle(legend->getTitleFontStyle(), s.titleStyle);
    lgndStyle(legend->getLayerFontStyle(), s.layerStyle);
    lgndStyle(legend->getValueFontStyle(), s.valueStyle);
    lgndBool(legend->getAntialiasing(), s.antialiasing);
    return m_display ? 1 : 0;
}

// A null pointer or a renderer of another class fails the cast and changes nothing.
void CLegendRenderer::setSettings(ILegendRenderer* other) {
    if (CLegendRenderer* o = dynamic_cast<CLegendRenderer*>(other))
        m_settings = o->m_settings;
}

int CLegendRenderer::draw(IProperties* properties, IOruObject* layers) {
    if (!m_display)
        return 0;
    const Settings& s = m_settings;
    std::vector<Row> rows;
    TOruRef<GIGraphic> g(m_display->getGraphic());
    if (!g)
        return 0;
    TOruRef<GIFont> font(g->createFont());
    if (!font)
        return 0;
    // Copying strings and growing the list can throw; a failure here returns 0 before the
    // display's legend buffer is touched.
    try {
        rows.push_back(Row{Row::TITLE, s.title});
        TOruRef<ILegendLayerSource> source =
            oruQuery<ILegendLayerSource>(layers, ORU_IID_LEGENDLAYERSOURCE);
        const int count = source ? source->getLegendLayerCount() : 0;
        for (int k = 0; k < count; ++k) {
            // With 3 layers in reverse order, k = 0, 1, 2 visits layers 2, 1, 0; the entries
            // inside a layer keep their order.
            const int i = s.reverseOrder ? count - 1 - k : k;
            // A fresh collection for each layer keeps one layer's entries from showing up under
            // the next. Without a factory it is null and the entry loop is skipped.
            TOruRef<ILabeledSymbolCollectionCollection> entries(
                m_factory ? m_factory->createLabeledSymbolCollectionCollection() : nullptr);
            COruUString name;
            if (!source->getLegendLayer(i, reinterpret_cast<IOruObject*>(properties), name,
                                        entries.get()))
                continue;
            rows.push_back(Row{Row::LAYER, name});
            for (int c = 0; entries && c < entries->getCount(); ++c) {
                TOruRef<ILabeledSymbolCollection> coll(entries->get(c));
                for (int e = 0; coll && e < coll->getCount(); ++e) {
                    TOruRef<ILabeledSymbol> entry(coll->get(e));
                    if (!entry)
                        continue;
                    Row row{Row::ENTRY, entry->getLabel()};
                    if (row.text.length() == 0)
                        row.text = entry->getValue();
                    // The row holds the symbol until painting, long after the local entry and
                    // collection references have ended.
                    row.symbol.reset(entry->getSymbol());
                    rows.push_back(std::move(row));
                }
            }
        }
    } catch (...) {
        rows.clear(); // the symbols go with their rows
        return 0;
    }

    // Sizes: each row as high as its text (and an entry as its swatch).
    auto fontFor = [&](const Row& r) {
        const int size = r.kind == Row::TITLE   ? s.titleFontSize
                         : r.kind == Row::LAYER ? s.layerFontSize
                                                : s.valueFontSize;
        int style = r.kind == Row::TITLE   ? s.titleStyle
                    : r.kind == Row::LAYER ? s.layerStyle
                                           : s.valueStyle;
        if (s.antialiasing)
            style |= FS_ANTIALIAS;
        // An empty name leaves the font on the face it already has.
        if (s.font.length() > 0)
            font->setFontName(s.font.getBuffer());
        font->setFontSize(size);
        font->setFontStyle(style);
        GColor color = r.kind == Row::TITLE   ? s.titleColor
                       : r.kind == Row::LAYER ? s.layerColor
                                              : s.valueColor;
        font->setFontColor(color);
    };
    double needWidth = 0, needHeight = 2 * LGND_MARGIN;
    for (Row& r : rows) {
        fontFor(r);
        double ox = 0, oy = 0;
        font->getTextSize(r.text.getBuffer(), &r.textWidth, &r.textHeight, &ox, &oy);
        const double indent = r.kind == Row::ENTRY ? s.swatchWidth + 6 : 0;
        // With the default swatch height 12 and spacing 2, an entry whose text is 10 high gets
        // max(10, 12) + 2 = 14.
        r.height = std::max(r.textHeight, r.kind == Row::ENTRY ? double(s.swatchHeight) : 0.0) +
                   s.cellSpacing;
        needWidth = std::max(needWidth, indent + r.textWidth + 2 * LGND_MARGIN);
        needHeight += r.height;
    }
    int width = s.width, height = s.height;
    // The width can only grow beyond the requested one, but the height is replaced by what the
    // rows need, even if that is less. Adding 1 before the cut to int leaves room for fractions:
    // 80.5 gives 81.
    if (s.autoExtend) {
        width = lgndClamp(std::max(width, int(needWidth + 1)), 1, LGND_MAX_SIDE);
        height = lgndClamp(int(needHeight + 1), 1, LGND_MAX_SIDE);
    }
    if (!m_display->setLegendBuffer(width, height)) {
        rows.clear(); // the symbols go with their rows
        return 0;
    }
    TOruRef<IMapBuffer> legendBuffer(m_display->getLegendBuffer());
    TOruRef<GIBuffer> target(legendBuffer ? legendBuffer->getInternalBuffer() : nullptr);
    GColor back = s.background;
    g->Erase(back);
    g->setMappingMode(MM_BUFFER);
    // y grows upwards and marks a row's bottom edge. In a buffer 100 high it starts at 94, and a
    // first row of 14 spans 80 to 94.
    double y = height - LGND_MARGIN;
    for (Row& r : rows) {
        y -= r.height;
        // Only a row wholly below the buffer ends the loop; one that crosses the lower edge is
        // still painted.
        if (y + r.height < 0)
            break; // the rest does not fit
        const double x = LGND_MARGIN + (r.kind == Row::ENTRY ? s.swatchWidth + 6 : 0);
        if (r.kind == Row::ENTRY && r.symbol) {
            r.symbol->setLegendMarkSize(s.swatchWidth, s.swatchHeight);
            g->setMappingMode(MM_BUFFER);
            r.symbol->drawLegendMark(LGND_MARGIN, y + s.cellSpacing / 2.0, target.get());
            // The symbol may have left another mapping mode behind, and the text position below is
            // in buffer units.
            g->setMappingMode(MM_BUFFER);
        }
        // One font object serves all rows and still carries the last measured or painted row's
        // look, so it is set again.
        fontFor(r);
        g->setFont(font.get());
        // Centres the text in the row without its spacing: for height 14, spacing 2 and text
        // height 10 this is y + 1 + 1, so the text spans y + 2 to y + 12.
        const double ty = y + (r.height - s.cellSpacing - r.textHeight) / 2.0 + s.cellSpacing / 2.0;
        g->drawText(x, ty, r.text.getBuffer(), 0.0);
    }
    rows.clear(); // the symbols go with their rows
    // Has to come before the output call, which writes the buffer together with its transparency.
    if (s.hasTransColor && legendBuffer) {
        GColor trans = s.transColor;
        legendBuffer->setTransColor(trans);
    }
    return m_display->outputLegendBuffer();
}

// Exceptions from the allocation or the constructor become a null result, so none crosses the C
// entry point.
ILegendRenderer* createLegendRenderer(IInterfaceFactory* factory) {
    try {
        return new CLegendRenderer(factory);
    } catch (...) {
        return nullptr;
    }
}
