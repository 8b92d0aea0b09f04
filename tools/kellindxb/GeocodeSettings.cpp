/*
 * Copies the style name and the field entries of a layer's geocoding extension into plain strings,
 * and looks up field names by id.
 */
#include "GeocodeSettings.h"

#include "COruObjectList.h"
#include "COruUString.h"
#include "CVxlAttrImpl.h"
#include "IVxlGCField.h"
#include "IVxlLayerGCExtension.h"
#include "OruObjectImpl.h"

namespace {

// A missing attribute and an unset one both read as an empty string.
std::string gsText(CVxlAttrImpl* a) {
    return a && a->isSet() ? a->getString().toUTF8() : std::string();
}

} // namespace

void GeocodeSettings::read(IVxlLayerGCExtension* extension) {
    if (!extension)
        return;
    m_styleName = gsText(extension->getStyleName());
    TOruRef<COruObjectList> fields(extension->getGCFields());
    if (!fields)
        return;
    for (COruPosition* pos = fields->getHeadPosition(); pos;) {
        // getNext() also advances pos, so the `continue` below still moves on.
        TOruRef<IOruObject> o(fields->getNext(pos));
        auto* field = static_cast<IVxlGCField*>(o.get());
        if (!field)
            continue;
        addField(gsText(field->getID()), gsText(field->getName()));
    }
}

bool GeocodeSettings::findFieldName(const std::string& id, std::string& name) const {
    // addField() pushes to both vectors, so one index serves both. `name` is left untouched when
    // nothing matches.
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id) {
            name = m_names[i];
            return true;
        }
    return false;
}
