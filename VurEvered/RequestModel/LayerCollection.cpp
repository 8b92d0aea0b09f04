/*
 * Holds the layers of a map in drawing order and runs drawing, label themes and legend entries
 * over them. Slot 0 of m_layers is always null, so real layers start at index 1 and loops must
 * step over the null. DrawLayers follows the layer order or, when the request's definitions are
 * ordered, the order of the definitions; both ways end in drawOne for each layer. With
 * m_reverseLabeling set, all label themes are created before drawing, last layer first; otherwise
 * each layer creates its own just before it is drawn.
 */
#include "LayerCollection.h"

#include "BaseMapLayer.h"
#include "CVxlLayer.h"
#include "FeatureClassLayer.h"
#include "IOruSymbolRenderer.h"
#include "LayerDefProperties.h"
#include "Properties.h"

// Creates the empty slot 0 that get, getLegendLayer and the counting in Draw rely on.
LayerCollection::LayerCollection() : m_layers(1, nullptr) {}

LayerCollection::~LayerCollection() {
    for (IMapLayer* layer : m_layers)
        if (layer)
            layer->release();
    deleteVxlLayerList();
}

// The copy holds the same layer objects with added references. Its constructor has already made
// slot 0, so the null is skipped here and the indices stay equal.
IOruObject* LayerCollection::clone() const {
    LayerCollection* copy = new LayerCollection();
    if (!copy)
        return nullptr;
    copy->m_reverseLabeling = m_reverseLabeling;
    for (IMapLayer* layer : m_layers)
        if (layer)
            copy->add(*layer);
    for (CVxlLayer* layer : m_vxlLayers)
        copy->addVxlLayer(layer);
    return static_cast<ILegendLayerSource*>(copy);
}

// Valid indices run from 1 to getCount() - 1; 0 and anything outside give null. The caller owns
// the added reference.
IMapLayer* LayerCollection::get(int index) {
    if (index <= 0 || index >= getCount())
        return nullptr;
    return oruWithRef(m_layers[static_cast<size_t>(index)]);
}

void LayerCollection::add(IMapLayer& layer) {
    layer.addRef();
    m_layers.push_back(&layer);
}

// Returns the first layer whose id or name equals the text, with a reference added. Layer order
// decides: an earlier layer matching by name comes before a later one matching by id.
IMapLayer* LayerCollection::Find(const COruUString& text) {
    for (IMapLayer* layer : m_layers) {
        if (!layer)
            continue;
        COruUString id, name;
        layer->getId(id);
        layer->getName(name);
        if ((!id.isEmpty() && id == text) || (!name.isEmpty() && name == text))
            return oruWithRef(layer);
    }
    return nullptr;
}

// Never null: without a match the result holds only its empty slot 0, so callers walk it from
// index 1. The caller owns the collection.
LayerCollection* LayerCollection::FindAllByName(const COruUString& text) {
    LayerCollection* found = new LayerCollection();
    found->m_reverseLabeling = m_reverseLabeling;
    for (IMapLayer* layer : m_layers) {
        if (!layer)
            continue;
        COruUString name;
        layer->getName(name);
        if (!name.isEmpty() && name == text)
            found->add(*layer);
    }
    return found;
}

// `i` counts from 0, so legend entry 0 is the layer in slot 1. A return of 0 means the layer has
// no legend entry, and `name` and `entries` are then left alone.
int LayerCollection::getLegendLayer(int i, IOruObject* properties, COruUString& name,
                                    ILabeledSymbolCollectionCollection* entries) {
    TOruRef<IMapLayer> layer(get(i + 1));
    TOruRef<Properties> P = oruQuery<Properties>(properties, ORU_IID_PROPERTIES);
    if (!layer || !P || !entries)
        return 0;
    COruUString ownName, id;
    layer->getName(ownName);
    layer->getId(id);
    TOruRef<LayerDefPropertiesCollection> defs(P->getLayersDef());
    TOruRef<LayerDefProperties> def(defs ? defs->FindLayer(ownName, id) : nullptr);
    // When the definitions allow no defaults, a layer they do not mention is not shown.
    if (defs && defs->isNoDefault() && !def)
        return 0;
    auto* base = dynamic_cast<BaseMapLayer*>(layer.get());
    // The definition's visibility overrides the layer's own, and a layer that is no BaseMapLayer
    // counts as visible. The scale test below applies even with a definition.
    const int visible = def ? def->getVisible() : base ? base->getVisible() : 1;
    if (!visible || (base && !base->isInScale(P.get())))
        return 0;
    // A renderer in the definition replaces the layer's own for this request.
    TOruRef<IOruObject> chosen(def ? def->getRenderer() : nullptr);
    if (!chosen)
        chosen.reset(layer->getRenderer());
    TOruRef<IOruSymbolRenderer> renderer =
        oruQuery<IOruSymbolRenderer>(chosen.get(), ORU_IID_SYMBOLRENDERER);
    if (!renderer || !renderer->shouldDraw(P.get()))
        return 0;
    name = def && !def->getName().isEmpty() ? def->getName() : ownName;
    renderer->getSymbolCollection(P.get(), entries);
    return 1;
}

// Keeps the list and the array in step; the one reference taken here is the one deleteVxlLayerList
// releases.
void LayerCollection::addVxlLayer(CVxlLayer* layer) {
    if (!layer)
        return;
    layer->addRef();
    m_vxlLayers.push_back(layer);
    m_vxlArray.add(layer);
}

void LayerCollection::setVxlLayerList(GenPtrArray<CVxlLayer*>* list) {
    // Passing in the collection's own array must do nothing, since deleteVxlLayerList would empty
    // it before it could be copied.
    if (!list || list == &m_vxlArray)
        return;
    deleteVxlLayerList();
    for (int i = 0; i < list->getCount(); ++i)
        addVxlLayer(list->get(i));
}

void LayerCollection::deleteVxlLayerList() {
    for (CVxlLayer* layer : m_vxlLayers)
        layer->release();
    m_vxlLayers.clear();
    m_vxlArray.clear();
}

namespace {

// Gives null for layers other than feature class layers, which lcThemes counts as 0 themes.
IOruSymbolRenderer* lcRendererOf(IMapLayer* layer) {
    TOruRef<FeatureClassLayer> fc = oruQuery<FeatureClassLayer>(layer, ORU_IID_FEATURECLASSLAYER);
    return fc ? fc->getSymbolRenderer() : nullptr;
}

int lcThemes(IOruSymbolRenderer* renderer, Properties* properties) {
    return renderer ? renderer->getLabelThemeCount(properties) : 0;
}

} // namespace

// Counts in the same way drawing chooses renderers: a definition's renderer first, otherwise the
// layer's own. Only the renderers are asked here, not whether a layer is visible.
int LayerCollection::getLabelThemeCount(Properties* properties) {
    TOruRef<LayerDefPropertiesCollection> defs(properties ? properties->getLayersDef() : nullptr);
    int sum = 0;
    if (defs && defs->isOrdered()) {
        for (int i = 0; i < defs->getCount(); ++i) {
            TOruRef<LayerDefProperties> def(defs->get(i));
            if (!def)
                continue;
            TOruRef<IOruSymbolRenderer> own(def->getRenderer());
            if (own) {
                // A definition with its own renderer needs no layer lookup. Otherwise its id finds
                // one layer, or its name may find several, whose counts are added up.
                sum += lcThemes(own.get(), properties);
            } else if (!def->getId().isEmpty()) {
                TOruRef<IMapLayer> layer(Find(def->getId()));
                TOruRef<IOruSymbolRenderer> r(lcRendererOf(layer.get()));
                sum += lcThemes(r.get(), properties);
            } else {
                TOruRef<LayerCollection> named(FindAllByName(def->getName()));
                for (int k = 1; k < named->getCount(); ++k) {
                    TOruRef<IMapLayer> layer(named->get(k));
                    TOruRef<IOruSymbolRenderer> r(lcRendererOf(layer.get()));
                    sum += lcThemes(r.get(), properties);
                }
            }
        }
        return sum;
    }
    for (IMapLayer* layer : m_layers) {
        if (!layer || !oruAnswers(layer, ORU_IID_FEATURECLASSLAYER))
            continue;
        TOruRef<IOruSymbolRenderer> r;
        if (defs) {
            COruUString name, id;
            layer->getName(name);
            layer->getId(id);
            TOruRef<LayerDefProperties> def(defs->FindLayer(name, id));
            if (def)
                r.reset(def->getRenderer());
        }
        if (!r)
            r.reset(lcRendererOf(layer));
        sum += lcThemes(r.get(), properties);
    }
    return sum;
}

// Does nothing unless labeling is reversed, because drawOne then creates the themes layer by
// layer.
void LayerCollection::initLabelThemes(Display& display, Properties* properties,
                                      LayerDefPropertiesCollection* defs) {
    if (!m_reverseLabeling)
        return;
    // Testing before the decrement lets the unsigned index reach 0 and stop without wrapping
    // around.
    for (size_t i = m_layers.size(); i-- > 0;) {
        IMapLayer* layer = m_layers[i];
        if (!layer)
            continue;
        TOruRef<LayerDefProperties> def;
        if (defs) {
            COruUString name, id;
            layer->getName(name);
            layer->getId(id);
            def.reset(defs->FindLayer(name, id));
        }
        if (defs && defs->isNoDefault() && !def)
            continue;
        layer->initLabelThemes(display, properties, def.get());
    }
}

// `remaining` is counted down for acetate layers and for layers whose Draw returned 0, while
// `drawn` records that some other kind of layer was tried. The callers work out their result from
// both.
void LayerCollection::drawOne(Display& display, Properties* properties, IMapLayer* layer,
                              LayerDefProperties* def, int& remaining, int& drawn) {
    if (!m_reverseLabeling)
        layer->initLabelThemes(display, properties, def);
    int status = MAPLAYER_DRAWN;
    const int result = layer->Draw(display, properties, *this, def, status);
    if (oruAnswers(layer, ORU_IID_ACETATELAYER)) {
        --remaining;
    } else {
        drawn = 1;
        if (result == 0)
            --remaining;
    }
    // Without a completed drawing, the count from an earlier one must not be reported for this
    // request.
    if (status != MAPLAYER_DRAWN)
        layer->resetDrawnCount();
}

int LayerCollection::Draw(Display& display, Properties* properties,
                          LayerDefPropertiesCollection* defs) {
    // With ordered definitions this runs from DrawOrdered on a group of same-named layers, whose
    // themes have already been created there.
    if (!(defs && defs->isOrdered()))
        initLabelThemes(display, properties, defs);
    int remaining = getCount(), drawn = 0;
    for (IMapLayer* layer : m_layers) {
        // Checked before each layer, so an interrupt takes effect between layers.
        if (properties && properties->getInterruptFlag())
            break;
        if (!layer) {
            --remaining;
            continue;
        }
        TOruRef<LayerDefProperties> def;
        if (defs) {
            COruUString name, id;
            layer->getName(name);
            layer->getId(id);
            def.reset(defs->FindLayer(name, id));
            if (!def && defs->isNoDefault())
                continue;
        }
        drawOne(display, properties, layer, def.get(), remaining, drawn);
    }
    // 0 means that layers were tried and none drew. Slot 0, an acetate layer and a feature layer
    // returning 0 take `remaining` from 3 to 0 with `drawn` 1, giving 0; if the feature layer
    // draws, 1 is left and the result is 1.
    return remaining == 0 && drawn == 1 ? 0 : 1;
}

int LayerCollection::DrawOrdered(Display& display, Properties* properties,
                                 LayerDefPropertiesCollection* defs) {
    // Themes are created from the last definition to the first, before anything is drawn. A
    // definition without an id applies to all layers of its name.
    if (m_reverseLabeling) {
        for (int i = defs->getCount(); i-- > 0;) {
            if (properties && properties->getInterruptFlag())
                break;
            TOruRef<LayerDefProperties> def(defs->get(i));
            if (!def)
                continue;
            if (!def->getId().isEmpty()) {
                TOruRef<IMapLayer> layer(Find(def->getId()));
                if (layer)
                    layer->initLabelThemes(display, properties, def.get());
            } else {
                TOruRef<LayerCollection> named(FindAllByName(def->getName()));
                named->initLabelThemes(display, properties, defs);
            }
        }
    }
    int remaining = defs->getCount(), drawn = 0;
    for (int i = 0; i < defs->getCount(); ++i) {
        TOruRef<LayerDefProperties> def(defs->get(i));
        if (!def) {
            --remaining;
            continue;
        }
        // An id picks a single layer, drawn directly. A name can stand for several, which are
        // drawn as a temporary collection that counts as one entry.
        if (!def->getId().isEmpty()) {
            TOruRef<IMapLayer> layer(Find(def->getId()));
            if (layer)
                drawOne(display, properties, layer.get(), def.get(), remaining, drawn);
        } else {
            TOruRef<LayerCollection> named(FindAllByName(def->getName()));
            named->m_reverseLabeling = m_reverseLabeling;
            if (!m_reverseLabeling)
                named->m_reverseLabeling = 0;
            if (named->Draw(display, properties, defs) == 0)
                --remaining;
        }
    }
    return remaining == 0 && drawn == 1 ? 0 : 1;
}

// Chooses between definition order and layer order. Null properties or no definitions mean that
// all layers are drawn in their own order with their own settings.
int LayerCollection::DrawLayers(Display& display, Properties* properties) {
    TOruRef<LayerDefPropertiesCollection> defs(properties ? properties->getLayersDef() : nullptr);
    if (defs && defs->isOrdered())
        return DrawOrdered(display, properties, defs.get());
    return Draw(display, properties, defs.get());
}
