#include "FeatureClassLayer.h"

#include "CVxlAttrImpl.h"
#include "CVxlLayer.h"
#include "CVxlProperties.h"
#include "CVxlWorkspaces.h"
#include "IVxlLayer.h"
#include "LayerCollection.h"
#include "Properties.h"
#include "ResourceDispenser.h"
#include "kellutil.h"

FeatureClassLayer::~FeatureClassLayer() {
    oruRelease(m_layer);
}

CVxlLayer* FeatureClassLayer::getVxlLayer() {
    return oruWithRef(m_layer);
}

void FeatureClassLayer::getName(COruUString& out) {
    out = m_layer ? m_layer->getName() : COruUString();
}

void FeatureClassLayer::getId(COruUString& out) {
    out = m_layer ? m_layer->getID() : COruUString();
}

int FeatureClassLayer::parse(Display&, COruObjectDictionary*, ResourceDispenser& resources,
                             Properties* properties, LayerCollection& layers, IVxlLayer* element) {
    if (!element || !properties)
        return 0;
    TOruRef<CVxlWorkspaces> workspaces(resources.getWorkspaces());
    TOruRef<CVxlProperties> vxlProperties(properties->getVxlProperties());
    if (!vxlProperties)
        vxlProperties.reset(new CVxlProperties());
    // The service-model layer keeps the workspace list and the properties.
    CVxlLayer* layer = new CVxlLayer(workspaces.get(), vxlProperties.get(),
                                     layers.getVxlLayerList(), properties->getDPI());
    if (!layer->read(element)) {
        COruUString name = element->getName()->getString();
        Formattable arg(name);
        Formattable code(static_cast<int32_t>(layer->getErrorCode()));
        printMsg(1, "kellms", "msgMS_E_CANNOTCREATELAYER", &arg, &code);
        layer->release();
        return 0;
    }
    oruRelease(m_layer);
    m_layer = layer;
    layers.addVxlLayer(layer);
    return 1;
}

int FeatureClassLayer::Draw(Display&, Properties*, LayerCollection&, LayerDefProperties*,
                            int& status) {
    // Drawing goes through the layer's renderer, which the layer model makes.
    status = MAPLAYER_NOTHING_TO_DRAW_WITH;
    return 0;
}

void FeatureClassLayer::printBasicLayerInfo(icu::NumberFormat*, COruUString& out, bool) {
    COruUString name, id;
    getName(name);
    getId(id);
    name.Escape();
    id.Escape();
    out.append(u"name=\"");
    out.append(name);
    out.append(u"\" id=\"");
    out.append(id);
    out.append(u"\"");
}
