/*
 * Represents one layer of a map: it describes the layer as XML, applies a request's changes to it,
 * and reads its features or raster cells. init has to run first, since it reads the layer's
 * properties from the server and prepares the text pieces that getInfo later joins. The
 * modifyFrom_ methods store filters and visibility, and those that carry a renderer go on to
 * modifyLayer, which can also change the live layer object. modifyLayer and queryFeatures share
 * one path: the query is converted, its filters are combined, and oru_QueryFeatureData reads the
 * rows, from which a buffer can select features in a sibling layer. The renderer and transparency
 * found by init are kept so that modifyLayer can put them back.
 */
#include "VMLayer.h"

#include <unicode/fmtable.h>

#include <cfloat>
#include <cstdio>
#include <limits>
#include <sstream>

#include "Base64Encoder.h"
#include "CFormatter.h"
#include "COruString.h"
#include "CVxlAttrImpl.h"
#include "IOruServerOutputStream.h"
#include "IVxlBuffer.h"
#include "IVxlDataset.h"
#include "IVxlLayer.h"
#include "IVxlLayerDef.h"
#include "IVxlQuery.h"
#include "IVxlRenderer.h"
#include "ScaleHandler.h"
#include "VMConvert.h"
#include "VMLayerCollection.h"
#include "VMUtil.h"
#include "VxlIds.h"
#include "kellfilertns.h"
#include "kellstreamio.h"
#include "kellutil.h"

namespace {
// The label passed to logNullPointer, so that the null reports from this class carry the same
// source name.
const char kLayerFile[] = "./Src/VMLayer";
}

// The layer owns its ScaleHandler through the reference from new, which the destructor releases.
VMLayer::VMLayer(VMLayerCollection* owner)
    : VMContext(owner), collection(owner), scaleHandler(new ScaleHandler()) {}

VMLayer::~VMLayer() {
    scaleHandler->release();
}

// Formats a message with up to three arguments and stores it through setError instead of printing
// it. An absent argument goes to getMsg as null; the empty Formattable behind it just fills its
// place. The present ones live until getMsg has returned.
void VMLayer::textError(const char* key, const COruUString* a, const COruUString* b,
                        const COruUString* c) {
    Formattable fa(a ? *a : COruUString()), fb(b ? *b : COruUString()), fc(c ? *c : COruUString());
    COruUString text;
    getMsg(text, VMS_BUNDLE, key, a ? &fa : nullptr, b ? &fb : nullptr, c ? &fc : nullptr);
    setError(text);
}

// Collects what getInfo, modifyLayer and queryFeatures need later. Missing server objects are at
// first merely logged, and the combined test further down turns them into one error text. False
// leaves the layer partly filled.
bool VMLayer::init(ILayerDescription* description) {
    if (!description)
        return false;
    CComPtr<IVurEveredInfo> info;
    vmOk(vurEvered->GetServerInfo(mapName, &info));
    long id = 0;
    vmOk(description->get_ID(&id));
    layerId = id;
    VARIANT_BOOL v = 0;
    vmOk(description->get_Visible(&v));
    // Visibility is held as -1 or 0, the two values of VARIANT_BOOL, and the modify methods keep
    // to the same pair.
    visible = v ? -1 : 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld", layerId);
    idText = buf;
    COruUString mapText;
    cbstr2ustr(mapName, mapText);

    CComPtr<ILayerInfos> infos;
    if (info)
        vmOk(info->get_LayerInfos(&infos));
    if (!infos)
        logNullPointer(kLayerFile, 130);
    CComPtr<IVurEveredObjects> objects;
    if (FAILED(
            vurEvered->QueryInterface(IID_IVurEveredObjects, reinterpret_cast<void**>(&objects))))
        logNullPointer(kLayerFile, 133);
    CComPtr<ILayerInfo> layerInfo;
    if (infos)
        infos->get_Element(layerId, &layerInfo);
    // Catches a missing infos object as well, because layerInfo then stays null. The layer's name
    // is not known yet, so the message gets an empty third argument.
    if (!layerInfo || !objects) {
        COruUString empty;
        textError("msgDATANOTFOUND", &idText, &mapText, &empty);
        return false;
    }
    vmOk(layerInfo->get_Name(&name));
    COruUString nameText;
    cbstr2ustr(name, nameText);
    CComPtr<ILayer> layer;
    vmOk(objects->get_Layer(mapName, layerId, &layer));
    VARIANT_BOOL valid = 0;
    if (layer)
        vmOk(layer->get_Valid(&valid));
    // valid stays 0 for a null layer, so this one test covers both a missing and a broken layer.
    // The code below uses layer without testing it again.
    if (!valid) {
        textError("msgDATANOTFOUND", &idText, &mapText, &nameText);
        return false;
    }
    vmOk(layerInfo->get_Extent(&extent));
    // A layer without an extent of its own reports the extent of the whole map.
    if (!extent && info)
        vmOk(info->get_Extent(&extent));

    CComBSTR typeText;
    vmOk(layerInfo->get_Type(&typeText));
    VARIANT_BOOL feature = 0;
    vmOk(layerInfo->get_IsFeatureLayer(&feature));
    COruUString type;
    if (feature) {
        isFeatureLayer = 1;
        type = "featureclass";
    } else {
        COruUString t;
        cbstr2ustr(typeText, t);
        // These texts close the type attribute themselves and open the next one. Placed between
        // type=" and the quote added later, the first gives type="image" velmaptype="annotation",
        // so they must not be escaped.
        if (t == COruUString(u"annotation layer") || t == COruUString(u"cad annotation layer"))
            type = "image\" velmaptype=\"annotation";
        else if (t == COruUString(u"group layer"))
            type = "image\" velmaptype=\"group";
        else
            type = "image";
    }
    long parent = -1;
    // Relies on the same open quote: parent 3 appends " parentlayerid="3 and leaves the last quote
    // to layerInfoHead. A negative parent means there is none.
    if (layerInfo->get_ParentLayerID(&parent) == S_OK && parent >= 0) {
        std::snprintf(buf, sizeof buf, "%ld", parent);
        type += COruUString(u"\" parentlayerid=\"") + buf;
    }
    double zoomedOut = 0, zoomedIn = 0;
    vmOk(layerInfo->get_MinScale(&zoomedOut));
    vmOk(layerInfo->get_MaxScale(&zoomedIn));
    COruUString minText, maxText;
    // The names cross over here. The server's maximum scale is the closest view and thus the
    // smaller denominator: a MaxScale of 5000 and a MinScale of 100000 become minText 1:5000 and
    // maxText 1:100000. A value of 0 leaves its text empty, meaning no limit.
    if (zoomedIn > 0) {
        std::snprintf(buf, sizeof buf, "1:%d", int(zoomedIn));
        minText = buf;
    }
    if (zoomedOut > 0) {
        std::snprintf(buf, sizeof buf, "1:%d", int(zoomedOut));
        maxText = buf;
    }
    scaleHandler->setScales(minText, maxText, 0, unitsVel2Oru(mapUnits), 96);
    // Escaped because a quote or ampersand in a layer name would break the attribute.
    COruUString escaped(nameText);
    escaped.Escape();
    // The tag is left without its closing bracket, since getInfo still has to add the scale
    // attributes.
    layerInfoHead = COruUString(u"<LAYERINFO type=\"") + type + "\" name=\"" + escaped +
                    "\" id=\"" + idText + "\"" + " visible=" + (visible ? "\"true\"" : "\"false\"");

    CComPtr<ILayerEffects> effects;
    if (SUCCEEDED(layer->QueryInterface(IID_ILayerEffects, reinterpret_cast<void**>(&effects)))) {
        // A layer without transparency support leaves documentTransparency untouched. modifyLayer
        // takes the value 255 as nothing to restore.
        VARIANT_BOOL supports = 0;
        effects->get_SupportsTransparency(&supports);
        if (supports == VARIANT_TRUE)
            effects->get_Transparency(&documentTransparency);
    }
    if (isFeatureLayer) {
        CComPtr<IFeatureLayer2> f2;
        long shape = 0;
        if (SUCCEEDED(layer->QueryInterface(IID_IFeatureLayer2, reinterpret_cast<void**>(&f2))))
            vmOk(f2->get_ShapeType(&shape));
        const char* kind = nullptr;
        // Several shape codes share one kind, for instance 3 and 13 both become line. The code 9
        // uses the open quote again to add a second attribute. If IFeatureLayer2 is absent, shape
        // stays 0 and ends in the default case, which makes init fail.
        switch (shape) {
        case 1:
        case 2:
            kind = "point";
            break;
        case 3:
        case 13:
            kind = "line";
            break;
        case 4:
            kind = "polygon";
            break;
        case 9:
            kind = "image\" velmaptype=\"multipatch";
            break;
        default:
            printMsg(ORU_LEVEL_ERROR, VMS_BUNDLE, "msgUNKNSHPTYPE");
            return false;
        }
        fclassHead = COruUString(u"<FCLASS type=\"") + kind + "\">\r\n";
        CComPtr<IFeatureLayer> fl;
        CComPtr<IFeatureClass> fc;
        if (SUCCEEDED(layer->QueryInterface(IID_IFeatureLayer, reinterpret_cast<void**>(&fl))))
            vmOk(fl->get_FeatureClass(&fc));
        // Without a feature class there are no shape and ID field names, on which the later
        // queries depend, so init gives up.
        if (!fc) {
            logNullPointer(kLayerFile, 337);
            return false;
        }
        vmOk(fc->get_ShapeFieldName(&shapeFieldName));
        vmOk(fc->get_OIDFieldName(&oidFieldName));
        CComPtr<ILayerFields> fields;
        // One pass builds two things: fieldNames, the comma-separated list used as the subfields
        // of a query, and fieldsText, the FIELD elements that getInfo writes.
        if (SUCCEEDED(layer->QueryInterface(IID_ILayerFields, reinterpret_cast<void**>(&fields)))) {
            long count = 0;
            fields->get_FieldCount(&count);
            CComBSTR names;
            for (long i = 0; i < count; ++i) {
                CComPtr<IField> field;
                CComPtr<IFieldInfo> fieldInfo;
                fields->get_Field(i, &field);
                fields->get_FieldInfo(i, &fieldInfo);
                if (!field)
                    continue;
                CComBSTR fieldName;
                field->get_Name(&fieldName);
                if (i > 0)
                    names.Append(L",");
                names.Append(fieldName.m_str, fieldName.Length());
                printFieldInfo(field, fieldInfo, fieldsText);
            }
            // Moves the finished string over without copying it, and names gives up its ownership.
            fieldNames.Attach(names.Detach());
        }
        CComPtr<IGeoFeatureLayer> geo;
        // Remembered so that modifyLayer can bring back the document's look when a request has
        // neither renderer nor query.
        if (SUCCEEDED(layer->QueryInterface(IID_IGeoFeatureLayer, reinterpret_cast<void**>(&geo))))
            vmOk(geo->get_Renderer(&documentRenderer));
    }
    return true;
}

// Fetches the live layer from the server anew on each call. The caller owns the returned
// reference, which is why the callers use Attach; null means it could not be obtained.
ILayer* VMLayer::getVOLayer() {
    CComPtr<IVurEveredObjects> objects;
    if (!vurEvered || FAILED(vurEvered->QueryInterface(IID_IVurEveredObjects,
                                                       reinterpret_cast<void**>(&objects))))
        return nullptr;
    ILayer* layer = nullptr;
    vmOk(objects->get_Layer(mapName, layerId, &layer));
    return layer;
}

// Appends one LAYERINFO element to out. The fixed parts come from init, while scale limits, number
// format and legend depend on the request.
bool VMLayer::getInfo(COruUString& out, CFormatter* formatter, bool withEnvelope, bool fields,
                      bool relativeScale, int dpi, bool toc, COruUString& tocImageType) {
    const int start = out.length();
    out += layerInfoHead;
    double minimum = 0, maximum = 0;
    if (relativeScale)
        scaleHandler->getAsRelative(minimum, maximum, double(dpi));
    else
        scaleHandler->getAsEPP(minimum, maximum, double(dpi));
    // Writes one scale attribute. A relative limit of 5000 becomes minscale="1:5000"; otherwise
    // the bare number is written.
    auto scale = [&](const char* attr, double value) {
        COruUString text;
        if (formatter)
            formatter->double2str(value, text);
        else {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.15g", value);
            text = buf;
        }
        out += COruUString(attr) + (relativeScale ? "1:" : "") + text + "\"";
    };
    // A minimum of 0 and a maximum of DBL_MAX mean no limit, and the attribute is then left out.
    if (minimum > 0)
        scale(" minscale=\"", minimum);
    if (maximum < DBL_MAX)
        scale(" maxscale=\"", maximum);
    out += ">\r\n";
    // For a feature layer the envelope and fields belong inside FCLASS; for other layers the
    // envelope stands directly in LAYERINFO.
    if (isFeatureLayer) {
        out += fclassHead;
        if (withEnvelope && extent)
            printEnvelope(extent, out, formatter, false);
        if (fields)
            out += fieldsText;
        out += "</FCLASS>\r\n";
    } else if (withEnvelope && extent) {
        printEnvelope(extent, out, formatter, false);
    }
    if (toc)
        printTOC(out, tocImageType);
    out += "</LAYERINFO>\r\n";
    // Remembers the size of this layer's own text from the first call; out may already hold other
    // text, hence the subtraction. Later calls with other options do not change it.
    if (infoLength == 0)
        infoLength = out.length() - start;
    return true;
}

bool VMLayer::printFieldInfo(IField* field, IFieldInfo* fieldInfo, COruUString& out) {
    long type = 0, length = 0, precision = 0, scale = 0;
    field->get_Type(&type);
    field->get_Length(&length);
    field->get_Precision(&precision);
    field->get_Scale(&scale);
    // The field type is the index into this table, so type 4 is written as 12 and type 7 as -98. A
    // type outside 0 to 8 gets 56.
    static const int written[] = {4, 4, 6, 8, 12, 91, -99, -98, 2005};
    int code = type >= 0 && type <= 8 ? written[type] : 56;
    // Types up to 3 report precision and scale, the others length and precision. Type 3 with
    // precision 10 and scale 2 gives size 10, precision 2; type 4 with length 50 gives size 50.
    long size = type <= 3 ? precision : length;
    long prec = type <= 3 ? scale : precision;
    CComBSTR fieldName;
    field->get_Name(&fieldName);
    COruUString nameText;
    cbstr2ustr(fieldName, nameText);
    // The shape field is published under the fixed name #SHAPE#, the same mark queryFeatures
    // searches for in a field list.
    COruUString shown = type == 7 ? COruUString(u"#SHAPE#") : nameText;
    char buf[96];
    // The text begins with the quote that closes the name attribute and leaves the precision value
    // open, so that the alias can follow before the final quote.
    std::snprintf(buf, sizeof buf, "\" type=\"%d\" size=\"%ld\" precision=\"%ld", code, size, prec);
    out += COruUString(u"<FIELD name=\"") + shown + buf;
    if (fieldInfo) {
        CComBSTR alias;
        fieldInfo->get_Alias(&alias);
        COruUString aliasText;
        cbstr2ustr(alias, aliasText);
        // An alias equal to the name adds nothing and is dropped, except for type 7, where the
        // real name is not shown.
        if (!aliasText.isEmpty() && (type == 7 || aliasText != nameText))
            out += COruUString(u"\" alias=\"") + aliasText;
    }
    out += "\" />\r\n";
    return true;
}

// Writes the legend as a TOC element with the swatch images embedded. The text grows in a local
// string, so a return with false leaves out unchanged. getInfo ignores that result and simply
// carries on without a legend.
bool VMLayer::printTOC(COruUString& out, COruUString& imageType) {
    int format = OruConvertORUStringToImageFormat(imageType);
    if (format < 0) {
        Formattable arg(imageType);
        printMsg(ORU_LEVEL_WARNING, VMS_BUNDLE, "msgUNSUPIMGFORMAT", &arg);
        // imageType belongs to the caller, who therefore sees the replacement format after the
        // call.
        imageType = "jpg";
        format = OruConvertORUStringToImageFormat(imageType);
    }
    CComPtr<ILongArray> ids;
    ids.Attach(createObject<ILongArray>(CLSID_LongArray, IID_ILongArray));
    CComPtr<IImageType> type;
    type.Attach(createObject<IImageType>(CLSID_ImageType, IID_IImageType));
    if (!ids || !type)
        return false;
    // The legend is asked for by list, so this one layer goes in as its single entry and is read
    // back as element 0.
    ids->Add(layerId);
    type->put_Format(format < 0 ? 1 : format);
    type->put_ReturnType(0);
    // The swatches are written into the service's output folder.
    if (vurEveredInit) {
        CComBSTR directory;
        ustr2cbstr(outputPath, directory);
        vurEveredInit->put_PhysicalOutputDirectory(directory);
    }
    CComPtr<ILegendInfos> infos;
    if (!vmOk(vurEvered->GetLegendInfo(mapName, ids, nullptr, type, &infos)) || !infos)
        return false;
    CComPtr<ILegendInfo> info;
    infos->get_Element(0, &info);
    if (!info)
        return false;
    COruUString toc(u"<TOC>\r\n");
    long groups = 0;
    info->get_GroupCount(&groups);
    for (long g = 0; g < groups; ++g) {
        CComPtr<ILegendGroup> group;
        info->get_Group(g, &group);
        if (!group)
            return false;
        CComBSTR heading;
        group->get_Heading(&heading);
        COruUString headingText;
        cbstr2ustr(heading, headingText);
        toc += "<TOCGROUP";
        if (!headingText.isEmpty()) {
            headingText.Escape();
            toc += COruUString(u" heading=\"") + headingText + "\"";
        }
        toc += ">\r\n";
        long classes = 0;
        group->get_ClassCount(&classes);
        for (long c = 0; c < classes; ++c) {
            CComPtr<ILegendClass> legendClass;
            group->get_Class(c, &legendClass);
            // A missing class is logged and skipped, while a missing group above abandons the
            // whole legend.
            if (!legendClass) {
                logNullPointer(kLayerFile, 1595);
                continue;
            }
            CComBSTR label, description, image;
            legendClass->get_Label(&label);
            legendClass->get_Description(&description);
            legendClass->get_SymbolImage(&image);
            COruUString l, d, path;
            cbstr2ustr(label, l);
            cbstr2ustr(description, d);
            cbstr2ustr(image, path);
            // Label and description go into attributes and are escaped. The path is not, as it
            // must still name the file on disk.
            l.Escape();
            d.Escape();
            toc += COruUString(u"<TOCCLASS label=\"") + l + "\" description=\"" + d + "\">";
            // The swatch is read in blocks of 1024 bytes, so its size does not matter. If the file
            // cannot be opened, the TOCCLASS element stays empty but keeps its label.
            if (OruFile* f = veloru_fopen(path, "rb")) {
                std::ostringstream encoded;
                Base64Encoder encoder(&encoded, 1);
                unsigned char block[1024];
                size_t n;
                while ((n = veloru_fread(block, 1, sizeof block, f)) > 0)
                    encoder.Put(block, unsigned(n));
                // Base64 works on groups of three bytes, so a remainder of one or two bytes has to
                // be flushed before the text is taken from the stream.
                encoder.InputFinished();
                veloru_fclose(f);
                // The swatch is needed just once; left in place, such files would pile up in the
                // output folder. It is closed first because Windows normally refuses to delete an
                // open file.
                veloru_deleteFile(path);
                toc += encoded.str().c_str();
            }
            toc += "</TOCCLASS>\r\n";
        }
        toc += "</TOCGROUP>\r\n";
    }
    toc += "</TOC>\r\n";
    out += toc;
    return true;
}

// Makes this layer a working copy for another set of changes. The highlight symbol and combined
// filter are cloned, so altering them here does not reach the other layer. The prepared XML pieces
// and the scale limits are not carried over.
void VMLayer::copyFrom(VMLayer* other) {
    isFeatureLayer = other->isFeatureLayer;
    layerId = other->layerId;
    idText = other->idText;
    name = other->name;
    visible = other->visible;
    extent = other->extent;
    hasBuffer = other->hasBuffer;
    bufferDistance = other->bufferDistance;
    shapeFieldName = other->shapeFieldName;
    oidFieldName = other->oidFieldName;
    fieldNames = other->fieldNames;
    documentRenderer = other->documentRenderer;
    documentTransparency = other->documentTransparency;
    // The copy starts with an empty filter list; the filters gathered by the other layer stay
    // there.
    filters.Attach(createObject<IArray>(CLSID_Array, IID_IArray));
    if (!filters)
        logNullPointer(kLayerFile, 1712);
    // Leaves *out null unless each step succeeds, so an object that does not support IClone is
    // dropped instead of being shared.
    auto cloneOf = [](IUnknown* object, REFIID iid, void** out) {
        *out = nullptr;
        CComPtr<IClone> clone, copy;
        if (object &&
            SUCCEEDED(object->QueryInterface(IID_IClone, reinterpret_cast<void**>(&clone))) &&
            SUCCEEDED(clone->Clone(&copy)) && copy)
            copy->QueryInterface(iid, out);
    };
    // The pointer is emptied first, because its address is then filled from outside and an old
    // reference would be lost.
    highlightSymbol.Release();
    cloneOf(other->highlightSymbol, IID_ISymbol, reinterpret_cast<void**>(&highlightSymbol));
    combinedFilter.Release();
    cloneOf(other->combinedFilter, IID_IQueryFilter, reinterpret_cast<void**>(&combinedFilter));
}

// Gives null when the layer belongs to no collection. Callers keep the result in a TOruRef, which
// releases it.
VMLayer* VMLayer::findSibling(long id) {
    return collection ? collection->findById(id) : nullptr;
}

// ---------------------------------------------------------------- changes

bool VMLayer::isTheLayer(IVxlLayerDef* def) {
    // IDs are compared as text, so "03" does not match layer 3, and a definition without an ID
    // matches no layer.
    CVxlAttrImpl* id = def ? def->getID() : nullptr;
    return id && id->isSet() && id->getString() == idText;
}

// Matches a request's own layer to this one through its dataset's source layer ID. The type must
// be featureclass, and an unset source never matches.
bool VMLayer::isTheLayer(IVxlLayer* layer) {
    if (!layer || !layer->getType() || !layer->getType()->isSet() ||
        !layer->getType()->getString().isEqualTo(COruUString(u"featureclass")))
        return false;
    TOruRef<IVxlDataset> dataset(layer->getDataset());
    COruUString from;
    if (dataset && dataset->getFromLayer() && dataset->getFromLayer()->isSet())
        from = dataset->getFromLayer()->getString();
    return !from.isEmpty() && from == idText;
}

// Here a missing visible attribute means hidden, whereas modifyFrom_LayerDef then keeps the
// present state. Unless just the visibility is wanted, the change goes into the live layer's
// definition.
bool VMLayer::modifyFrom_DefQuery(IVxlLayerDef* def, bool visibilityOnly) {
    bool show = def->getVisible() && def->getVisible()->isSet() && def->getVisible()->getBool();
    if (visibilityOnly) {
        visible = show ? -1 : 0;
        return true;
    }
    TOruRef<IVxlRenderer> renderer(def->getRenderer());
    TOruRef<IVxlQuery> query(def->getQuery());
    return modifyLayer(show ? -1 : 0, renderer.get(), query.get(), true);
}

// Stores visibility and filters in this object and leaves the live layer alone. The renderer of
// the definition is not used on this path.
bool VMLayer::modifyFrom_LayerDef(IVxlLayerDef* def, bool visibilityOnly) {
    if (def->getVisible() && def->getVisible()->isSet())
        visible = def->getVisible()->getBool() ? -1 : 0;
    if (visibilityOnly)
        return true;
    TOruRef<IVxlQuery> query(def->getQuery());
    if (query) {
        VMQueryConvertor convertor(this);
        CComPtr<IArray> converted;
        converted.Attach(convertor.convertQuery(query.get(), false));
        addArray(filters, converted);
        // Set only when the query has a buffer, so one found by an earlier call stays in force.
        if (convertor.hasBuffer) {
            hasBuffer = true;
            bufferDistance = convertor.bufferDistance;
        }
    }
    return true;
}

// Starts from the present visibility, so an unset attribute keeps it. Passing false for
// toDefinition means the query and renderer are not written into the live layer.
bool VMLayer::modifyFrom_Layer(IVxlLayer* layer) {
    short v = visible;
    if (layer->getVisible() && layer->getVisible()->isSet())
        v = layer->getVisible()->getBool() ? -1 : 0;
    TOruRef<IVxlRenderer> renderer(layer->getRenderer());
    TOruRef<IVxlQuery> query(layer->getQuery());
    bool ok = modifyLayer(v, renderer.get(), query.get(), false);
    // modifyLayer may have taken a symbol from a simple renderer; it is not kept on this path.
    highlightSymbol.Release();
    return ok;
}

// Returns the previous value, or 0 when the layer cannot be transparent, so 0 alone does not tell
// the two cases apart. The scale runs from 0 for opaque to 100 for invisible.
short VMLayer::modifyLayerTransparency(ILayer* layer, short transparency) {
    CComPtr<ILayerEffects> effects;
    if (!layer ||
        FAILED(layer->QueryInterface(IID_ILayerEffects, reinterpret_cast<void**>(&effects))))
        return 0;
    VARIANT_BOOL supports = 0;
    effects->get_SupportsTransparency(&supports);
    if (supports != VARIANT_TRUE)
        return 0;
    short old = 0;
    effects->get_Transparency(&old);
    vmOk(effects->put_Transparency(transparency));
    return old;
}

// Limits the live layer to the features that match the filter. They are selected first and the
// selection becomes the definition, which works for a spatial filter as well as for an attribute
// one.
bool VMLayer::setLayerDefFilter(VMLayer* layer, IQueryFilter* filter) {
    if (!layer)
        return false;
    CComPtr<ILayer> object;
    object.Attach(layer->getVOLayer());
    CComPtr<IFeatureLayerDefinitionAdmin> admin;
    CComPtr<IFeatureLayer> feature;
    if (!object ||
        FAILED(object->QueryInterface(IID_IFeatureLayerDefinitionAdmin,
                                      reinterpret_cast<void**>(&admin))) ||
        FAILED(object->QueryInterface(IID_IFeatureLayer, reinterpret_cast<void**>(&feature))))
        return false;
    CComPtr<IFeatureClass> fc;
    if (!vmOk(feature->get_FeatureClass(&fc)) || !fc)
        return false;
    CComPtr<ISelectionSet> selection;
    if (!vmOk(fc->Select(filter, 1, 1, nullptr, &selection)))
        return false;
    return vmOk(admin->putref_DefinitionSelection(selection));
}

// Sets a converted renderer on the live layer. symbol is cleared at the start, and whatever comes
// back in it belongs to the caller. A layer that cannot take a renderer still counts as success;
// false is returned just for a null layer.
bool VMLayer::setLayerDefRenderer(VMLayer* layer, IVxlRenderer* renderer, ISymbol*& symbol) {
    symbol = nullptr;
    if (!layer)
        return false;
    CComPtr<ILayer> object;
    object.Attach(layer->getVOLayer());
    CComPtr<IGeoFeatureLayer> geo;
    if (!object || !renderer ||
        FAILED(object->QueryInterface(IID_IGeoFeatureLayer, reinterpret_cast<void**>(&geo))))
        return true;
    double opacity = 1.0;
    CComPtr<IFeatureRenderer> engine;
    engine.Attach(convertVxlRenderer(renderer, layer, opacity, symbol));
    if (engine) {
        vmOk(geo->putref_Renderer(engine));
        // Limits opacity to the range 0 to 1 before turning it into transparency: 0.75 gives 25,
        // and 1.5 is cut to 1 and gives 0.
        opacity = opacity < 0 ? 0 : opacity > 1 ? 1 : opacity;
        modifyLayerTransparency(object, short((1 - opacity) * 100));
    }
    return true;
}

// Tells five cases apart in this order: no query and no renderer, renderer alone, query without
// buffer, buffer without target, and buffer with target. In the last case the filter goes to the
// target layer instead of this one. Failure can come from that case alone.
bool VMLayer::modifyLayer(short v, IVxlRenderer* renderer, IVxlQuery* query, bool toDefinition) {
    visible = v;
    CComPtr<ILayer> object;
    object.Attach(getVOLayer());
    // A null selection lifts the limit set by an earlier setLayerDefFilter, so the layer shows its
    // features again.
    auto clearDefinition = [&]() {
        CComPtr<IFeatureLayerDefinitionAdmin> admin;
        if (object && SUCCEEDED(object->QueryInterface(IID_IFeatureLayerDefinitionAdmin,
                                                       reinterpret_cast<void**>(&admin))))
            admin->putref_DefinitionSelection(nullptr);
    };
    // Nothing to apply, so the layer goes back to the document's renderer and transparency as
    // saved by init.
    if (!query && !renderer) {
        CComPtr<IGeoFeatureLayer> geo;
        if (object && documentRenderer &&
            SUCCEEDED(object->QueryInterface(IID_IGeoFeatureLayer, reinterpret_cast<void**>(&geo))))
            geo->putref_Renderer(documentRenderer);
        if (object && documentTransparency != 255)
            modifyLayerTransparency(object, documentTransparency);
        if (hasBuffer)
            highlightSymbol.Release();
        clearDefinition();
        visible = v;
        return true;
    }
    if (!query) {
        if (toDefinition) {
            ISymbol* symbol = nullptr;
            setLayerDefRenderer(this, renderer, symbol);
            // setLayerDefRenderer hands over a reference, and this case has no use for the symbol.
            if (symbol)
                symbol->Release();
        }
        clearDefinition();
        visible = v;
        return true;
    }
    TOruRef<IVxlBuffer> bufferElement(query->getBuffer());
    // A buffer is built from shapes, so the conversion is told whether geometry has to be read.
    const bool withBuffer = bufferElement.get() != nullptr;
    VMQueryConvertor convertor(this);
    CComPtr<IArray> converted;
    converted.Attach(convertor.convertQuery(query, withBuffer));
    combinedFilter.Release();
    // A query that gives no combined filter changes the visibility, leaves the filter list as it
    // was, and is not treated as an error.
    if (!oruS_CombineFilters(converted, &combinedFilter) || !combinedFilter)
        return true;
    oruS_AttemptQueryStringRepair(object, combinedFilter);
    if (!convertor.hasBuffer) {
        if (toDefinition)
            setLayerDefFilter(this, combinedFilter);
        if (filters)
            filters->Add(combinedFilter);
        // Just a simple renderer supplies a highlight symbol. The converted renderer r itself is
        // discarded at the end of the block.
        TOruRef<IOruObject> simple(renderer ? renderer->queryInterface(VXL_IID_SIMPLERENDERER)
                                            : nullptr);
        if (simple) {
            double opacity = 1;
            ISymbol* symbol = nullptr;
            CComPtr<IFeatureRenderer> r;
            r.Attach(convertVxlRenderer(renderer, this, opacity, symbol));
            // Attach takes over the reference returned by the conversion, so the symbol must not
            // be released here.
            highlightSymbol.Attach(symbol);
            // Transparency 100 hides the layer's normal drawing, while the symbol remains stored
            // for the highlight.
            if (highlightSymbol && toDefinition)
                modifyLayerTransparency(object, 100);
        }
        visible = v;
        return true;
    }
    // With no target the buffer is not computed here. The filter and the distance are stored, and
    // hasBuffer marks them for later use.
    if (!convertor.hasTarget) {
        highlightSymbol.Release();
        if (toDefinition)
            setLayerDefFilter(this, combinedFilter);
        if (filters)
            filters->Add(combinedFilter);
        hasBuffer = true;
        bufferDistance = convertor.bufferDistance;
        if (toDefinition)
            modifyLayerTransparency(object, 100);
        visible = v;
        return true;
    }
    // A layer cannot be the target of its own buffer; this is refused before any features are
    // read.
    if (convertor.targetId == layerId) {
        COruUString idArg = idText;
        textError("msgTRGTLAYERTHESAME", &idArg);
        return false;
    }
    TOruRef<VMLayer> target(findSibling(convertor.targetId));
    if (!target) {
        printMsg(ORU_LEVEL_ERROR, VMS_BUNDLE, "msgTRGTLAYERNOTFOUND");
        return false;
    }
    CComPtr<IQueryFilter> source;
    oruS_CombineFilters(converted, &source);
    if (!source) {
        textError("msgQUERYFEATURESFAILED");
        return false;
    }
    oruS_AttemptQueryStringRepair(object, source);
    CComPtr<IRecordSet> records;
    // The first attempt asks for the query's own fields. If that fails, "*" makes
    // oru_QueryFeatureData put in the visible fields, which gets past a field list the table does
    // not accept.
    if (FAILED(oru_QueryFeatureData(mapName, layerId, source, &records))) {
        CComBSTR all(L"*");
        source->put_SubFields(all);
        if (FAILED(oru_QueryFeatureData(mapName, layerId, source, &records))) {
            textError("msgQUERYFEATURESFAILED");
            return false;
        }
    }
    CComPtr<ICursor> cursor;
    records->get_Cursor(VARIANT_FALSE, &cursor);
    if (!cursor) {
        logNullPointer(kLayerFile, 1270);
        return false;
    }
    CComPtr<IQueryFilter> spatial;
    // Turns the rows of this layer into one buffer and returns a filter for the target's features,
    // using the target's field list and shape field.
    spatial.Attach(buildBuffer_SFilter(cursor, featureSpatialReference, convertor.bufferDistance,
                                       target.get()));
    if (!spatial)
        return false;
    CComPtr<ISpatialReference> mapReference;
    if (map)
        map->get_SpatialReference(&mapReference);
    // Delivers the target's shapes in the map's system. Without a map the reference passed is
    // null.
    spatial->putref_OutputSpatialReference(target->shapeFieldName, mapReference);
    if (target->filters)
        target->filters->Add(spatial);
    if (toDefinition) {
        // The live target is limited to the features in the buffer and its normal drawing is
        // hidden.
        setLayerDefFilter(target.get(), spatial);
        CComPtr<ILayer> targetObject;
        targetObject.Attach(target->getVOLayer());
        modifyLayerTransparency(targetObject, 100);
    }
    target->visible = v;
    // The query inside the buffer narrows the target further; its filters join the spatial one in
    // the target's list.
    if (convertor.targetFilters)
        addArray(target->filters, convertor.targetFilters);
    target->highlightSymbol.Release();
    return true;
}

// ---------------------------------------------------------------- queries

HRESULT VMLayer::oru_QueryFeatureData(BSTR map, long id, IQueryFilter* filter,
                                      IRecordSet** recordSet) {
    // Opens a record set on one layer, found by map name and ID. The output is cleared before
    // anything can fail, so after an error the caller holds null and not a stale pointer.
    if (!recordSet)
        return E_POINTER;
    *recordSet = nullptr;
    CComPtr<IVurEveredObjects> objects;
    CComPtr<ILayer> layer;
    if (vurEvered && SUCCEEDED(vurEvered->QueryInterface(IID_IVurEveredObjects,
                                                         reinterpret_cast<void**>(&objects))))
        vmOk(objects->get_Layer(map, id, &layer));
    CComPtr<IFeatureLayer> feature;
    // Asks for IFeatureLayer purely as a test, so that a layer without features is refused with
    // E_INVALIDARG.
    if (!layer ||
        FAILED(layer->QueryInterface(IID_IFeatureLayer, reinterpret_cast<void**>(&feature))))
        return E_INVALIDARG;
    CComPtr<ITable> table;
    layer->QueryInterface(IID_ITable, reinterpret_cast<void**>(&table));
    // Refers to the caller's filter and not to a copy, so the SubFields written below remain in it
    // after the call. A null filter is replaced by a new one without conditions.
    CComPtr<IQueryFilter> used = filter;
    if (!used)
        used.Attach(createObject<IQueryFilter>(CLSID_SpatialFilter, IID_IQueryFilter));
    CComBSTR sub;
    used->get_SubFields(&sub);
    // An empty list or "*" is replaced by the visible fields. With ID and NAME visible and CODE
    // hidden, the query asks for "ID,NAME". Without a visible field the list stays as it was.
    if (sub.Length() == 0 || (sub.Length() == 1 && sub.m_str[0] == L'*')) {
        CComPtr<ILayerFields> fields;
        CComBSTR names;
        if (SUCCEEDED(layer->QueryInterface(IID_ILayerFields, reinterpret_cast<void**>(&fields)))) {
            long n = 0;
            fields->get_FieldCount(&n);
            for (long i = 0; i < n; ++i) {
                CComPtr<IFieldInfo> info;
                CComPtr<IField> field;
                fields->get_FieldInfo(i, &info);
                fields->get_Field(i, &field);
                VARIANT_BOOL shown = 0;
                if (info)
                    info->get_Visible(&shown);
                // A field without field information counts as hidden, because shown keeps its 0.
                if (!shown || !field)
                    continue;
                CComBSTR fieldName;
                field->get_Name(&fieldName);
                if (names.Length())
                    names.Append(L",");
                names.Append(fieldName.m_str, fieldName.Length());
            }
        }
        if (names.Length())
            used->put_SubFields(names);
    }
    CComPtr<IRecordSetInit> init;
    init.Attach(createObject<IRecordSetInit>(CLSID_RecordSet, IID_IRecordSetInit));
    if (!init || FAILED(init->SetSourceTable(table, used)))
        return E_FAIL;
    // The row limit is set before the record set is handed out, so the cursors callers open later
    // are subject to it.
    init->put_MaxRecordCount(maxRecordCount);
    return init->QueryInterface(IID_IRecordSet, reinterpret_cast<void**>(recordSet));
}

// Gathers the shapes of the remaining rows in one bag and buffers them together, using up the
// cursor. A buffer passed in is released and replaced, so the argument must be null or a valid
// reference; the new one belongs to the caller.
bool VMLayer::buildBuffer(ICursor* cursor, double distance, IGeometry*& buffer) {
    CComPtr<IGeometryCollection> bag;
    bag.Attach(createObject<IGeometryCollection>(CLSID_GeometryBag, IID_IGeometryCollection));
    if (!bag)
        logNullPointer(kLayerFile, 2050);
    CComPtr<IFeatureCursor> features;
    if (!cursor ||
        FAILED(cursor->QueryInterface(IID_IFeatureCursor, reinterpret_cast<void**>(&features))))
        return false;
    for (;;) {
        CComPtr<IFeature> feature;
        // The end of the rows is reported as S_FALSE, which a FAILED test would take for success.
        if (features->NextFeature(&feature) != S_OK || !feature)
            break;
        CComPtr<IGeometry> shape;
        feature->get_Shape(&shape);
        if (shape && bag)
            bag->AddGeometry(shape);
    }
    CComPtr<ITopologicalOperator> topo;
    // A bag that could not be created was merely logged above; this is where it ends the method.
    if (!bag ||
        FAILED(bag->QueryInterface(IID_ITopologicalOperator, reinterpret_cast<void**>(&topo)))) {
        logNullPointer(kLayerFile, 2086);
        return false;
    }
    // Cleans up the topology of the collected shapes, which Buffer depends on.
    topo->Simplify();
    if (buffer) {
        buffer->Release();
        buffer = nullptr;
    }
    if (FAILED(topo->Buffer(distance, &buffer)) || !buffer) {
        textError("msgBUFFERFAILED");
        return false;
    }
    return true;
}

// Returns a filter the caller owns, or null when the buffer fails, in which case the cause has
// already been logged or stored where buildBuffer reports one.
IQueryFilter* VMLayer::buildBuffer_SFilter(ICursor* cursor, ISpatialReference* reference,
                                           double distance, VMLayer* target) {
    IGeometry* geometry = nullptr;
    if (!buildBuffer(cursor, distance, geometry))
        return nullptr;
    // Tells which system the buffer's coordinates are in before the filter is used on the target,
    // whose own system may differ.
    geometry->putref_SpatialReference(reference);
    CComBSTR empty(L"");
    IQueryFilter* f = VMQueryConvertor::createSpatialFilter(empty, target->fieldNames, 1, 0,
                                                            target->shapeFieldName, geometry);
    geometry->Release();
    return f;
}

// Success has two forms. Normally cursor holds the rows, from this layer or from the buffer's
// target; for a buffer without a target, cursor stays null and buffer holds the geometry. The
// caller owns whichever is set, and subfields tells which fields to write.
bool VMLayer::queryFeatures(ILayer* layerObject, IVxlQuery* query, ICursor*& cursor,
                            IGeometry*& buffer, VMSubfieldsFilter& subfields, bool geometryNeeded) {
    cursor = nullptr;
    buffer = nullptr;
    VMQueryConvertor convertor(this);
    CComPtr<IArray> converted;
    if (query) {
        // A buffer is made of the shapes of the features read.
        TOruRef<IVxlBuffer> hasBuffer(query->getBuffer());
        converted.Attach(convertor.convertQuery(query, geometryNeeded || hasBuffer));
    } else {
        // No query: every feature with every field.
        converted.Attach(createObject<IArray>(CLSID_Array, IID_IArray));
        CComPtr<IQueryFilter> all;
        all.Attach(createObject<IQueryFilter>(CLSID_QueryFilter, IID_IQueryFilter));
        if (converted && all) {
            all->put_SubFields(fieldNames);
            converted->Add(all);
        }
        // Fills in what convertQuery would have supplied, so the code below need not know whether
        // there was a query.
        cbstr2ustr(fieldNames, convertor.subfields);
        convertor.hasGeometryField = true;
    }
    // Taken from the convertor and not from the filter, whose SubFields may be widened during the
    // query. The output thus stays limited to the requested fields.
    subfields.init(convertor.subfields);
    subfields.initShapeField(convertor.hasGeometryField || geometryNeeded);
    CComPtr<IQueryFilter> combined;
    if (!oruS_CombineFilters(converted, &combined) || !combined)
        return false;
    oruS_AttemptQueryStringRepair(layerObject, combined);
    CComPtr<IRecordSet> records;
    // Uses the same second attempt with "*" as modifyLayer; an error is stored once both have
    // failed.
    if (FAILED(oru_QueryFeatureData(mapName, layerId, combined, &records))) {
        CComBSTR all(L"*");
        combined->put_SubFields(all);
        if (FAILED(oru_QueryFeatureData(mapName, layerId, combined, &records))) {
            textError("msgQUERYFEATURESFAILED");
            return false;
        }
    }
    CComPtr<ICursor> rows;
    vmOk(records->get_Cursor(VARIANT_FALSE, &rows));
    if (!convertor.hasBuffer) {
        if (!rows) {
            logNullPointer(kLayerFile, 1836);
            textError("msgQUERYFEATURESFAILED");
            return false;
        }
        // Detach passes the reference on; otherwise rows would release the cursor on return.
        cursor = rows.Detach();
        return true;
    }
    if (!rows) {
        logNullPointer(kLayerFile, 1870);
        textError("msgQUERYFEATURESFAILED");
        return false;
    }
    // The buffer geometry itself is the answer here. buildBuffer can fill it directly because it
    // was set to null at the start.
    if (!convertor.hasTarget)
        return buildBuffer(rows, convertor.bufferDistance, buffer);
    if (convertor.targetId == layerId) {
        COruUString idArg = idText;
        textError("msgTRGTLAYERTHESAME", &idArg);
        return false;
    }
    TOruRef<VMLayer> target(findSibling(convertor.targetId));
    if (!target) {
        textError("msgTRGTLAYERNOTFOUND");
        return false;
    }
    CComPtr<IQueryFilter> filter;
    filter.Attach(
        buildBuffer_SFilter(rows, featureSpatialReference, convertor.bufferDistance, target.get()));
    if (!filter)
        return false;
    if (convertor.targetFilters) {
        // The BUFFER's own query decides the output fields.
        long n = 0;
        convertor.targetFilters->get_Count(&n);
        CComPtr<IUnknown> first;
        if (n > 0)
            convertor.targetFilters->get_Element(0, &first);
        CComPtr<IQueryFilter> inner;
        if (first)
            first->QueryInterface(IID_IQueryFilter, reinterpret_cast<void**>(&inner));
        if (inner) {
            CComBSTR sub;
            inner->get_SubFields(&sub);
            COruUString usub;
            cbstr2ustr(sub, usub);
            // The fields noted for this layer no longer apply once the target's rows are returned,
            // so they are cleared first. In "NAME,#SHAPE#" the mark is found at index 5 and the
            // shape is written; "NAME" gives -1 and no shape.
            subfields.reset();
            subfields.init(usub);
            subfields.initShapeField(usub.indexOf(COruUString(u"#SHAPE#")) >= 0);
        }
    }
    // Asks for the target's shapes in the feature reference, whereas modifyLayer uses the map's
    // reference for drawing.
    filter->putref_OutputSpatialReference(target->shapeFieldName, featureSpatialReference);
    CComPtr<IArray> all;
    all.Attach(createObject<IArray>(CLSID_Array, IID_IArray));
    if (!all)
        logNullPointer(kLayerFile, 1978);
    // Merges the buffer area with the buffer's own query, so that a single filter can be run on
    // the target.
    if (all) {
        all->Add(filter);
        addArray(all, convertor.targetFilters);
    }
    CComPtr<IQueryFilter> targetFilter;
    if (!oruS_CombineFilters(all, &targetFilter) || !targetFilter) {
        textError("msgQUERYFEATURESFAILED");
        return false;
    }
    // Has to be emptied before its address is passed again, or the reference to the first record
    // set would be lost.
    records.Release();
    if (FAILED(target->oru_QueryFeatureData(mapName, target->layerId, targetFilter, &records))) {
        CComBSTR star(L"*");
        targetFilter->put_SubFields(star);
        if (FAILED(
                target->oru_QueryFeatureData(mapName, target->layerId, targetFilter, &records))) {
            textError("msgQUERYFEATURESFAILED");
            return false;
        }
    }
    CComPtr<ICursor> targetRows;
    records->get_Cursor(VARIANT_FALSE, &targetRows);
    if (!targetRows) {
        logNullPointer(kLayerFile, 2029);
        textError("msgQUERYFEATURESFAILED");
        return false;
    }
    cursor = targetRows.Detach();
    return true;
}

// ---------------------------------------------------------------- raster identify

bool VMLayer::getRasterInfo(IPoint* point, IOruServerOutputStream* output, CFormatter*) {
    // Tries the layer as a raster, then as a raster catalog, and answers with an error if it is
    // neither. The answer is built in text first, so the error path sends none of it.
    CComPtr<ILayer> object;
    object.Attach(getVOLayer());
    COruUString text(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML version=\"1.1\">\r\n"
                     u"<RESPONSE>\r\n<RASTER_INFO>\r\n");
    CComPtr<IRasterLayer> raster;
    CComPtr<IRasterCatalogLayer> catalog;
    if (object &&
        SUCCEEDED(object->QueryInterface(IID_IRasterLayer, reinterpret_cast<void**>(&raster)))) {
        identifyRaster(point, raster, text);
    } else if (object && SUCCEEDED(object->QueryInterface(IID_IRasterCatalogLayer,
                                                          reinterpret_cast<void**>(&catalog)))) {
        identifyRasterCatalog(point, catalog, text);
    } else {
        COruUString n;
        cbstr2ustr(name, n);
        // Formattable has several numeric constructors; the cast from long picks one of them
        // without ambiguity.
        Formattable a{int32_t(layerId)}, b{n};
        COruUString message;
        getMsg(message, VMS_BUNDLE, "msgNOTRASTERLAYER", &a, &b);
        printMsg(ORU_LEVEL_ERROR, message);
        sendError(message, output);
        return false;
    }
    text += "</RASTER_INFO>\r\n</RESPONSE>\r\n</VELXML>\r\n";
    output->write(text.toUTF8().c_str());
    return output->finish() != 0;
}

// Brings the point into the map's system and then lets getRasterData take it on to the raster's
// system. The caller's point object is changed by both steps.
bool VMLayer::identifyRaster(IPoint* point, IRasterLayer* layer, COruUString& out) {
    out += "<BANDS>\r\n";
    CComPtr<ISpatialReference> mapReference;
    if (map)
        vmOk(map->get_SpatialReference(&mapReference));
    if (mapReference)
        vmOk(point->Project(mapReference));
    getRasterData(point, layer, out);
    out += "</BANDS>\r\n";
    return true;
}

// Cuts a path down to its last part: "data/dem.tif" has its slash at 4 and gives "dem.tif". A
// backslash counts just when there is no slash. With no separator, or with one at the very start
// alone, the path is returned whole.
COruUString VMLayer::rasterItemName(const COruUString& path) {
    int at = path.lastIndexOf(u'/');
    if (at < 0)
        at = path.lastIndexOf(u'\\');
    if (at <= 0)
        return path;
    return COruUString(path.tempSubString(at + 1));
}

// Writes one BANDS element for each item whose footprint contains the point, so overlapping items
// give several. An empty catalog writes none and still succeeds.
bool VMLayer::identifyRasterCatalog(IPoint* point, IRasterCatalogLayer* layer, COruUString& out) {
    long count = 0;
    if (!vmOk(layer->get_ItemCount(&count)) || count <= 0)
        return true;
    for (long i = 0; i < count; ++i) {
        CComPtr<IGeometry> footprint;
        vmOk(layer->get_ItemFootprint(i, &footprint));
        CComPtr<IRelationalOperator> relation;
        if (!footprint || FAILED(footprint->QueryInterface(IID_IRelationalOperator,
                                                           reinterpret_cast<void**>(&relation)))) {
            logNullPointer(kLayerFile, 2241);
            continue;
        }
        VARIANT_BOOL contains = VARIANT_FALSE;
        if (!vmOk(relation->Contains(point, &contains)) || contains != VARIANT_TRUE)
            continue;
        CComBSTR itemName;
        vmOk(layer->get_ItemName(i, &itemName));
        COruUString path;
        cbstr2ustr(itemName, path);
        out += COruUString(u"<BANDS rasterid=\"") + rasterItemName(path) + "\">\r\n";
        CComPtr<IRaster> itemRaster;
        vmOk(layer->get_ItemRaster(i, &itemRaster));
        CComPtr<IRasterLayer> rasterLayer;
        // The item is available just as a raster, so a temporary layer is put around it to let
        // getRasterData serve both kinds of source.
        rasterLayer.Attach(createObject<IRasterLayer>(CLSID_RasterLayer, IID_IRasterLayer));
        CComPtr<IRasterLayerInit> init;
        if (rasterLayer)
            rasterLayer->QueryInterface(IID_IRasterLayerInit, reinterpret_cast<void**>(&init));
        // The BANDS tag is already open at this point, so a failure is logged and the element is
        // closed empty.
        if (!init) {
            logNullPointer(kLayerFile, 2277);
        } else {
            vmOk(init->CreateFromRaster(itemRaster));
            getRasterData(point, rasterLayer, out);
        }
        out += "</BANDS>\r\n";
    }
    return true;
}

// Writes one BAND element per readable band. A raster without a usable grid adds nothing and still
// returns true.
bool VMLayer::getRasterData(IPoint* point, IRasterLayer* layer, COruUString& out) {
    // The point in the raster's own system (the caller's point changes).
    CComPtr<ISpatialReference> rasterReference;
    vmOk(layer->get_SpatialReference(&rasterReference));
    if (rasterReference)
        vmOk(point->Project(rasterReference));
    double x = 0, y = 0;
    point->get_X(&x);
    point->get_Y(&y);
    long width = 0, height = 0;
    CComPtr<IEnvelope> grid;
    if (!vmOk(layer->QueryGrid(&width, &height, &grid)) || !grid || width <= 0 || height <= 0)
        return true;
    double xmin, ymin, xmax, ymax;
    grid->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    // Converts map units to cells. With x from 0 to 100 over 50 columns a cell is 2 wide, so x 11
    // gives column 5.5. Rows count down from the top edge: with the same range in y, y 90 gives
    // row 5.
    double column = (x - xmin) / ((xmax - xmin) / double(width));
    double row = (ymax - y) / ((ymax - ymin) / double(height));
    long bands = 0;
    vmOk(layer->get_BandCount(&bands));
    for (long b = 0; b < bands; ++b) {
        CComBSTR bandName;
        vmOk(layer->get_BandName(b, &bandName));
        VARIANT value;
        VariantInit(&value);
        // A band that cannot be read is left out and the others are still written.
        if (!vmOk(layer->ReadPixel(b, column, row, &value)))
            continue;
        VARIANT asText;
        VariantInit(&asText);
        // Cell values may come in different numeric types, so the system turns them into text. If
        // that fails, asText holds no string and the value attribute is written empty.
        VariantChangeType(&asText, &value, 0, VT_BSTR);
        CComBSTR holder;
        // holder takes over the string and frees it, which is why asText is not cleared while
        // value is.
        holder.Attach(asText.vt == VT_BSTR ? asText.bstrVal : nullptr);
        COruUString bn, bv;
        cbstr2ustr(bandName, bn);
        cbstr2ustr(holder, bv);
        out += COruUString(u"<BAND number=\"") + bn + "\" value=\"" + bv + "\"/>\r\n";
        VariantClear(&value);
    }
    return true;
}
