#include "VMLayerCollection.h"

#include <unicode/fmtable.h>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "IOruServerOutputStream.h"
#include "IVxlDataset.h"
#include "IVxlLayer.h"
#include "IVxlLayerDef.h"
#include "IVxlLayerList.h"
#include "IVxlProperties.h"
#include "VMConvert.h"
#include "VMLayer.h"
#include "VMUtil.h"
#include "VxlIds.h"
#include "kellutil.h"

VMLayerCollection::~VMLayerCollection() {
    for (VMLayer* l : layers)
        l->release();
}

bool VMLayerCollection::init() {
    CComPtr<IVurEveredInfo> info;
    CComPtr<IMapDescription> description;
    CComPtr<ILayerDescriptions> descriptions;
    if (vurEvered && vmOk(vurEvered->GetServerInfo(mapName, &info)) && info &&
        vmOk(info->get_DefaultMapDescription(&description)) && description)
        vmOk(description->get_LayerDescriptions(&descriptions));
    long count = 0;
    if (descriptions)
        descriptions->get_Count(&count);
    if (count == 0) {
        printMsg(ORU_LEVEL_ERROR, VMS_BUNDLE, "msgNOVALIDLAYERSFOUND");
        return false;
    }
    for (long i = 0; i < count; ++i) {
        CComPtr<ILayerDescription> d;
        descriptions->get_Element(i, &d);
        auto* layer = new VMLayer(this);
        layers.push_back(layer);
        if (!layer->init(d))
            return false;
    }
    return true;
}

bool VMLayerCollection::getInfo(IOruServerOutputStream* out, CFormatter* formatter,
                                bool withEnvelope, bool withFields, bool relativeScale, int dpi,
                                bool withToc, COruUString& tocType) {
    for (size_t i = layers.size(); i-- > 0;) {
        COruUString text(layers[i]->infoLength > 0 ? layers[i]->infoLength : 512);
        if (!layers[i]->getInfo(text, formatter, withEnvelope, withFields, relativeScale, dpi,
                                withToc, tocType))
            return false;
        out->write(text.toUTF8().c_str());
    }
    return true;
}

VMLayer* VMLayerCollection::getLayer(long index) {
    if (index < 0 || size_t(index) >= layers.size())
        return nullptr;
    layers[size_t(index)]->addRef();
    return layers[size_t(index)];
}

VMLayer* VMLayerCollection::findById(long id) {
    for (VMLayer* l : layers)
        if (l->layerId == id) {
            l->addRef();
            return l;
        }
    return nullptr;
}

VMLayer* VMLayerCollection::findById(const COruUString& id) {
    if (id.isEmpty() || !isAllDigits(id))
        return nullptr;
    return findById(id.toLong());
}

bool VMLayerCollection::modifyFrom_Layers(COruObjectList* requestLayers) {
    acetateLayerNames.clear();
    if (!requestLayers)
        return true;
    for (COruPosition* pos = requestLayers->getHeadPosition(); pos;) {
        TOruRef<IOruObject> o(requestLayers->getNext(pos));
        TOruRef<IVxlLayer> layer = oruQuery<IVxlLayer>(o.get(), VXL_IID_LAYER);
        if (!layer)
            continue;
        bool found = false;
        if (layer->getType() && layer->getType()->isSet() &&
            layer->getType()->getString().isEqualTo(COruUString(u"acetate"))) {
            found = true;
            COruUString key = layer->getID() && layer->getID()->isSet()
                                  ? layer->getID()->getString()
                                  : COruUString();
            if (key.isEmpty() && layer->getName() && layer->getName()->isSet())
                key = layer->getName()->getString();
            acetateLayerNames.add(key);
        }
        COruUString fromLayer;
        TOruRef<IVxlDataset> dataset(layer->getDataset());
        if (dataset && dataset->getFromLayer() && dataset->getFromLayer()->isSet())
            fromLayer = dataset->getFromLayer()->getString();
        for (VMLayer* l : layers) {
            if (!found && l->isTheLayer(layer.get())) {
                found = true;
                if (!l->modifyFrom_Layer(layer.get()))
                    return false;
            }
        }
        if (!found) {
            if (!fromLayer.isEmpty()) {
                Formattable arg(fromLayer);
                printMsg(ORU_LEVEL_ERROR, "kellvxl", "msgNOFRMLYER", &arg);
            } else {
                printMsg(ORU_LEVEL_ERROR, VMS_BUNDLE, "msgDYNLAYERNOTSUPPORTED");
            }
        }
    }
    return true;
}

bool VMLayerCollection::modifyFrom_LayerList(IVxlProperties* properties, bool query,
                                             bool reportUnknown) {
    if (!properties)
        return true;
    TOruRef<IVxlLayerList> list(properties->getLayerList());
    return !list || modifyFrom_LayerList(list.get(), query, reportUnknown);
}

bool VMLayerCollection::modifyFrom_LayerList(IVxlLayerList* list, bool query, bool reportUnknown) {
    if (list->getOrder() && list->getOrder()->isSet() && list->getOrder()->getBool())
        for (VMLayer* l : layers)
            l->visible = 0;
    TOruRef<COruObjectList> defs(list->getLayerDefs());
    for (COruPosition* pos = defs ? defs->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> o(defs->getNext(pos));
        TOruRef<IVxlLayerDef> def = oruQuery<IVxlLayerDef>(o.get(), VXL_IID_LAYERDEF);
        if (!def)
            continue;
        bool matched = false;
        for (VMLayer* l : layers)
            if (l->isTheLayer(def.get())) {
                matched = true;
                if (!l->modifyFrom_DefQuery(def.get(), query))
                    return false;
                break;
            }
        if (!matched && reportUnknown) {
            COruUString key;
            if (def->getID() && def->getID()->isSet())
                key = def->getID()->getString();
            else if (def->getName() && def->getName()->isSet())
                key = def->getName()->getString();
            if (acetateLayerNames.find(key) < 0) {
                Formattable arg(key);
                COruUString text;
                getMsg(text, VMS_BUNDLE, "msgUNKNOWNLAYER", &arg);
                setError(text);
                return false;
            }
        }
    }
    return true;
}

bool VMLayerCollection::clearSelectionAndDefinition(ILayerDescriptions* descriptions) {
    for (size_t i = 0; i < layers.size(); ++i) {
        if (descriptions) {
            CComPtr<ILayerDescription> d;
            descriptions->get_Element(long(i), &d);
            if (d) {
                d->putref_SelectionFeatures(nullptr);
                d->put_DrawSelectionBuffer(VARIANT_FALSE);
            }
        }
        CComPtr<ILayer> object;
        object.Attach(layers[i]->getVOLayer());
        if (!object)
            continue;
        CComPtr<ILayerEffects> effects;
        if (SUCCEEDED(
                object->QueryInterface(IID_ILayerEffects, reinterpret_cast<void**>(&effects)))) {
            VARIANT_BOOL supports = 0;
            effects->get_SupportsTransparency(&supports);
            if (supports == VARIANT_TRUE)
                effects->put_Transparency(
                    layers[i]->documentTransparency == 255 ? 0 : layers[i]->documentTransparency);
        }
        CComPtr<IFeatureLayerDefinitionAdmin> admin;
        if (SUCCEEDED(object->QueryInterface(IID_IFeatureLayerDefinitionAdmin,
                                             reinterpret_cast<void**>(&admin))))
            admin->putref_DefinitionSelection(nullptr);
        CComPtr<IGeoFeatureLayer> geo;
        if (layers[i]->documentRenderer &&
            SUCCEEDED(object->QueryInterface(IID_IGeoFeatureLayer, reinterpret_cast<void**>(&geo))))
            geo->putref_Renderer(layers[i]->documentRenderer);
    }
    return true;
}

ILayerDescriptions* VMLayerCollection::getLayerDescriptions(IMapDescription* description) {
    ILayerDescriptions* descriptions = nullptr;
    if (!description || !vmOk(description->get_LayerDescriptions(&descriptions)) || !descriptions)
        return nullptr;
    for (size_t i = 0; i < layers.size(); ++i) {
        VMLayer* l = layers[i];
        CComPtr<ILayerDescription> d;
        descriptions->get_Element(long(i), &d);
        if (!d)
            continue;
        d->put_Visible(l->visible ? VARIANT_TRUE : VARIANT_FALSE);
        if (l->highlightSymbol) {
            d->put_ShowSelectionSymbol(VARIANT_TRUE);
            d->putref_SelectionSymbol(l->highlightSymbol);
        }
        CComPtr<IQueryFilter> combined;
        if (oruS_CombineFilters(l->filters, &combined) && combined) {
            CComPtr<ILayer> object;
            object.Attach(l->getVOLayer());
            oruS_AttemptQueryStringRepair(object, combined);
            CComPtr<IFIDSet> ids;
            if (FAILED(vurEvered->QueryFeatureIDs(mapName, l->layerId, combined, &ids))) {
                CComBSTR star(L"*");
                combined->put_SubFields(star);
                vmOk(vurEvered->QueryFeatureIDs(mapName, l->layerId, combined, &ids));
            }
            d->putref_SelectionFeatures(ids);
        }
        if (l->hasBuffer) {
            d->put_SelectionBufferDistance(l->bufferDistance);
            d->put_DrawSelectionBuffer(VARIANT_TRUE);
        }
    }
    return descriptions;
}

VMLayerCollection* VMLayerCollection::cloneCollection() {
    auto* c = new VMLayerCollection(this);
    for (VMLayer* l : layers) {
        auto* copy = new VMLayer(c);
        copy->copyFrom(l);
        c->layers.push_back(copy);
    }
    return c;
}
