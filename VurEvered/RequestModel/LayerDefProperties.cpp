/*
 * Layer definitions and their list are reference counted here: each pointer kept in a member or in
 * the list holds one reference, and the lookups hand out one more, which the caller must release.
 * Cloning is shallow, so a copied definition shares its renderer and query with the original, and
 * a copied list shares the definitions themselves.
 */
#include "LayerDefProperties.h"

#include "CVxlQuery.h"
#include "IOruSymbolRenderer.h"

LayerDefProperties::~LayerDefProperties() {
    oruRelease(m_renderer);
    oruRelease(m_query);
}

IOruObject* LayerDefProperties::clone() const {
    LayerDefProperties* copy = new LayerDefProperties();
    copy->m_name = m_name;
    copy->m_id = m_id;
    copy->m_visible = m_visible;
    copy->m_featureType = m_featureType;
    copy->m_renderer = oruWithRef(m_renderer);
    copy->m_query = oruWithRef(m_query);
    return copy;
}

IOruSymbolRenderer* LayerDefProperties::getRenderer() {
    return oruWithRef(m_renderer);
}

void LayerDefProperties::setRenderer(IOruSymbolRenderer* renderer) {
    oruReplace(m_renderer, renderer);
}

void LayerDefProperties::setQuery(CVxlQuery* query) {
    oruReplace(m_query, query);
}

LayerDefPropertiesCollection::~LayerDefPropertiesCollection() {
    for (LayerDefProperties* def : m_defs)
        def->release();
}

IOruObject* LayerDefPropertiesCollection::clone() const {
    LayerDefPropertiesCollection* copy = new LayerDefPropertiesCollection();
    for (LayerDefProperties* def : m_defs)
        copy->add(def);
    copy->m_ordered = m_ordered;
    copy->m_noDefault = m_noDefault;
    return copy;
}

LayerDefProperties* LayerDefPropertiesCollection::get(int index) {
    if (index < 0 || index >= getCount())
        return nullptr;
    return oruWithRef(m_defs[static_cast<size_t>(index)]);
}

void LayerDefPropertiesCollection::add(LayerDefProperties* def) {
    if (!def)
        return;
    def->addRef();
    m_defs.push_back(def);
}

LayerDefProperties* LayerDefPropertiesCollection::FindName(const COruUString& name) {
    for (LayerDefProperties* def : m_defs)
        if (!def->getName().isEmpty() && def->getName() == name)
            return oruWithRef(def);
    return nullptr;
}

LayerDefProperties* LayerDefPropertiesCollection::FindId(const COruUString& id) {
    for (LayerDefProperties* def : m_defs)
        if (!def->getId().isEmpty() && def->getId() == id)
            return oruWithRef(def);
    return nullptr;
}

// List order outranks the id. Each definition is tested by id and then by name before the next one
// is looked at, so with a first definition named "roads" and a second with id "5", a search for
// name "roads" and id "5" returns the first.
LayerDefProperties* LayerDefPropertiesCollection::FindLayer(const COruUString& name,
                                                            const COruUString& id) {
    for (LayerDefProperties* def : m_defs) {
        // Testing the searched text for emptiness is enough, since a definition equal to it is
        // then not empty either.
        if (!id.isEmpty() && def->getId() == id)
            return oruWithRef(def);
        if (!name.isEmpty() && def->getName() == name)
            return oruWithRef(def);
    }
    return nullptr;
}
