#include "VxlModelTestKit.h"

#include <algorithm>
#include <cctype>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <unicode/fmtable.h>

#include "COruCoordSys.h"
#include "COruEnvelopeImpl.h"
#include "COruObjectList.h"
#include "COruString.h"
#include "CShpWorkspaceImpl.h"
#include "IVxlConfig.h"
#include "IVxlDocument.h"
#include "IVxlMap.h"
#include "IVxlParser.h"
#include "OruTestText.h"
#include "VxlIds.h"
#include "kellutil.h"

#ifndef VXL_MODEL_FIXTURES_DIR
#error "VXL_MODEL_FIXTURES_DIR must name the fixtures directory"
#endif

namespace vxltest {

// Compared with an upper-cased tag in createWorkspace, so this text must itself stay in upper
// case.
const char kMemWorkspaceTag[] = "MEMWORKSPACE";
const char kLakesDataset[] = "ne_110m_lakes";
const char kCitiesDataset[] = "naturalearth_cities";

std::string fixturesDir() {
    return VXL_MODEL_FIXTURES_DIR;
}

namespace {

std::string upper(std::string s) {
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The value of an attribute of a DOM element, empty when absent.
std::string attribute(xercesc::DOMNode* node, const char16_t* name) {
    // Only elements carry attributes, so a null, text or comment node also yields the empty
    // string.
    if (!node || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        return "";
    auto* e = static_cast<xercesc::DOMElement*>(node);
    // The casts rely on XMLCh, char16_t and UChar all being 16-bit UTF-16 code units.
    const XMLCh* v = e->getAttribute(reinterpret_cast<const XMLCh*>(name));
    return v ? utf8(icu::UnicodeString(reinterpret_cast<const UChar*>(v))) : "";
}

// Turns a message argument into text that a test can compare. Doubles go through std::to_string
// and so get six decimals: 2.5 becomes "2.500000". Types without a case, such as dates and arrays,
// become "?".
std::string argText(Formattable* f) {
    if (!f)
        return "";
    switch (f->getType()) {
    case Formattable::kString: {
        icu::UnicodeString s;
        return utf8(f->getString(s));
    }
    case Formattable::kLong:
        return std::to_string(f->getLong());
    case Formattable::kInt64:
        return std::to_string(f->getInt64());
    case Formattable::kDouble:
        return std::to_string(f->getDouble());
    default:
        return "?";
    }
}

} // namespace

// ---- MemFieldCollection ----------------------------------------------------

MemFieldCollection* MemFieldCollection::add(const std::string& name, IOruField::Type type,
                                            uint32_t size, uint8_t precision) {
    // Duplicate names are accepted; find then returns the first one added.
    m_fields.emplace_back(new MemField(ustr(name), type, size, precision));
    return this;
}

IOruField* MemFieldCollection::getField(int i) const {
    // The range check also turns the -1 of a failed find into a null field.
    if (i < 0 || i >= getFieldCount())
        return nullptr;
    return oruWithRef(m_fields[i].get());
}

int MemFieldCollection::find(const COruUString& name) const {
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (COruUString(m_fields[i]->getName()).isEqualTo(name))
            return static_cast<int>(i);
    return -1;
}

// ---- MemFeatureClass -------------------------------------------------------

MemFeatureClass::MemFeatureClass(const std::string& name, OruFeatureType type)
    : m_name(ustr(name)), m_shapeField(u"#SHAPE#"), m_type(type), m_fields(new MemFieldCollection) {
}

MemFeatureClass* MemFeatureClass::addField(const std::string& name, IOruField::Type type,
                                           uint32_t size, uint8_t precision) {
    m_fields->add(name, type, size, precision);
    return this;
}

// Appends at the current end, so call order fixes the indexes: called first on a new class, #ID#
// is 0, #SHAPE# is 1 and the next addField gets 2. The second name matches the m_shapeField set in
// the constructor.
MemFeatureClass* MemFeatureClass::addStandardFields() {
    m_fields->add("#ID#", IOruField::TYPE_ROWID, 4);
    m_fields->add("#SHAPE#", IOruField::TYPE_SHAPE, 4);
    return this;
}

void MemFeatureClass::setExtent(double minx, double miny, double maxx, double maxy) {
    m_extent.reset(new COruEnvelopeImpl(minx, miny, maxx, maxy));
}

void MemFeatureClass::clearExtent() {
    m_extent.reset();
}

void MemFeatureClass::setCoordSysDirect(IOruCoordSys* coordSys) {
    m_coordSys.reset(oruWithRef(coordSys));
}

bool MemFeatureClass::setCoordSysId(int id) {
    // The local reference is dropped on return; setCoordSysDirect takes a second one that keeps
    // the object alive. If the id is rejected, the previous coordinate system stays in place.
    TOruRef<COruCoordSys> cs(new COruCoordSys());
    if (!cs->setCoordSysID(id))
        return false;
    setCoordSysDirect(cs.get());
    return true;
}

IOruField* MemFeatureClass::getField(int i) {
    // While m_noFields is set, the class reports no fields through every field getter, yet
    // m_fields keeps its content.
    return m_noFields ? nullptr : m_fields->getField(i);
}

int MemFeatureClass::getFieldCount() {
    return m_noFields ? 0 : m_fields->getFieldCount();
}

IOruFieldCollection* MemFeatureClass::getFields() {
    if (m_noFields)
        return nullptr;
    return oruWithRef(m_fields.get());
}

IOruField* MemFeatureClass::getField(const COruUString& name) {
    if (m_noFields)
        return nullptr;
    // An unknown name gives index -1, which the collection's getField answers with null.
    return m_fields->getField(m_fields->find(name));
}

IOruEnvelope* MemFeatureClass::getExtent() {
    return oruWithRef(m_extent.get());
}

IOruCoordSys* MemFeatureClass::getCoordSys() {
    return oruWithRef(m_coordSys.get());
}

void MemFeatureClass::setCoordSys(IOruCoordSys* coordSys) {
    // A null argument leaves the current coordinate system as it is.
    if (coordSys)
        setCoordSysDirect(coordSys);
}

// ---- MemFeatureClassCollection / MemFeatureDataset -------------------------

void MemFeatureClassCollection::add(IOruFeatureClass* featureClass) {
    if (!featureClass)
        return;
    m_classes.emplace_back(oruWithRef(featureClass));
}

IOruFeatureClass* MemFeatureClassCollection::get(int i) const {
    if (i < 0 || i >= getCount())
        return nullptr;
    return oruWithRef(m_classes[i].get());
}

MemFeatureDataset::MemFeatureDataset(const std::string& name)
    : m_name(ustr(name)), m_classes(new MemFeatureClassCollection) {}

void MemFeatureDataset::addFeatureClass(IOruFeatureClass* featureClass) {
    m_classes->add(featureClass);
}

IOruFeatureClassCollection* MemFeatureDataset::getFeatureClasses() {
    return oruWithRef(m_classes.get());
}

// Builds a new collection on each call, in the order the classes were added. With polygon, line,
// polygon stored, asking for polygons gives two entries; with no match the result is an empty
// collection, not null.
IOruFeatureClassCollection* MemFeatureDataset::getFeatureClasses(OruFeatureType type) {
    TOruRef<MemFeatureClassCollection> out(new MemFeatureClassCollection);
    for (int i = 0; i < m_classes->getCount(); ++i) {
        // get returns an added reference, which c releases at the end of each pass; add takes a
        // separate one for the result.
        TOruRef<IOruFeatureClass> c(m_classes->get(i));
        if (c && c->getFeatureType() == type)
            out->add(c.get());
    }
    // Gives up the local reference without releasing it, so the caller becomes the owner.
    return out.take();
}

// ---- MemWorkspace ----------------------------------------------------------

MemWorkspace::MemWorkspace(const std::string& name) : m_name(ustr(name)) {}

void MemWorkspace::addDataset(IOruDataset* dataset) {
    if (!dataset)
        return;
    m_datasets.emplace_back(oruWithRef(dataset));
}

IOruDataset* MemWorkspace::getDataset(const COruUString& name) {
    // Counted before the search, so misses count too, as do the lookups made by getTableFields.
    ++m_lookups;
    for (const TOruRef<IOruDataset>& d : m_datasets) {
        if (COruUString(d->getName()).isEqualTo(name))
            return oruWithRef(d.get());
    }
    return nullptr;
}

void MemWorkspace::setDefaultCoordSys(IOruCoordSys* coordSys) {
    m_coordSys.reset(oruWithRef(coordSys));
}

IOruCoordSys* MemWorkspace::getDefaultCoordSys() {
    return oruWithRef(m_coordSys.get());
}

IOruFieldCollection* MemWorkspace::getTableFields(const COruUString& table) {
    // Null comes back for an unknown name, for a dataset that does not offer the table interface,
    // and when the table itself returns no field collection.
    TOruRef<IOruDataset> d(getDataset(table));
    if (!d)
        return nullptr;
    TOruRef<IOruTable> t = oruQuery<IOruTable>(d.get(), ORU_IID_TABLE);
    return t ? t->getFields() : nullptr;
}

// ---- FakeServerController --------------------------------------------------

void FakeServerController::addMemWorkspace(const std::string& name, MemWorkspace* workspace) {
    if (!workspace)
        return;
    // Keys are upper-cased here and again on lookup, which makes names case-insensitive: adding
    // "Mem" and then "MEM" leaves only the second workspace.
    m_memWorkspaces[upper(name)].reset(oruWithRef(workspace));
}

IOruWorkspace* FakeServerController::createWorkspace(const COruUString& tagName,
                                                     XERCES_CPP_NAMESPACE::DOMNode* element) {
    // The count and the tag are stored before any early return, so a test can also see the
    // requests that were refused.
    ++m_createCalls;
    m_lastTag = utf8(tagName);
    if (m_failing || !element)
        return nullptr;
    std::string tag = upper(m_lastTag);
    std::string name = attribute(element, u"name");
    if (tag == "SHAPEWORKSPACE") {
        std::string directory = attribute(element, u"directory");
        // A shape workspace needs a directory; a missing codepage is passed on as an empty string.
        if (directory.empty())
            return nullptr;
        return new CShpWorkspaceImpl(ustr(name), ustr(directory),
                                     ustr(attribute(element, u"codepage")), 0, 0);
    }
    if (tag == kMemWorkspaceTag) {
        auto it = m_memWorkspaces.find(upper(name));
        if (it == m_memWorkspaces.end())
            return nullptr;
        // Repeated requests for one name share the same registered object, so its contents and
        // lookup count carry over between them.
        return oruWithRef(it->second.get());
    }
    return nullptr;
}

void FakeServerController::getInstallPath(COruUString& path) {
    path = ustr(m_installPath);
}

// ---- MessageRecorder -------------------------------------------------------

void MessageRecorder::printMsg(int level, const COruUString& text) {
    // Plain text has neither bundle nor key; it is kept as the sole argument and is counted under
    // the empty key.
    messages.push_back({level, "", "", {utf8(text)}});
}

void MessageRecorder::printMsg(int level, const char* bundle, const char* key, Formattable* first,
                               Formattable* second, Formattable* third) {
    Message m{level, bundle ? bundle : "", key ? key : "", {}};
    // Null arguments are skipped rather than stored as blanks, so later ones move up: with only
    // first and third given, args has two entries and third is args[1].
    for (Formattable* f : {first, second, third})
        if (f)
            m.args.push_back(argText(f));
    messages.push_back(m);
}

void MessageRecorder::sendMsg(const char* bundle, const char* key, Formattable* first,
                              Formattable* second, Formattable* third) {
    // Level -1 marks entries that came through sendMsg, as -2 does for sendWarning.
    printMsg(-1, bundle, key, first, second, third);
}

void MessageRecorder::sendWarning(const char* bundle, const char* key, Formattable* first,
                                  Formattable* second, Formattable* third) {
    printMsg(-2, bundle, key, first, second, third);
}

int MessageRecorder::getMsg(COruUString& text, const char*, const char* key, Formattable*,
                            Formattable*, Formattable*) {
    // Returns the key itself as the text, so results do not depend on message bundles; nothing is
    // recorded.
    text = ustr(key ? key : "");
    return 1;
}

int MessageRecorder::count(const std::string& key) const {
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [&](const Message& m) { return m.key == key; }));
}

std::vector<MessageRecorder::Message> MessageRecorder::withKey(const std::string& key) const {
    std::vector<Message> out;
    for (const Message& m : messages)
        if (m.key == key)
            out.push_back(m);
    return out;
}

// ---- VxlModelTest ----------------------------------------------------------

void VxlModelTest::SetUp() {
    // Must come before the parser is created, and is paired with Terminate in TearDown, since
    // Xerces-C counts these calls.
    xercesc::XMLPlatformUtils::Initialize();
    parser.reset(createVxlParser());
    controller.reset(new FakeServerController);
    messages.reset(new MessageRecorder);
    // The global is a plain pointer, so the earlier handler is kept here to be put back after the
    // test.
    m_previousHandler = g_pOruErrorHandler;
    g_pOruErrorHandler = messages.get();
}

void VxlModelTest::TearDown() {
    // Restored before the recorder is released, or the global would point to a destroyed object
    // while the controller and parser shut down.
    g_pOruErrorHandler = m_previousHandler;
    messages.reset();
    controller.reset();
    parser.reset(); // before Xerces-C ends
    xercesc::XMLPlatformUtils::Terminate();
}

// Wraps the MAP fragment in the outer elements and returns the parsed map. Each failure is
// reported with ADD_FAILURE, which does not stop the test and works in a function that returns a
// value, so callers must check for an empty reference.
TOruRef<IVxlMap> VxlModelTest::parseMap(const std::string& mapXml) {
    COruString bytes(("<VELXML><CONFIG>" + mapXml + "</CONFIG></VELXML>").c_str());
    int status = parser->parse(bytes);
    if (status != 1) {
        ADD_FAILURE() << "parse failed with " << status << ": " << utf8(*parser->getErrorMsg());
        return {};
    }
    TOruRef<IVxlDocument> doc(parser->getDocument());
    if (!doc) {
        ADD_FAILURE() << "no document";
        return {};
    }
    TOruRef<IVxlMap> map;
    if (TOruRef<IVxlConfig> config = oruQuery<IVxlConfig>(doc.get(), VXL_IID_CONFIG))
        map.reset(config->getMap());
    // The document reference is dropped here, so the caller holds the map alone.
    doc.reset();
    if (!map)
        ADD_FAILURE() << "the configuration has no MAP";
    return map;
}

TOruRef<COruObjectList> VxlModelTest::workspaceElements(const std::string& mapXml) {
    TOruRef<IVxlMap> map = parseMap(mapXml);
    // The failure has already been reported by parseMap, so nothing is added here.
    if (!map)
        return {};
    return TOruRef<COruObjectList>(map->getWorkspaces());
}

// A polygon layer whose dataset refers to a workspace called "none", which mapWith does not add by
// itself.
const char VxlModelTest::kDefaultLayerXml[] =
    "<LAYER type=\"featureclass\" name=\"none\" id=\"none\">"
    "<DATASET name=\"none\" type=\"polygon\" workspace=\"none\" />"
    "<SIMPLERENDERER><SIMPLEPOLYGONSYMBOL /></SIMPLERENDERER></LAYER>";

// Both arguments are inserted as markup, workspaces before layers, and either may be empty or hold
// several elements. The envelope spans the whole globe in degrees.
std::string VxlModelTest::mapWith(const std::string& workspacesXml, const std::string& layersXml) {
    return "<MAP><PROPERTIES><ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"
           "</PROPERTIES><WORKSPACES>" +
           workspacesXml + "</WORKSPACES>" + layersXml + "</MAP>";
}

std::string VxlModelTest::shapeWorkspaceXml(const std::string& name) {
    // The name and the path are inserted unescaped, so they must hold no quotes, ampersands or
    // angle brackets.
    return "<SHAPEWORKSPACE name=\"" + name + "\" directory=\"" + fixturesDir() + "\" />";
}

} // namespace vxltest
