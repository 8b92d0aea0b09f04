/*
 * Acts as one renderer towards the layer while passing the work to the child renderers that parse
 * built. Legend entries, label themes and theme counts are collected only from children whose
 * shouldDraw accepts the current scale. Draw hands the cursor to the base class's drawLoop, which
 * gets each feature's symbols through a callback that runs getSymbol over the children. Child
 * order matters throughout, since symbols, legend entries and columns come out in that order.
 */
#include "GroupRenderer.h"

#include "COruObjectList.h"
#include "COruUStringArray.h"
#include "IOruMapLabel.h"
#include "IVxlGroupRenderer.h"
#include "IVxlRenderer.h"
#include "IVxlSymbol.h"
#include "Properties.h"
#include "VxlIds.h"

GroupRenderer::GroupRenderer(Display& display)
    : BaseRenderer(display), m_children(new RendererCollection()) {}

GroupRenderer::~GroupRenderer() {
    oruRelease(m_children);
}

// A clone refers to the same RendererCollection and not to a copy of it, so a child added through
// one renderer also appears in the other.
GroupRenderer::GroupRenderer(const GroupRenderer& other)
    : BaseRenderer(other), m_children(oruWithRef(other.m_children)) {}

IOruObject* GroupRenderer::clone() const {
    return new GroupRenderer(*this);
}

// Returns 0 only when the request is not a group renderer; a group with no usable child still
// gives 1. Children are appended to m_children without clearing it, so a second call adds to the
// first.
int GroupRenderer::parse(Properties* properties, IVxlRenderer* request, int type) {
    m_featureType = type;
    // The child parser needs the separators before its first parse call below, as child renderers
    // are read with them.
    m_childParser.setCSeparator(m_cSeparator);
    m_childParser.setTSeparator(m_tSeparator);
    TOruRef<IVxlGroupRenderer> e = oruQuery<IVxlGroupRenderer>(request, VXL_IID_GROUPRENDERER);
    if (!e)
        return 0;
    TOruRef<COruObjectList> children(e->getRenderers());
    for (COruPosition* pos = children ? children->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> object(children->getNext(pos));
        TOruRef<IVxlRenderer> child = oruQuery<IVxlRenderer>(object.get(), VXL_IID_RENDERER);
        if (!child)
            continue;
        TOruRef<IOruSymbolRenderer> made(
            m_childParser.parse(properties, *m_display, child.get(), type));
        // A child request the parser could make no renderer from is left out, and the rest of the
        // group still works.
        if (made)
            m_children->add(made.get());
    }
    return 1;
}

// One child in scale is enough for the group to draw, so the other methods test each child again.
int GroupRenderer::shouldDraw(IProperties* properties) const {
    for (int i = 0; i < m_children->getCount(); ++i) {
        TOruRef<IOruSymbolRenderer> child(m_children->get(i));
        if (child && child->shouldDraw(properties))
            return 1;
    }
    return 0;
}

void GroupRenderer::getSymbolCollection(IProperties* properties,
                                        ILabeledSymbolCollectionCollection* out) const {
    for (int i = 0; i < m_children->getCount(); ++i) {
        TOruRef<IOruSymbolRenderer> child(m_children->get(i));
        if (child && child->shouldDraw(properties))
            child->getSymbolCollection(properties, out);
    }
}

void GroupRenderer::getLabelCollection(IProperties* properties,
                                       ILabeledSymbolCollectionCollection* out) const {
    for (int i = 0; i < m_children->getCount(); ++i) {
        TOruRef<IOruSymbolRenderer> child(m_children->get(i));
        if (child && child->shouldDraw(properties))
            child->getLabelCollection(properties, out);
    }
}

void GroupRenderer::initLabelThemes(Properties* properties) {
    for (int i = 0; i < m_children->getCount(); ++i) {
        TOruRef<IOruSymbolRenderer> child(m_children->get(i));
        if (child && child->shouldDraw(properties))
            child->initLabelThemes(properties);
    }
}

// Uses the same shouldDraw filter as initLabelThemes, so that the count matches the children that
// really create themes.
int GroupRenderer::getLabelThemeCount(Properties* properties) const {
    int sum = 0;
    for (int i = 0; i < m_children->getCount(); ++i) {
        TOruRef<IOruSymbolRenderer> child(m_children->get(i));
        if (child && child->shouldDraw(properties))
            sum += child->getLabelThemeCount(properties);
    }
    return sum;
}

// The same label pointer goes through all children, and a child sets it only while it is still
// unset, so the earliest child with a label wins.
void GroupRenderer::getSymbol(Properties* properties, COruObjectList* symbols, IOruMapLabel** label,
                              IOruFeature* feature) {
    for (int i = 0; i < m_children->getCount(); ++i) {
        TOruRef<IOruSymbolRenderer> child(m_children->get(i));
        if (child)
            child->getSymbol(properties, symbols, label, feature);
    }
}

// Merges the children's column lists without duplicates, in order of first appearance. Children
// answering "NAME TYPE " and "TYPE POP " give "NAME TYPE POP ", with a blank after each name.
void GroupRenderer::getColumns(Properties* properties, COruUString& out) {
    out.remove();
    COruUStringArray kept;
    for (int i = 0; i < m_children->getCount(); ++i) {
        TOruRef<IOruSymbolRenderer> child(m_children->get(i));
        if (!child)
            continue;
        COruUString answer;
        child->getColumns(properties, answer);
        COruUStringArray names;
        answer.parse(UChar(u' '), names);
        for (int k = 0; k < names.getCount(); ++k) {
            // Splitting at blanks can yield empty pieces, for instance from a trailing blank, and
            // these are no column names.
            if (names[k].isEmpty())
                continue;
            bool seen = false;
            for (int j = 0; j < kept.getCount() && !seen; ++j)
                seen = kept[j].isEqualTo(names[k]);
            if (!seen)
                kept.add(names[k]);
        }
    }
    for (int j = 0; j < kept.getCount(); ++j) {
        out.append(kept[j]);
        out.append(u' ');
    }
}

void GroupRenderer::Draw(Properties* properties, IOruCursor* cursor, int limit) {
    // The children's symbols of a feature, listed anew in the list of the
    // feature before once nothing else holds it (drawing data copies it).
    TOruRef<COruObjectList> list;
    drawLoop(
        properties, cursor, limit,
        [this, properties, &list](IOruFeature* feature, COruObjectList*& symbols,
                                  IOruMapLabel*& label) {
            // A count of 1 means only the local reference is left. Clearing a list that drawing
            // data still holds would take the symbols away from an earlier feature.
            if (list && list->getRefCount() == 1)
                list->removeAll();
            else
                list.reset(new COruObjectList());
            // The callback hands out its own reference, separate from the one `list` keeps for the
            // next feature.
            symbols = oruWithRef(list.get());
            getSymbol(properties, symbols, &label, feature);
            return true;
        },
        "msgMS_I2_GRFEATURECOUNT");
}
