/*
 * Builds the geocoding index of one layer of a configuration document. run() finds the layer and
 * its geocode settings, opens its workspace, reads the index style, writes the definition file and
 * then has the index service build the index. The service reads the feature class through wrappers
 * that count each row for a progress line. The definition is replaced before the build, so its old
 * content is kept in the builder and written back if the build fails.
 */
#include "IndexBuilder.h"

#include <cstdio>
#include <strings.h>
#include <unistd.h>

#include <unicode/fmtable.h>

#include "COruObjectList.h"
#include "COruString.h"
#include "COruUString.h"
#include "CVxlAttrImpl.h"
#include "GeocodeSettings.h"
#include "IOruCursor.h"
#include "IOruFeatureClass.h"
#include "IOruGCIndexService.h"
#include "IOruRow.h"
#include "IVxlConfig.h"
#include "IVxlDataset.h"
#include "IVxlDocument.h"
#include "IVxlLayer.h"
#include "IVxlLayerExtension.h"
#include "IVxlLayerGCExtension.h"
#include "IVxlMap.h"
#include "IndexStyle.h"
#include "LayerWorkspace.h"
#include "OruObjectImpl.h"
#include "VxlEscape.h"
#include "VxlIds.h"
#include "gcfiles.h"
#include "gcxml.h"
#include "kellins.h"
#include "kellutil.h"

namespace {

// The request protocol's escaping of an attribute value.
std::string ibEscape(const std::string& text) {
    COruUString u;
    u.setUTF8String(text.c_str());
    vxlEscape(u);
    return u.toUTF8();
}

std::string ibText(CVxlAttrImpl* a) {
    return a && a->isSet() ? a->getString().toUTF8() : std::string();
}

void ibMessage(int level, const char* key, const std::string* a = nullptr) {
    COruUString ua;
    if (a)
        ua.setUTF8String(a->c_str());
    // Built even without an argument, but then a null pointer is passed, so getting no argument
    // differs from getting an empty one.
    Formattable fa(ua);
    printMsg(level, "kellindxb", key, a ? &fa : nullptr);
}

void ibPlain(int level, const std::string& text) {
    COruUString u;
    u.setUTF8String(text.c_str());
    printMsg(level, u);
}

// The progress line of the index build: the rows the index service reads.
class ProgressLine {
  public:
    explicit ProgressLine(int total) : m_total(total), m_tty(isatty(fileno(stdout)) != 0) {}
    // Without a terminal and with 200 rows, row 1 prints at 0% and row 20 prints next, at 10%. The
    // test for m_shown < 0 is needed for that first line, because -1 / 10 is 0 in C++ and would
    // equal the tenth of 0%.
    void row() {
        ++m_done;
        // The 100LL keeps the product out of int range trouble: 30 million rows times 100 is
        // already above the int maximum. A total of zero or less shows 100%.
        int percent = m_total > 0 ? static_cast<int>(100LL * m_done / m_total) : 100;
        // More rows can be read than were counted, for instance when the class is searched more
        // than once.
        if (percent > 100)
            percent = 100;
        // On a terminal one line is rewritten; elsewhere a line every tenth.
        if (m_tty ? percent != m_shown : percent / 10 != m_shown / 10 || m_shown < 0) {
            std::printf(m_tty ? "\rIndexing: %d of %d records (%d%%)"
                              : "Indexing: %d of %d records (%d%%)\n",
                        m_done, m_total, percent);
            std::fflush(stdout);
            m_shown = percent;
        }
    }
    void end() {
        // The terminal line has no newline of its own, so it is closed here, but only if something
        // was printed.
        if (m_tty && m_shown >= 0) {
            std::printf("\n");
            std::fflush(stdout);
        }
    }

  private:
    int m_total;
    int m_done = 0;
    // The last percentage printed; -1 until the first line is out.
    int m_shown = -1;
    bool m_tty;
};

// A cursor that counts the rows handed out.
class ProgressCursor : public TOruObject<IOruCursor, ORU_IID_CURSOR> {
  public:
    ProgressCursor(IOruCursor* cursor, ProgressLine& line)
        : m_cursor(oruWithRef(cursor)), m_line(line) {}
    ~ProgressCursor() override { oruRelease(m_cursor); }
    IOruRow* next() override {
        IOruRow* row = m_cursor->next();
        // The null that marks the end of the rows is not counted.
        if (row)
            m_line.row();
        return row;
    }
    int hasMore() override { return m_cursor->hasMore(); }
    // The progress count is not set back, so rows read again after a reset are counted again.
    void reset() override { m_cursor->reset(); }
    void getCodePage(COruUString& c) override { m_cursor->getCodePage(c); }
    int isValid() override { return m_cursor->isValid(); }
    void getError(COruUString& t) override { m_cursor->getError(t); }

  private:
    IOruCursor* m_cursor;
    // Held by reference, so the progress line must outlive every cursor and class that reports to
    // it.
    ProgressLine& m_line;
};

// The layer's feature class as the index service sees it, with every row
// it reads counted on the progress line.
class ProgressClass : public TOruObject<IOruFeatureClass, ORU_IID_DATASET, ORU_IID_FEATURECLASS> {
  public:
    ProgressClass(IOruFeatureClass* fc, ProgressLine& line) : m_fc(oruWithRef(fc)), m_line(line) {}
    ~ProgressClass() override { oruRelease(m_fc); }
    void addDataListener(IOruDataListener* l) override { m_fc->addDataListener(l); }
    void removeDataListener(IOruDataListener* l) override { m_fc->removeDataListener(l); }
    const COruUString& getName() const override { return m_fc->getName(); }
    IOruCursor* search(IOruQuery* q) override {
        // c holds the reference that search() returned and drops it on return; the new cursor has
        // taken its own by then. A failed search stays null instead of being wrapped.
        TOruRef<IOruCursor> c(m_fc->search(q));
        return c ? new ProgressCursor(c.get(), m_line) : nullptr;
    }
    IOruField* getField(int i) override { return m_fc->getField(i); }
    int getFieldCount() override { return m_fc->getFieldCount(); }
    IOruFieldCollection* getFields() override { return m_fc->getFields(); }
    IOruField* getField(const COruUString& n) override { return m_fc->getField(n); }
    // Rows fetched singly are not counted, only those that come through a cursor from search().
    IOruRow* getRecord(unsigned long r, const COruUString& f) override {
        return m_fc->getRecord(r, f);
    }
    int getRecCount(IOruQuery* q) override { return m_fc->getRecCount(q); }
    IOruEnvelope* getExtent() override { return m_fc->getExtent(); }
    IOruCoordSys* getCoordSys() override { return m_fc->getCoordSys(); }
    void setCoordSys(IOruCoordSys* cs) override { m_fc->setCoordSys(cs); }
    OruFeatureType getFeatureType() override { return m_fc->getFeatureType(); }
    const COruUString& getShapeFieldName() override { return m_fc->getShapeFieldName(); }
    IOruGCIndexService* getGCIndexService(const char* s, int m) override {
        // The call goes to the wrapped class itself, which knows nothing of the progress line.
        return m_fc->getGCIndexService(s, m);
    }
    IOruGCIndexService* getGCIndexService2(const COruUString& d, const char* s, int m) override {
        return m_fc->getGCIndexService2(d, s, m);
    }

  private:
    IOruFeatureClass* m_fc;
    ProgressLine& m_line;
};

} // namespace

// "gis:roads" with the style "us_addr" gives "gis.infmx.roadsus_addr": each colon is replaced, and
// the style follows without a separator.
std::string IndexBuilder::baseName(const std::string& featureClassName,
                                   const std::string& styleName) {
    std::string base;
    for (char c : featureClassName) {
        if (c == ':')
            base += ".infmx.";
        else
            base += c;
    }
    return base + styleName;
}

// Each value passes through ibEscape() before it is put between quotes, so names holding markup
// characters go through the same escaping as other attribute values. Indexes and their fields keep
// the order of the style.
std::string IndexBuilder::definitionText(const std::string& indexFile, const IndexStyle& style,
                                         const std::string& featureClassName,
                                         const std::string& styleName) {
    std::string t = "<FILE indexfile=\"" + ibEscape(indexFile) + "\" featureclass=\"" +
                    ibEscape(featureClassName) + "\" style=\"" + ibEscape(styleName) + "\">\r\n";
    for (int i = 0; i < style.getIndexCount(); ++i) {
        const IndexStyle::Index* x = style.getIndex(i);
        t += "<INDEX name=\"" + ibEscape(x->name) + "\" seqnumber=\"" + ibEscape(x->seqNumber) +
             "\" hash=\"" + ibEscape(x->hash) + "\" duplicate=\"" + ibEscape(x->duplicate) +
             "\">\r\n";
        for (const std::string& f : x->fields)
            t += "<FIELD name=\"" + ibEscape(f) + "\" />\r\n";
        t += "</INDEX>\r\n";
    }
    return t + "</FILE>\r\n";
}

bool IndexBuilder::writeDefinition(LayerWorkspace& workspace, const IndexStyle& style,
                                   const GeocodeSettings& settings,
                                   const std::string& featureClassName) {
    std::string base = baseName(featureClassName, settings.getStyleName());
    COruString path(workspace.getIndexDirectory().c_str());
    path.addFile(COruString(base.c_str()));
    // Both files share one base path and differ only in the extension, and the definition names
    // the index file by its full path.
    m_definitionPath = std::string(static_cast<const char*>(path)) + ".xrf";
    m_indexFilePath = std::string(static_cast<const char*>(path)) + ".gci";
    std::string error;
    // The definition of the live index, put back when the new index cannot
    // be built: the live index goes on serving with the definition it was
    // built from.
    m_hadDefinition = gcReadFile(m_definitionPath, GC_MAX_XML_BYTES, m_oldDefinition, error);
    // A failed read is no error, since a first build has no definition yet. Clearing drops
    // whatever the read may have left behind.
    if (!m_hadDefinition)
        m_oldDefinition.clear();
    if (!gcWriteFileAtomically(
            m_definitionPath,
            definitionText(m_indexFilePath, style, featureClassName, settings.getStyleName()),
            error)) {
        ibMessage(ORU_LEVEL_ERROR, "msgCNTOPNFL", &m_definitionPath);
        // The build has not started at this point, so the caller can simply stop.
        return false;
    }
    return true;
}

// Undoes writeDefinition() after a failed build, using the text saved there; without a saved text
// it does nothing.
void IndexBuilder::restoreDefinition() {
    if (!m_hadDefinition)
        return;
    std::string error;
    if (!gcWriteFileAtomically(m_definitionPath, m_oldDefinition, error))
        ibMessage(ORU_LEVEL_ERROR, "msgCNTOPNFL", &m_definitionPath);
}

// A layer qualifies when its id is equal, its type is "featureclass" and it has a geocode
// extension. Settings are read only once all three hold.
bool IndexBuilder::findLayer(IVxlLayer* layer, const COruUString& layerId,
                             GeocodeSettings& settings) {
    if (!layer)
        return false;
    CVxlAttrImpl* id = layer->getID();
    CVxlAttrImpl* type = layer->getType();
    if (!id || !id->isSet() || !id->getString().isEqualTo(layerId) || !type || !type->isSet() ||
        !type->getString().isEqualTo(COruUString(u"featureclass")))
        return false;
    TOruRef<COruObjectList> extensions(layer->getExtensions());
    if (!extensions)
        return false;
    for (COruPosition* pos = extensions->getHeadPosition(); pos;) {
        TOruRef<IOruObject> o(extensions->getNext(pos));
        auto* ext = static_cast<IVxlLayerExtension*>(o.get());
        // The extension type is compared without regard to case, so "Geocode" matches too, unlike
        // the layer type above.
        if (!ext || strcasecmp(ibText(ext->getType()).c_str(), "geocode") != 0)
            continue;
        TOruRef<IVxlLayerGCExtension> gc =
            oruQuery<IVxlLayerGCExtension>(o.get(), VXL_IID_LAYERGCEXTENSION);
        if (gc)
            settings.read(gc.get());
        // The first geocode extension decides. If it does not offer the queried interface, the
        // settings stay empty and run() then rejects the empty style name.
        return true;
    }
    return false;
}

// Returns true only when the index service was created. The steps depend on each other: the style
// name is checked before it is used in a path, and the feature class must be known before the
// definition can be named.
bool IndexBuilder::run(IVxlDocument* document, const COruUString& stylesDirectory,
                       const COruUString& layerId) {
    TOruRef<IVxlConfig> config = oruQuery<IVxlConfig>(document, VXL_IID_CONFIG);
    if (!config)
        return false;
    TOruRef<IVxlMap> map(config->getMap());
    if (!map)
        return false;
    TOruRef<COruObjectList> layers(map->getLayers());
    TOruRef<COruObjectList> workspaces(map->getWorkspaces());
    GeocodeSettings settings;
    TOruRef<IVxlLayer> found;
    for (COruPosition* pos = layers ? layers->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> o(layers->getNext(pos));
        auto* layer = static_cast<IVxlLayer*>(o.get());
        GeocodeSettings candidate;
        if (findLayer(layer, layerId, candidate)) {
            settings = candidate;
            // take() hands the reference held by o over to found, so the layer stays alive after o
            // goes out of scope.
            found.reset(static_cast<IVxlLayer*>(o.take()));
            break;
        }
    }
    if (!found) {
        std::string id = layerId.toUTF8();
        ibMessage(ORU_LEVEL_ERROR, "msgLRNOTFND", &id);
        return false;
    }
    // The style name becomes part of file names in the index directory.
    const std::string& styleName = settings.getStyleName();
    // "us_addr" passes, while "a/b", "..x" and an empty name are refused.
    if (styleName.empty() || styleName.find('/') != std::string::npos ||
        styleName.find("..") != std::string::npos) {
        ibMessage(ORU_LEVEL_ERROR, "msgBADSTYLENAME", &styleName);
        return false;
    }
    LayerWorkspace workspace;
    TOruRef<IVxlDataset> dataset(found->getDataset());
    if (!workspace.open(dataset.get(), workspaces.get()))
        return false;
    IndexStyle style(stylesDirectory.toUTF8());
    if (!style.read(settings))
        return false;
    TOruRef<IOruFeatureClass> featureClass(workspace.getFeatureClass());
    if (!featureClass) {
        // The dataset may have no name, in which case the message carries an empty argument.
        std::string name = ibText(dataset ? dataset->getName() : nullptr);
        ibMessage(ORU_LEVEL_ERROR, "msgNOFCLASS", &name);
        return false;
    }
    // From here on the new definition is on disk, so a later failure has to go through
    // restoreDefinition().
    if (!writeDefinition(workspace, style, settings, featureClass->getName().toUTF8()))
        return false;
    int total = featureClass->getRecCount(nullptr);
    std::printf("Indexing %d records of %s\n", total, featureClass->getName().toUTF8().c_str());
    std::fflush(stdout);
    // Declared before the wrapper and the service, which are destroyed first, so the reference
    // they report through stays valid.
    ProgressLine line(total);
    TOruRef<ProgressClass> counted(new ProgressClass(featureClass.get(), line));
    COruUString indexDirectory;
    indexDirectory.setUTF8String(workspace.getIndexDirectory().c_str());
    COruString styleText(styleName.c_str());
    // The service is created on the counting wrapper directly. Asking the feature class for its
    // service would bypass the wrapper, and no row would show up as progress.
    TOruRef<IOruGCIndexService> service(
        createGCIndexService(counted.get(), indexDirectory, styleText, 1));
    // Comes before any message, so that on a terminal the message starts on a line of its own.
    line.end();
    if (!service) {
        restoreDefinition();
        ibMessage(ORU_LEVEL_ERROR, "msgFAILURE");
        return false;
    }
    ibMessage(ORU_LEVEL_INFO1, "msgSUCCESS");
    ibPlain(ORU_LEVEL_INFO1, m_definitionPath);
    ibPlain(ORU_LEVEL_INFO1, m_indexFilePath);
    return true;
}
