/*
 * Turns one configured layer into a geocoding layer that requests can use, or turns it down with
 * warnings. Control runs once through read, in a fixed order: bind the dataset, pick the geocoding
 * extension, copy its parameters, get the feature class, load the style, then check the index
 * files and ask for the index service. Later steps rest on what earlier ones stored in the
 * members. Afterwards getIndexService asks for the index anew at each call, while getMatcher
 * compiles an engine on demand and keeps it in the layer.
 */
#include "GCLayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/fmtable.h>
#include <unicode/numfmt.h>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "CVxlDataset.h"
#include "CVxlGeoStyle.h"
#include "CVxlLayer.h"
#include "CVxlLayerExtension.h"
#include "CVxlLayerExtensionGC.h"
#include "CVxlProperties.h"
#include "CVxlWorkspace.h"
#include "CVxlWorkspaces.h"
#include "GCMatcher.h"
#include "GCStyle.h"
#include "GCStyleInts.h"
#include "IOruFeatureClass.h"
#include "IOruGCIndexService.h"
#include "IOruServerController.h"
#include "IVxlDataset.h"
#include "IVxlLayer.h"
#include "IVxlLayerExtension.h"
#include "OruMutex.h"
#include "ScaleHandler.h"
#include "VxlIds.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

// Guards the probes of the index files.
OruMutex& gcLayerMutex() {
    // A function-local static is built on first use, and the language makes other threads wait
    // until that is done, so no caller meets an unbuilt mutex.
    static OruMutex mutex;
    return mutex;
}

// Made once, before any caller reads it (the workers build their layers
// at the same time).
const COruUString& gcMachine() {
    static const COruUString machine = [] {
        COruUString name;
        getCompName(name);
        return name;
    }();
    return machine;
}

// Sends one warning with up to three message arguments. A null pointer means the argument is
// absent and goes on as null; the Formattable copies must live until sendWarning returns, which is
// why they are named locals.
void gcLayerWarn(const char* key, const COruUString* a = nullptr, const COruUString* b = nullptr,
                 const COruUString* c = nullptr) {
    Formattable fa(a ? *a : COruUString()), fb(b ? *b : COruUString()), fc(c ? *c : COruUString());
    sendWarning("kellgc", key, a ? &fa : nullptr, b ? &fb : nullptr, c ? &fc : nullptr);
}

void gcLayerLog(const char* key, const COruUString* a = nullptr, const COruUString* b = nullptr) {
    Formattable fa(a ? *a : COruUString()), fb(b ? *b : COruUString());
    printMsg(ORU_LEVEL_ERROR, "kellgc", key, a ? &fa : nullptr, b ? &fb : nullptr);
}

// True when a regular file can be opened for reading at `path` without
// following a symbolic link.
bool gcProbeFile(const COruUString& path) {
    const std::string utf8 = path.toUTF8();
    if (utf8.empty())
        return false;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the type
    // check below then refuses it.
    const int fd = ::open(utf8.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    // The type is read from the open descriptor, not from the path, so it describes the very file
    // that was opened.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

// A style name is a bare file name: no directory part, no way out of the
// styles and index directories.
bool gcIsBareName(const COruUString& name) {
    // Two dots are refused anywhere, not just at the start: "US..2" fails while "US.2" passes. An
    // empty name fails as well.
    if (name.isEmpty() || name.indexOf(u"..") >= 0)
        return false;
    return name.indexOf(u'/') < 0 && name.indexOf(u'\\') < 0;
}

// The attribute's text, or empty.
COruUString gcAttrText(CVxlAttrImpl* attr) {
    return attr && attr->isSet() ? COruUString(attr->getString()) : COruUString();
}

} // namespace

GCLayer::GCLayer(IOruServerController* controller, CVxlWorkspaces* workspaces,
                 CVxlProperties* properties, const COruString& stylesDirectory)
    : m_stylesDirectory(stylesDirectory) {
    // oruReplace takes a reference of its own on each object, which the destructor gives back.
    oruReplace(m_controller, controller);
    oruReplace(m_workspaces, workspaces);
    oruReplace(m_properties, properties);
}

// The style is owned outright and deleted, while the others are reference counted and released.
// The two matchers go after this body, when their unique_ptr members are destroyed, and close
// their own handles.
GCLayer::~GCLayer() {
    oruRelease(m_controller);
    oruRelease(m_properties);
    oruRelease(m_layer);
    oruRelease(m_workspaces);
    delete m_style;
}

// Looks at the bare configuration node and binds nothing, so it can pick out geocoding layers
// before a GCLayer is made for them. A null layer or a missing extension list gives false.
bool GCLayer::IsProperLayer(IVxlLayer* layer) {
    if (!layer)
        return false;
    TOruRef<COruObjectList> extensions(layer->getExtensions());
    if (!extensions)
        return false;
    for (COruPosition* pos = extensions->getHeadPosition(); pos;) {
        TOruRef<IOruObject> object(extensions->getNext(pos));
        auto extension = oruQuery<IVxlLayerExtension>(object.get(), VXL_IID_LAYEREXTENSION);
        if (extension && gcAttrText(extension->getType()).isEqualTo(COruUString(u"geocode")))
            return true;
    }
    return false;
}

// Without a layer the three getters hand out the same m_empty member, so a caller must not write
// through the reference.
COruUString& GCLayer::getName() {
    return m_layer ? m_layer->getName() : m_empty;
}

COruUString& GCLayer::getID() {
    return m_layer ? m_layer->getID() : m_empty;
}

COruUString& GCLayer::getUniqueID() {
    return m_layer ? m_layer->getUniqueID() : m_empty;
}

bool GCLayer::isGeoUnits() {
    return m_layer && m_layer->getMapUnits() == 1;
}

// The temporary dataset reference is dropped on return; the caller must release the feature class
// it gets.
IOruFeatureClass* GCLayer::getFeatureClass() {
    if (!m_layer)
        return nullptr;
    TOruRef<CVxlDataset> dataset(m_layer->getDataset());
    return dataset ? dataset->getOruFeatureClass() : nullptr;
}

IOruGCIndexService* GCLayer::getIndexService() {
    TOruRef<IOruFeatureClass> featureClass(getFeatureClass());
    if (!featureClass)
        return nullptr;
    return featureClass->getGCIndexService2(m_indexDirectory, static_cast<const char*>(m_styleName),
                                            0);
}

// For example "gis:streets" becomes "gis.infmx.streets". A name without a colon comes back
// unchanged.
COruUString GCLayer::indexBaseName(const COruUString& featureClassName) {
    COruUString name(featureClassName);
    name.findAndReplace(COruUString(u":"), COruUString(u".infmx."));
    return name;
}

// Expects a name already passed through indexBaseName. With directory "/idx", class "streets" and
// style "US" it probes "/idx/streetsUS.xrf" and then "/idx/streetsUS.gci"; the slash is added only
// when the directory lacks one. The first file that fails the probe is logged and ends the check.
bool GCLayer::checkXRFFile(const COruUString& indexDirectory, const COruUString& featureClassName,
                           const COruUString& styleName) {
    COruUString base(indexDirectory);
    if (!base.endsWith(u"/"))
        base.append(u'/');
    base.append(featureClassName);
    base.append(styleName);
    const COruUString paths[2] = {base + ".xrf", base + ".gci"};
    OruMutexLock lock(gcLayerMutex());
    for (const COruUString& path : paths) {
        if (!gcProbeFile(path)) {
            gcLayerLog("msgNOFILE", &path);
            return false;
        }
    }
    return true;
}

// The result is false every time, so read can send the warnings and leave in one statement.
bool GCLayer::dropIndexless() {
    COruUString& id = getID();
    gcLayerLog("msgNOGCINDEX", &id);
    gcLayerWarn("msgNOGCINDEX", &id);
    gcLayerWarn("msgBADLAYER_GENERALFAILURE", &id, &gcMachine());
    return false;
}

bool GCLayer::read(IVxlLayer* layer) {
    // m_layer stays set even when a later step fails, so an object can be read once only; another
    // attempt needs a new GCLayer.
    if (!layer || !m_controller || !m_properties || m_layer)
        return false;
    m_layer = new CVxlLayer(m_workspaces, m_properties, nullptr, 96.0);
    if (!m_layer)
        return false;
    // 1-2: the layer node bound to its dataset.
    if (!m_layer->read(layer)) {
        // The bound layer may be incomplete after a failure, so the name for the warning comes
        // from the configuration node: the id, or the name when the id is empty.
        COruUString uniqueId = gcAttrText(layer->getID());
        if (uniqueId.isEmpty())
            uniqueId = gcAttrText(layer->getName());
        switch (m_layer->getErrorCode()) {
        case CVxlDataset::kConnectFailed:
            gcLayerWarn("msgBADLAYER_NOCONNECTION", &uniqueId, &gcMachine());
            break;
        case CVxlDataset::kDatasetNotFound: {
            TOruRef<IVxlDataset> element(layer->getDataset());
            COruUString dataset = element ? gcAttrText(element->getName()) : COruUString();
            if (dataset.isEmpty())
                dataset = COruUString(u"[unknown]");
            gcLayerWarn("msgBADLAYER_NODATASET", &uniqueId, &dataset, &gcMachine());
            break;
        }
        default:
            gcLayerWarn("msgBADLAYER_GENERALFAILURE", &uniqueId, &gcMachine());
            break;
        }
        return false;
    }
    // 3: the first geocoding extension with its style.
    TOruRef<CVxlGeoStyle> geoStyle;
    // The loop stops at the first extension of type "geocode", whether or not it yields a style. A
    // second geocoding extension is therefore never tried.
    for (int i = 0; i < m_layer->getExtensionCount() && !geoStyle; ++i) {
        TOruRef<CVxlLayerExtension> extension(m_layer->getExtension(i));
        COruUString* type = extension ? extension->getType() : nullptr;
        if (!type || !type->isEqualTo(COruUString(u"geocode")))
            continue;
        if (auto* gc = dynamic_cast<CVxlLayerExtensionGC*>(extension.get()))
            geoStyle.reset(gc->getGeoStyle());
        break;
    }
    if (!geoStyle) {
        printMsg(ORU_LEVEL_ERROR, "kellgc", "msgNOGCEXT");
        sendWarning("kellgc", "msgNOGCEXT");
        gcLayerWarn("msgBADLAYER_GENERALFAILURE", &getName(), &gcMachine());
        return false;
    }
    // 4: the matching parameters; the side offset in map units.
    m_spellingSensitivity = geoStyle->getSpellingSensitivity();
    m_endOffset = geoStyle->getEndOffset();
    m_configuredSideOffset = geoStyle->getSideOffset();
    m_sideOffsetUnits = geoStyle->getSideOffsetUnits();
    // Both values are kept: the converted one places points on the map, the configured one goes
    // back out through getInfo together with its own unit code.
    m_sideOffset =
        ScaleHandler::convert(m_configuredSideOffset, m_sideOffsetUnits, m_layer->getMapUnits());
    // 5: the feature class.
    TOruRef<CVxlDataset> dataset(m_layer->getDataset());
    TOruRef<IOruFeatureClass> featureClass(dataset ? dataset->getOruFeatureClass() : nullptr);
    if (!featureClass) {
        COruUString datasetName = dataset ? COruUString(*dataset->getName()) : COruUString();
        gcLayerLog("msgNOFCLASS", &getName(), &datasetName);
        gcLayerWarn("msgNOFCLASS", &getName(), &datasetName);
        gcLayerWarn("msgBADLAYER_NODATASET", &getName(), &datasetName, &gcMachine());
        return false;
    }
    // 6: the style, bound to the layer's data fields. Its name is a bare
    // file name: it names files in the styles and index directories.
    const COruUString styleName(*geoStyle->getName());
    // This must come before the style is loaded and the index paths are built, because both use
    // the name as part of a file path.
    if (!gcIsBareName(styleName))
        return dropIndexless();
    m_styleName = COruString(styleName);
    m_style = new GCStyle(m_stylesDirectory);
    // The order matters: setFields ties the loaded style to the data fields, so it runs only after
    // load has succeeded.
    const bool styled = m_style && m_style->load(styleName) && m_style->setFields(geoStyle.get());
    if (!styled)
        return dropIndexless();
    // 7: the index files in the workspace's index directory, then the index
    // service. Without an index directory there is nothing to probe.
    const COruUString baseName = indexBaseName(featureClass->getName());
    {
        // The dataset cannot be null here, since the feature class checked above was obtained from
        // it.
        TOruRef<CVxlWorkspace> workspace(dataset->getVxlWorkspace());
        if (workspace && workspace->getGeoIndexDir())
            m_indexDirectory = *workspace->getGeoIndexDir();
    }
    if (m_indexDirectory.isEmpty() || !checkXRFFile(m_indexDirectory, baseName, styleName))
        return dropIndexless();
    // The service is requested only to prove that it opens; the local reference drops it when read
    // returns.
    TOruRef<IOruGCIndexService> service(featureClass->getGCIndexService2(
        m_indexDirectory, static_cast<const char*>(m_styleName), 0));
    // 8: the layer keeps no index service; requests ask again.
    if (!service)
        return dropIndexless();
    return true;
}

GCMatcher* GCLayer::getMatcher(bool intersection, const char*& failure) {
    // Set before the early returns, so that a null result without a style still carries a message
    // key. On success open resets it to null.
    failure = "msgSRCOMPIL";
    if (!m_style)
        return nullptr;
    GCStyleInts* ints = intersection ? m_style->getStyleInts() : nullptr;
    if (intersection && !ints)
        return nullptr;
    // Each kind of request has its own slot, because the two use different command and rule files.
    // A slot whose open failed stays allocated but closed, so the next request tries to compile
    // again.
    std::unique_ptr<GCMatcher>& slot = intersection ? m_intersectionMatcher : m_addressMatcher;
    if (!slot)
        slot.reset(new GCMatcher());
    const COruString& command = ints ? ints->getSTNfile() : m_style->getSTNfile();
    const COruString& rules = ints ? ints->getMATfile() : m_style->getMATfile();
    // The directory comes from the main style in both cases, so the intersection files are looked
    // up beside the address files.
    if (!slot->open(m_style->getDir(), command, rules, failure))
        return nullptr;
    return slot.get();
}

// Appends to what is already in the text. Without a style the EXTENSION element is still opened
// and closed, just empty.
void GCLayer::getInfo(COruUString& out, icu::NumberFormat* format) {
    out.append(u"<LAYERINFO ");
    if (!getName().isEmpty())
        out.append(u"name=\"").append(getName()).append(u"\" ");
    if (!getID().isEmpty())
        out.append(u"id=\"").append(getID()).append(u"\" ");
    out.append(u">\r\n<EXTENSION type=\"geocode\">\r\n");
    if (m_style)
        m_style->getInfo(out, format, m_spellingSensitivity, m_endOffset, m_configuredSideOffset,
                         m_sideOffsetUnits);
    out.append(u"\r\n</EXTENSION>\r\n</LAYERINFO>");
}
