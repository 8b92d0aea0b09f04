// Reading a map document (docs/map-documents.md): the outer elements with
// the XML parser, every MAP with the request parser, its workspaces,
// properties and feature layers with the request model.

#include "VelDocument.h"

#include <sys/stat.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "COruObjectList.h"
#include "COruUString.h"
#include "CVxlAttrImpl.h"
#include "CVxlLayer.h"
#include "CVxlProperties.h"
#include "CVxlWorkspace.h"
#include "CVxlWorkspaces.h"
#include "IVxlBackground.h"
#include "IVxlConfig.h"
#include "IVxlCoordSys.h"
#include "IVxlDataset.h"
#include "IVxlEnvelope.h"
#include "IVxlLayer.h"
#include "IVxlMap.h"
#include "IVxlParser.h"
#include "IVxlProperties.h"
#include "IVxlRenderer.h"
#include "OruObjectImpl.h"
#include "VelObjectsImpl.h"
#include "VxlIds.h"

// Turns a map document into a Document of strings, numbers and bound engine objects. readDocument
// checks and loads the bytes, parses the outer XML and hands each DATAFRAME to readFrame and each
// PAGELAYOUT to readPage. readFrame writes its MAP back to text, lets the request parser read that
// text, and builds workspaces, properties and DocLayers from the result. It then returns to the
// DOM element for what the request parser passes over: subtypes, domains, aliases and the
// splitting of raster catalogs. Readers return false and put the reason in a string argument, and
// the first failure ends the reading.
XERCES_CPP_NAMESPACE_USE

namespace vel {

// Drops the one reference the frame holds on each engine object; null pointers are skipped, so a
// frame abandoned halfway through readFrame is cleaned up the same way. The order runs from user
// to used: the layers were constructed with the workspaces and properties, the workspaces were
// read from the map, and the map came out of the config.
DocFrame::~DocFrame() {
    for (DocLayer& l : layers)
        if (l.layer)
            l.layer->release();
    if (properties)
        properties->release();
    if (workspaces)
        workspaces->release();
    if (map)
        map->release();
    if (config)
        config->release();
}

namespace {

// Largest document read (the documents are small XML texts).
const long kMaxDocumentBytes = 16L * 1024 * 1024;

// Copies parser text into an owned UTF-8 string, so the result outlives the DOM node or buffer it
// came from. Null gives an empty string. The cast relies on XMLCh and UChar both being 16-bit
// UTF-16 units.
std::string text(const XMLCh* s) {
    if (!s)
        return {};
    COruUString u(reinterpret_cast<const UChar*>(s));
    return u.toUTF8();
}

// The DOM returns an empty string for an attribute that is absent, so callers cannot tell a
// missing attribute from an empty one here. Where that difference matters, as for a CODE's value,
// hasAttribute is asked as well.
std::string attr(DOMElement* e, const char16_t* name) {
    return text(e->getAttribute(reinterpret_cast<const XMLCh*>(name)));
}

// The whole string must be a number: "12.5" gives 12.5, while "12pt" is refused because strtod
// stops before the end. Empty text returns before out is touched, so a caller that ignores the
// result keeps its default when the attribute is missing.
bool number(const std::string& s, double& out) {
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == 0;
}

// Compares without regard to case by raising only the element's name, so the name passed in must
// already be upper case: "Layer" matches "LAYER", but nothing can match "Layer" given as the
// argument. The length test comes first and keeps name[i] within the string.
bool sameName(DOMElement* e, const char* name) {
    std::string n = text(e->getTagName());
    if (n.size() != std::strlen(name))
        return false;
    for (size_t i = 0; i < n.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(n[i])) != name[i])
            return false;
    return true;
}

// Text, comments and other nodes between elements are left out. The result is a snapshot of
// pointers, which lets a caller insert or remove siblings while looping over it, as expandCatalogs
// does.
std::vector<DOMElement*> children(DOMElement* e) {
    std::vector<DOMElement*> out;
    for (DOMNode* n = e->getFirstChild(); n; n = n->getNextSibling())
        if (n->getNodeType() == DOMNode::ELEMENT_NODE)
            out.push_back(static_cast<DOMElement*>(n));
    return out;
}

// The element as XML text (UTF-8).
std::string serialize(DOMElement* e) {
    static const XMLCh ls[] = {'L', 'S', 0};
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(ls);
    DOMLSSerializer* writer = static_cast<DOMImplementationLS*>(impl)->createLSSerializer();
    // The XML declaration is turned off because readFrame places this text inside another
    // document, where a second declaration would not be well-formed.
    writer->getDomConfig()->setParameter(XMLUni::fgDOMXMLDeclaration, false);
    XMLCh* s = writer->writeToString(e);
    std::string out = text(s);
    // writeToString hands its buffer to the caller, and the serializer is also the caller's to
    // release. Both go only after text() has made its own copy.
    XMLString::release(&s);
    writer->release();
    return out;
}

// The items of a raster catalog: a tile index (a vector data set of
// footprints whose "location" field names each raster), read by GDAL. The
// rasters are files of the index's own folder or below it; a location that
// leaves the folder makes the catalog unreadable.
bool readCatalog(const std::string& directory, const std::string& index,
                 std::vector<CatalogItem>& items, std::string& why) {
    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx((directory + "/" + index).c_str(),
                                 GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) {
        why = "its tile index cannot be read";
        return false;
    }
    // Only the first layer of the data set is looked at. With no layer, the handle stays null and
    // field stays -1, so the test below reports both cases with the same message.
    bool ok = GDALDatasetGetLayerCount(ds) > 0;
    OGRLayerH layer = ok ? GDALDatasetGetLayer(ds, 0) : nullptr;
    int field = layer ? OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "location") : -1;
    if (field < 0) {
        why = "its tile index has no location field";
        ok = false;
    }
    if (ok)
        OGR_L_ResetReading(layer);
    // Stops at the end of the features or at the first item that fails. Items accepted before a
    // failure stay in the list, so the list is complete only when the function returns true.
    while (ok) {
        OGRFeatureH f = OGR_L_GetNextFeature(layer);
        if (!f)
            break;
        CatalogItem item;
        const char* location = OGR_F_GetFieldAsString(f, field);
        item.name = location ? location : "";
        std::string relative = item.name;
        // Backslashes are turned only in the copy used for the file path; item.name keeps the
        // location exactly as the index stores it.
        std::replace(relative.begin(), relative.end(), '\\', '/');
        bool inside = !relative.empty() && relative[0] != '/';
        // Walks the path piece by piece and refuses an empty piece or "..". For "tiles/a.tif" (11
        // characters) it tests "tiles" at 0 to 5 and "a.tif" at 6 to 11, then at becomes 12 and
        // the loop ends. The <= lets "a/" reach its empty last piece at position 2, which is
        // refused.
        for (size_t at = 0; inside && at <= relative.size();) {
            size_t end = relative.find('/', at);
            if (end == std::string::npos)
                end = relative.size();
            inside = relative.compare(at, end - at, "..") != 0 && end > at;
            at = end + 1;
        }
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        // wkbFlatten removes the Z and M variants of the type, so a polygon with heights is
        // accepted as well. A multipolygon or a missing geometry is refused, and that fails the
        // whole catalog.
        if (inside && g && wkbFlatten(OGR_G_GetGeometryType(g)) == wkbPolygon) {
            item.path = directory + "/" + relative;
            item.footprint.kind = ovinGeometryPolygon;
            // Each ring becomes one part holding x and y in turn, so a closed square of five
            // points gives ten numbers. Any Z value is dropped here.
            for (int r = 0; r < OGR_G_GetGeometryCount(g); ++r) {
                OGRGeometryH ring = OGR_G_GetGeometryRef(g, r);
                std::vector<double> xy;
                for (int k = 0; k < OGR_G_GetPointCount(ring); ++k) {
                    xy.push_back(OGR_G_GetX(ring, k));
                    xy.push_back(OGR_G_GetY(ring, k));
                }
                item.footprint.parts.push_back(std::move(xy));
            }
            item.footprint.empty = item.footprint.parts.empty();
            items.push_back(std::move(item));
        } else {
            why = inside ? "an item of it has no polygon footprint"
                         : "an item of it lies outside its folder: " + item.name;
            ok = false;
        }
        // The feature owns the geometry that g and the rings point into, so it is destroyed only
        // after the coordinates have been copied, on the good and the bad path alike.
        OGR_F_Destroy(f);
    }
    GDALClose(ds);
    return ok;
}

// Only the end of s is lowered, so tail must be given in lower case: "INDEX.SHP" ends with ".shp".
// A string shorter than tail returns early, which keeps the subtraction below from wrapping round.
bool endsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i])
            return false;
    return true;
}

// The pointer belongs to u and is good only while u lives unchanged. It takes u by non-const
// reference because asking for a terminated buffer may have to write the closing zero.
const XMLCh* xml(COruUString& u) {
    return reinterpret_cast<const XMLCh*>(u.getTerminatedBuffer());
}

// Replaces each raster catalog's LAYER of the MAP by one image LAYER per
// item (in the catalog's order, so the last item is drawn on top), for the
// image service that draws the map.
void expandCatalogs(DOMElement* mapElement, DocFrame& frame) {
    // Runs after the request parser has read the MAP, so it changes the DOM element alone:
    // frame.map and the DocLayer list still hold a catalog as one layer. itemKeys is what ties
    // that DocLayer to the image layers written here.
    for (DocLayer& l : frame.layers) {
        if (!l.catalog)
            continue;
        for (DOMElement* c : children(mapElement)) {
            if (!sameName(c, "LAYER") || attr(c, u"id") != l.key)
                continue;
            for (size_t i = 0; i < l.items.size(); ++i) {
                // The deep copy keeps the LAYER's other attributes and children, so each item
                // inherits its settings; only the id and the DATASET name differ. A catalog with
                // id "7" and two items becomes "7_item0" and "7_item1".
                auto* copy = static_cast<DOMElement*>(c->cloneNode(true));
                std::string key = l.key + "_item" + std::to_string(i);
                COruUString id, name;
                id.setUTF8String(key.c_str(), int(key.size()));
                name.setUTF8String(l.items[i].name.c_str(), int(l.items[i].name.size()));
                copy->setAttribute(reinterpret_cast<const XMLCh*>(u"id"), xml(id));
                for (DOMElement* d : children(copy))
                    if (sameName(d, "DATASET"))
                        d->setAttribute(reinterpret_cast<const XMLCh*>(u"name"), xml(name));
                // Inserting before the original each time keeps the items in catalog order at the
                // place the catalog had among its neighbours.
                mapElement->insertBefore(copy, c);
                l.itemKeys.push_back(key);
            }
            // The original goes last because it is both the template and the insertion point. A
            // removed node no longer belongs to the tree and is released by hand. A catalog
            // without items therefore leaves no LAYER behind.
            mapElement->removeChild(c)->release();
            break;
        }
    }
}

// A DOMAIN element: its field, name and CODE children (value and name).
bool readDomain(DOMElement* e, DocDomain& domain, std::string& why) {
    domain.field = attr(e, u"field");
    domain.name = attr(e, u"name");
    if (domain.field.empty()) {
        why = "a DOMAIN names no field";
        return false;
    }
    for (DOMElement* c : children(e)) {
        // A CODE may have an empty value as long as the attribute is present, but its name may not
        // be empty. Any other child element fails the domain.
        if (!sameName(c, "CODE") || !c->hasAttribute(reinterpret_cast<const XMLCh*>(u"value")) ||
            attr(c, u"name").empty()) {
            why = "the domain of " + domain.field +
                  " holds something other than CODEs with a value "
                  "and a name";
            return false;
        }
        domain.codes.emplace_back(attr(c, u"value"), attr(c, u"name"));
    }
    return true;
}

// The subtypes, domains and field aliases of the feature layers, written as
// SUBTYPES, DOMAIN and FIELDALIAS children of their LAYER (the request
// parser passes over them).
bool readSubtypesAndDomains(DOMElement* mapElement, DocFrame& frame, std::string& error) {
    for (DocLayer& l : frame.layers) {
        // Only layers bound to a CVxlLayer are handled, so these elements have no effect under an
        // image layer or another type.
        if (!l.layer)
            continue;
        for (DOMElement* c : children(mapElement)) {
            if (!sameName(c, "LAYER") || attr(c, u"id") != l.key)
                continue;
            std::string why;
            for (DOMElement* d : children(c)) {
                if (sameName(d, "FIELDALIAS")) {
                    std::string field = attr(d, u"field"), alias = attr(d, u"alias");
                    if (field.empty() || alias.empty())
                        why = "a FIELDALIAS names no field or alias";
                    else
                        l.aliases.emplace_back(field, alias);
                } else if (sameName(d, "DOMAIN")) {
                    // The domain is appended first and filled in place. If readDomain fails, the
                    // half-filled entry stays, but why is then set and the whole frame is refused.
                    l.domains.emplace_back();
                    if (!readDomain(d, l.domains.back(), why))
                        break;
                } else if (sameName(d, "SUBTYPES")) {
                    l.subtypeField = attr(d, u"field");
                    if (l.subtypeField.empty())
                        why = "its SUBTYPES name no field";
                    for (DOMElement* t : why.empty() ? children(d) : std::vector<DOMElement*>()) {
                        double code = 0;
                        // The code must be a whole number within plus or minus 2147483647, so it
                        // fits a 32-bit long as well: "3" and "3.0" both give 3, while "3.5" and
                        // an empty code are refused. The range test comes before the conversion to
                        // long, which is undefined for values that do not fit.
                        if (!sameName(t, "SUBTYPE") || !number(attr(t, u"code"), code) ||
                            code != std::floor(code) || std::fabs(code) > 2147483647.0) {
                            why = "its SUBTYPES hold something other than SUBTYPEs with a whole "
                                  "code";
                            break;
                        }
                        long value = long(code);
                        // A code that appears twice keeps the name given first, yet the DOMAINs of
                        // the later SUBTYPE are still added under that code.
                        bool known = std::any_of(l.subtypes.begin(), l.subtypes.end(),
                                                 [&](const auto& s) { return s.first == value; });
                        if (!known)
                            l.subtypes.emplace_back(value, attr(t, u"name"));
                        for (DOMElement* dd : children(t)) {
                            DocDomain domain;
                            if (!sameName(dd, "DOMAIN") || !readDomain(dd, domain, why)) {
                                if (why.empty())
                                    why = "a SUBTYPE holds something other than DOMAINs";
                                break;
                            }
                            l.subtypeDomains.emplace_back(value, std::move(domain));
                        }
                        if (!why.empty())
                            break;
                    }
                    // Sorting gives the code order DocLayer promises. subtypeDomains carries the
                    // code in each entry, so it does not depend on positions in this list and can
                    // stay in document order.
                    std::sort(l.subtypes.begin(), l.subtypes.end(),
                              [](const auto& a, const auto& b) { return a.first < b.first; });
                }
                if (!why.empty())
                    break;
            }
            if (!why.empty()) {
                error = "the layer " + l.key + " of the data frame " + frame.name +
                        " cannot be read: " + why;
                return false;
            }
            break;
        }
    }
    return true;
}

// The result is the position in the table: "inches" is 1, "feet" 3, "decimal_degrees" 11. The
// match is exact, in lower case. Zero stands for an unknown name, and the loop starts at 1 so that
// an empty string also gives 0.
long unitsOf(const std::string& name) {
    static const char* const names[] = {
        "",           "inches",          "points",      "feet",        "yards",
        "miles",      "nautical_miles",  "millimeters", "centimeters", "meters",
        "kilometers", "decimal_degrees", "decimeters"};
    for (long i = 1; i <= 12; ++i)
        if (name == names[i])
            return i;
    return 0;
}

// Collects parse errors instead of throwing them, so parse() returns and readDocument decides by
// whether message is empty. Only the first error is kept, since later ones are often its
// consequences; warnings are ignored.
class Errors : public HandlerBase {
  public:
    void error(const SAXParseException& e) override { record(e); }
    void fatalError(const SAXParseException& e) override { record(e); }
    void warning(const SAXParseException&) override {}
    std::string message;

  private:
    void record(const SAXParseException& e) {
        if (message.empty()) {
            char where[64];
            std::snprintf(where, sizeof where, " (line %lu, column %lu)",
                          static_cast<unsigned long>(e.getLineNumber()),
                          static_cast<unsigned long>(e.getColumnNumber()));
            message = text(e.getMessage()) + where;
        }
    }
};

// Fills the frame in a fixed order: MAP text, request parser, properties, workspaces, layers, then
// the extras from the DOM. On false the frame may be partly filled, and its destructor releases
// whatever was reached. A null controller is passed on to the workspaces.
bool readFrame(DOMElement* element, IOruServerController* controller, DocFrame& frame,
               std::string& error) {
    frame.name = attr(element, u"name");
    if (frame.name.empty()) {
        error = "a DATAFRAME has no name";
        return false;
    }
    DOMElement* mapElement = nullptr;
    for (DOMElement* c : children(element)) {
        // Exactly one MAP is allowed; a second one falls into the else branch and is reported as
        // an unknown element.
        if (sameName(c, "MAP") && !mapElement)
            mapElement = c;
        else {
            error = "the data frame " + frame.name + " holds an unknown element " +
                    text(c->getTagName());
            return false;
        }
    }
    if (!mapElement) {
        error = "the data frame " + frame.name + " has no MAP";
        return false;
    }
    frame.mapText = serialize(mapElement);
    // The request parser reads the map as the map of a configuration.
    std::string wrapped = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\">"
                          "<CONFIG>" +
                          frame.mapText + "</CONFIG></VELXML>";
    TOruRef<IVxlParser> parser(createVxlParser());
    COruUString utext;
    utext.setUTF8String(wrapped.c_str(), int(wrapped.size()));
    if (!parser || parser->parse(utext) != 1) {
        COruUString* message = parser ? parser->getErrorMsg() : nullptr;
        error = "the map of the data frame " + frame.name +
                " cannot be read: " + (message ? message->toUTF8() : std::string("no parser"));
        return false;
    }
    frame.config = parser->getDocument();
    TOruRef<IVxlConfig> config =
        oruQuery<IVxlConfig>(frame.config, frame.config ? frame.config->getType() : 0);
    frame.map = config ? config->getMap() : nullptr;
    if (!frame.map) {
        error = "the data frame " + frame.name + " has no map";
        return false;
    }

    // Properties: extent, coordinate system, units, background.
    frame.properties = new CVxlProperties();
    if (TOruRef<IVxlProperties> props{frame.map->getProperties()}) {
        frame.properties->read(props.get());
        if (TOruRef<IVxlEnvelope> env{props->getEnvelope()}) {
            CVxlAttrImpl* a[4] = {env->getMinX(), env->getMinY(), env->getMaxX(), env->getMaxY()};
            // The extent counts only when all four sides are set. Sides that are present are
            // stored even if another is missing, so extent must not be read without testing
            // hasExtent.
            frame.hasExtent = true;
            for (int i = 0; i < 4; ++i) {
                if (!a[i] || !a[i]->isSet())
                    frame.hasExtent = false;
                else
                    frame.extent[i] = a[i]->getDouble();
            }
        }
        if (TOruRef<IVxlCoordSys> cs{props->getFeatureCoordSys()}) {
            auto* reference = new SpatialReference;
            bool ok = false;
            // An id takes precedence over the text form. If the element is there but neither is
            // set, ok stays false and the frame is refused; a map with no such element is accepted
            // with a null reference.
            if (cs->getID() && cs->getID()->isSet())
                ok = reference->setCode(cs->getID()->getInt());
            else if (cs->getString() && cs->getString()->isSet())
                ok = reference->setText(cs->getString()->getString().toUTF8());
            if (!ok) {
                reference->Release();
                error = "the coordinate system of the data frame " + frame.name + " is not known";
                return false;
            }
            // Attach takes over the reference that new created without adding another, which is
            // why the failure branch above has to call Release itself.
            frame.reference.Attach(reference);
            frame.units = reference->units();
        }
        if (TOruRef<IVxlBackground> bg{props->getBackground()}) {
            unsigned char r, g, b;
            if (bg->getColor() && bg->getColor()->isSet()) {
                bg->getColor()->getColor(r, g, b);
                frame.hasBackground = true;
                frame.background[0] = r, frame.background[1] = g, frame.background[2] = b;
            }
            if (bg->getTransColor() && bg->getTransColor()->isSet()) {
                bg->getTransColor()->getColor(r, g, b);
                frame.hasTransparent = true;
                frame.transparent[0] = r, frame.transparent[1] = g, frame.transparent[2] = b;
            }
        }
    }
    // The MAP's own units attribute is applied after the coordinate system so that it wins: with
    // units="feet" the frame gets 3 whatever the system says. An unknown name sets 0.
    if (std::string units = attr(mapElement, u"units"); !units.empty())
        frame.units = unitsOf(units);

    // The workspaces must be read before the layers, because feature layers are constructed with
    // them and image layers look their workspace up by name.
    frame.workspaces = new CVxlWorkspaces(controller);
    frame.workspaces->read(frame.map);

    TOruRef<COruObjectList> layers(frame.map->getLayers());
    if (layers) {
        for (COruPosition* pos = layers->getHeadPosition(); pos;) {
            TOruRef<IOruObject> object(layers->getNext(pos));
            TOruRef<IVxlLayer> parsed = oruQuery<IVxlLayer>(object.get(), VXL_IID_LAYER);
            if (!parsed)
                continue;
            DocLayer l;
            if (parsed->getID() && parsed->getID()->isSet())
                l.key = parsed->getID()->getString().toUTF8();
            if (parsed->getName() && parsed->getName()->isSet())
                l.name = parsed->getName()->getString().toUTF8();
            if (l.name.empty())
                l.name = l.key;
            if (parsed->getType() && parsed->getType()->isSet())
                l.type = parsed->getType()->getString().toUTF8();
            std::transform(l.type.begin(), l.type.end(), l.type.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            if (parsed->getVisible() && parsed->getVisible()->isSet())
                l.visible = parsed->getVisible()->getBool() != 0;
            // Accepts a plain number or a ratio: "1:24000" loses its first two characters and
            // gives 24000. A missing, unreadable, zero or negative scale gives 0, which DocLayer
            // takes as no limit.
            auto scale = [](CVxlAttrImpl* a) {
                if (!a || !a->isSet())
                    return 0.0;
                std::string s = a->getString().toUTF8();
                if (s.rfind("1:", 0) == 0)
                    s = s.substr(2);
                double v = 0;
                return number(s, v) && v > 0 ? v : 0.0;
            };
            l.minScale = scale(parsed->getMaxScale()); // zoomed-out limit
            l.maxScale = scale(parsed->getMinScale()); // zoomed-in limit
            if (TOruRef<IVxlRenderer> renderer{parsed->getRenderer()}) {
                COruUString out;
                renderer->toString(out, nullptr);
                l.documentRenderer = out.toUTF8();
            }
            if (l.type == "featureclass") {
                auto* bound = new CVxlLayer(frame.workspaces, frame.properties, nullptr, 96.0);
                if (!bound->read(parsed.get())) {
                    bound->release();
                    frame.layers.push_back(std::move(l));
                    error = "the layer " + l.key + " of the data frame " + frame.name +
                            " cannot be opened";
                    return false;
                }
                // The layer is handed over only once it has been read; from then on the frame's
                // destructor gives back this reference.
                l.layer = bound;
            } else if (l.type == "image") {
                // An image layer over a raster file of an IMAGEWORKSPACE:
                // the workspace connects through the host (its data roots),
                // the file is a plain name inside its directory.
                TOruRef<IVxlDataset> dataset(parsed->getDataset());
                std::string file, workspace;
                if (dataset && dataset->getName() && dataset->getName()->isSet())
                    file = dataset->getName()->getString().toUTF8();
                if (dataset && dataset->getWorkspace() && dataset->getWorkspace()->isSet())
                    workspace = dataset->getWorkspace()->getString().toUTF8();
                COruUString wsName;
                wsName.setUTF8String(workspace.c_str(), int(workspace.size()));
                TOruRef<CVxlWorkspace> ws(
                    workspace.empty() ? nullptr : frame.workspaces->getWorkspace(wsName));
                bool plain = !file.empty() && file.find('/') == std::string::npos &&
                             file.find('\\') == std::string::npos && file != "..";
                // The order of the tests matters: the workspace must exist before it is asked to
                // connect, and its node is checked to be an element before the cast that reads the
                // directory attribute.
                if (!ws || !plain || !ws->connect() || !ws->getNode() ||
                    ws->getNode()->getNodeType() != DOMNode::ELEMENT_NODE) {
                    error = "the image layer " + l.key + " of the data frame " + frame.name +
                            " cannot be opened";
                    return false;
                }
                std::string directory = attr(static_cast<DOMElement*>(ws->getNode()), u"directory");
                l.rasterPath = directory + "/" + file;
                std::string why;
                // A file ending in .shp, in any case, is treated as a tile index. The comma
                // expression marks the layer as a catalog first and then tests the result of
                // readCatalog; other files are left as single rasters and are not opened here.
                if (endsWith(file, ".shp") &&
                    !(l.catalog = true, readCatalog(directory, file, l.items, why))) {
                    error = "the raster catalog " + l.key + " of the data frame " + frame.name +
                            " cannot be opened: " + why;
                    return false;
                }
            }
            frame.layers.push_back(std::move(l));
        }
    }
    // The descriptions list the top layer first.
    std::reverse(frame.layers.begin(), frame.layers.end());
    for (size_t i = 0; i < frame.layers.size(); ++i)
        frame.layers[i].id = long(i);
    if (frame.layers.empty()) {
        error = "the data frame " + frame.name + " has no layers";
        return false;
    }
    if (!readSubtypesAndDomains(mapElement, frame, error))
        return false;
    if (std::any_of(frame.layers.begin(), frame.layers.end(),
                    [](const DocLayer& l) { return l.catalog; })) {
        expandCatalogs(mapElement, frame);
        // The text is written again so that mapText shows the image layers that replaced each
        // catalog. Without a catalog it stays as serialized at the start.
        frame.mapText = serialize(mapElement);
    }
    return true;
}

bool readPage(DOMElement* element, Document& document, std::string& error) {
    double w = 0, h = 0;
    if (!number(attr(element, u"width"), w) || !number(attr(element, u"height"), h) || w <= 0 ||
        h <= 0 || w > 1e6 || h > 1e6) {
        error = "the PAGELAYOUT needs a positive width and height";
        return false;
    }
    document.pageWidth = w;
    document.pageHeight = h;
    std::string units = attr(element, u"units");
    // Missing units mean inches (1). Unknown names (0) and decimal degrees (11) are refused, since
    // a page is measured in lengths.
    document.pageUnits = units.empty() ? 1 : unitsOf(units);
    if (document.pageUnits == 0 || document.pageUnits == 11) {
        error = "the page units " + units + " are not page units";
        return false;
    }
    for (DOMElement* c : children(element)) {
        DocPageItem item;
        static const char* const kinds[] = {"FRAME", "LEGEND", "SCALEBAR", "NORTHARROW", "TEXT"};
        for (const char* k : kinds)
            if (sameName(c, k))
                item.kind = k;
        if (item.kind.empty()) {
            error = "the PAGELAYOUT holds an unknown element " + text(c->getTagName());
            return false;
        }
        item.dataframe = attr(c, u"dataframe");
        // The results of number() are ignored on purpose of defaults: an item without these
        // attributes keeps the values of DocPageItem, such as 0 for x and 12 for size.
        number(attr(c, u"x"), item.x);
        number(attr(c, u"y"), item.y);
        number(attr(c, u"width"), item.width);
        number(attr(c, u"height"), item.height);
        number(attr(c, u"size"), item.size);
        item.text = text(c->getTextContent());
        document.page.push_back(item);
    }
    return true;
}

} // namespace

// On false the document may already hold frames and page items read before the failure, so it
// should be used only after true. refusal is set only for a wrong version or a secured document;
// other failures leave it at kNone and explain themselves in error alone.
bool readDocument(const std::string& path, IOruServerController* controller, Document& document,
                  std::string& error) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "the map document " + path + " does not exist";
        return false;
    }
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (st.st_size > kMaxDocumentBytes) {
        error = "the map document " + path + " is too large";
        return false;
    }
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        bytes.resize(size_t(st.st_size));
        size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // A read that returns fewer bytes than stat reported shrinks the buffer, so the parser
        // does not see the zero filling left at its end.
        bytes.resize(got);
    } else {
        error = "the map document " + path + " cannot be opened";
        return false;
    }
    // Documents carry no document type: no entities are declared or
    // expanded, and nothing outside the file is read.
    std::string upper = bytes;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (upper.find("<!DOCTYPE") != std::string::npos ||
        upper.find("<!ENTITY") != std::string::npos) {
        error = "the map document declares a document type, which map documents may not";
        return false;
    }

    // The parser's platform stays up for the process: the documents read
    // here and by the request parser live past this call.
    static const bool xercesUp = [] {
        XMLPlatformUtils::Initialize();
        return true;
    }();
    (void)xercesUp;
    bool ok = false;
    {
        // The DOM belongs to this parser and goes with it at the end of the block. What the
        // Document keeps from it has been copied into strings and numbers, and the frames' configs
        // come from the request parser instead.
        XercesDOMParser parser;
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setDoNamespaces(false);
        parser.setDisableDefaultEntityResolution(true);
        parser.setLoadExternalDTD(false);
        parser.setCreateEntityReferenceNodes(false);
        Errors errors;
        parser.setErrorHandler(&errors);
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                 "mapdocument");
        try {
            parser.parse(source);
        } catch (...) {
            errors.message = "the XML parser stopped";
        }
        DOMDocument* dom = parser.getDocument();
        DOMElement* root = dom ? dom->getDocumentElement() : nullptr;
        if (!errors.message.empty() || !root) {
            error = "the map document is not well-formed XML: " + errors.message;
        } else if (!sameName(root, "MAPDOCUMENT")) {
            error = "the map document's root is not MAPDOCUMENT";
        } else {
            ok = true;
            document.defaultFrame = attr(root, u"defaultdataframe");
            // Version 1.0 is the only one; earlier ones are not read, and a
            // document marked secured is not served.
            double version = 1.0;
            std::string v = attr(root, u"version");
            // The version is compared as a number, so "1" and "1.0" are both accepted, and a
            // missing attribute counts as 1.0. "1.1" and text that is no number are refused as
            // kOldFormat.
            if (!v.empty() && (!number(v, version) || version != 1.0)) {
                error = "the map document is of version " + v + ", not 1.0";
                document.refusal = Document::kOldFormat;
                ok = false;
            } else if (attr(root, u"secured") == "true") {
                error = "the map document is secured";
                document.refusal = Document::kSecured;
                ok = false;
            }
            for (DOMElement* c : ok ? children(root) : std::vector<DOMElement*>()) {
                if (sameName(c, "DATAFRAME")) {
                    // The frame joins the document only after readFrame succeeds; otherwise the
                    // unique_ptr destroys it here, which releases its engine objects.
                    auto frame = std::make_unique<DocFrame>();
                    if (!readFrame(c, controller, *frame, error)) {
                        ok = false;
                        break;
                    }
                    document.frames.push_back(std::move(frame));
                } else if (sameName(c, "PAGELAYOUT")) {
                    if (!readPage(c, document, error)) {
                        ok = false;
                        break;
                    }
                } else {
                    error = "the map document holds an unknown element " + text(c->getTagName());
                    ok = false;
                    break;
                }
            }
            if (ok && document.frames.empty()) {
                error = "the map document has no data frame";
                ok = false;
            }
            // Without a defaultdataframe attribute the first DATAFRAME in document order becomes
            // the default. The test above guarantees that front() exists.
            if (ok && document.defaultFrame.empty())
                document.defaultFrame = document.frames.front()->name;
        }
    }
    return ok;
}

} // namespace vel
