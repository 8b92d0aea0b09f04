#include "CShpShapeFileImpl.h"

#ifdef KELLSHP_GCINDEX
#include "kellins.h"
#endif

#include <mutex>
#include <new>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include <unicode/fmtable.h>

#include "CDbfTable.h"
#include "COruCoordSys.h"
#include "COruFeatureImpl.h"
#include "COruFieldCollectionImpl.h"
#include "COruRowImpl.h"
#include "COruString.h"
#include "COruUStringArray.h"
#include "COruVariant.h"
#include "CShpBoundingBoxImpl.h"
#include "CShpCursorImpl.h"
#include "CShpIdList.h"
#include "CShpNode.h"
#include "CShpRTree.h"
#include "CShpSpatialIndex.h"
#include "IOruCoordSys.h"
#include "IOruFeatureGeometry.h"
#include "IOruField.h"
#include "IOruFieldCollection.h"
#include "IOruQuery.h"
#include "IOruWorkspace.h"
#include "kellstreamio.h"
#include "kellutil.h"
#include "shpfilenames.h"
#include "shpspatialaccess.h"

namespace {

// The side file of a base path as the directory spells it, else the
// lower-case name.
std::string sideFile(const std::string& base, const char* lower, const char*) {
    std::string found = shpFindSideFile(base, lower);
    return found.empty() ? base + lower : found;
}

// The first line of a small text file (at most 1024 bytes), or false.
bool firstLine(const std::string& path, std::string& line) {
    OruFile* f = veloru_fopen(path.c_str(), "r");
    if (!f)
        return false;
    char buf[1025] = {};
    bool ok = veloru_fgets(buf, sizeof buf, f) != nullptr;
    veloru_fclose(f);
    if (!ok)
        return false;
    line = buf;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return true;
}

void report(const char* key, const COruUString& arg) {
    Formattable a(arg);
    printMsg(1, "kellshp", key, &a);
}

// Coordinate systems made from .prj texts, kept process-wide by the file's
// path. Making one from its text costs tens of millions of instructions
// (the projection library's parser and its database), and every open of a
// data set (each worker's copy of a service, a service read again, a data
// set a request names) would pay it again. An entry answers only while the
// file still holds the same text, so a changed file is made afresh. A data
// set gets a copy of its own (a plain copy of the parsed description): the
// kept systems are only copied, never used to project.
class PrjCoordSysCache {
  public:
    // A new system made from `text` (the first line of the .prj at `path`).
    TOruRef<COruCoordSys> make(const std::string& path, const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(path);
        if (it != m_entries.end() && it->second.text == text)
            return TOruRef<COruCoordSys>(new COruCoordSys(it->second.system.get()));
        TOruRef<COruCoordSys> made(new COruCoordSys());
        if (!made->setCoordSysString(COruString(text.c_str())))
            return made; // a text that makes no system is not kept
        if (m_entries.size() >= kMaxEntries && it == m_entries.end())
            m_entries.clear();
        Entry& entry = m_entries[path];
        entry.text = text;
        entry.system.reset(new COruCoordSys(made.get()));
        return made;
    }

  private:
    static constexpr std::size_t kMaxEntries = 512;
    struct Entry {
        std::string text;
        TOruRef<COruCoordSys> system;
    };
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
};

PrjCoordSysCache& prjCoordSysCache() {
    // Never destroyed: data sets may be released after static destruction.
    static PrjCoordSysCache* cache = new PrjCoordSysCache();
    return *cache;
}

} // namespace

CShpShapeFileImpl::CShpShapeFileImpl(const COruUString& directory, const COruUString& name,
                                     IOruWorkspace* workspace, const COruUString& indexDirectory,
                                     const COruUString& codePage, int checkChanges,
                                     int useAttributeIndex)
    : m_directory(directory), m_indexDirectory(indexDirectory), m_name(name),
      m_shapeFieldName("#SHAPE#"), m_codePage(codePage), m_checkChanges(checkChanges),
      m_useAttributeIndex(useAttributeIndex) {
    if (workspace)
        m_pCoordSys = workspace->getDefaultCoordSys();
}

CShpShapeFileImpl::CShpShapeFileImpl(const CShpShapeFileImpl& o, int)
    : TOruObject(), m_directory(o.m_directory), m_indexDirectory(o.m_indexDirectory),
      m_name(o.m_name), m_shapeFieldName("#SHAPE#"), m_codePage(o.m_codePage),
      m_checkChanges(o.m_checkChanges), m_useAttributeIndex(o.m_useAttributeIndex) {
    m_pCoordSys = oruWithRef(o.m_pCoordSys);
}

CShpShapeFileImpl::~CShpShapeFileImpl() {
    close();
    oruRelease(m_pCoordSys);
}

IOruObject* CShpShapeFileImpl::clone() const {
    resolveCoordSys();
    return new CShpShapeFileImpl(*this, 0);
}

std::string CShpShapeFileImpl::basePath() const {
    COruUString p(m_directory);
    p.addFile(m_name);
    return p.toUTF8();
}

void CShpShapeFileImpl::close() {
    m_reader.close();
    delete m_pTable;
    m_pTable = nullptr;
    releaseRTree(m_pRTree);
    m_pRTree = nullptr;
    delete m_pSpatialIndex;
    m_pSpatialIndex = nullptr;
    m_spatialAccessReady = false;
}

void CShpShapeFileImpl::readSideFiles() {
    const std::string base = basePath();
    std::string line;
    // Both side files found by one look (and the directory read at most
    // once): most shapefiles lack one of them.
    static const char* const kSideFiles[] = {".prj", ".cpg"};
    std::string found[2];
    shpFindSideFiles(base, kSideFiles, 2, found);
    // The .prj is read, and its coordinate system made, when first asked
    // for: many opens never need it.
    m_prjPath = found[0];
    m_prjPending = !m_prjPath.empty();
    if (!found[1].empty() && firstLine(found[1], line)) {
        COruUString cp(line.c_str(), static_cast<const char*>(nullptr));
        cp.trim();
        m_codePage = cp;
    }
}

int CShpShapeFileImpl::open() {
    close();
    m_lastError = 0;
    readSideFiles();

    m_pTable = new CDbfTable();
    if (!m_pTable) {
        m_lastError = -1;
        return m_lastError;
    }
    m_pTable->setCodePage(m_codePage);
    COruUString empty;
    int rc = m_pTable->open(m_directory, m_name, empty, COruUString("#ALL#"), empty, empty,
                            m_checkChanges != 0, m_useAttributeIndex != 0);
    if (rc != 0) {
        m_lastError = rc;
        if (rc != -2)
            report("msgDBFOPENFAIL", m_name);
        close();
        return m_lastError;
    }

    // The main and index files by their lower-case names first (the open
    // itself tells whether they are there); when one is missing, by the
    // names the directory spells.
    const std::string base = basePath();
    std::string shp = base + ".shp";
    std::string shx = base + ".shx";
    rc = m_reader.open(shp.c_str(), shx.c_str(), m_checkChanges);
    if (rc == CShpShapeReader::ERR_OPEN) {
        const std::string shpFound = sideFile(base, ".shp", ".SHP");
        const std::string shxFound = sideFile(base, ".shx", ".SHX");
        if (shpFound != shp || shxFound != shx) {
            shp = shpFound;
            shx = shxFound;
            rc = m_reader.open(shp.c_str(), shx.c_str(), m_checkChanges);
        }
    }
    m_shpPath = shp;
    m_shxPath = shx;
    if (rc != 0) {
        m_lastError = rc == CShpShapeReader::ERR_CHANGED ? -2 : -1;
        if (rc == CShpShapeReader::ERR_OPEN)
            report("msgOPENFAIL", COruUString(shp.c_str(), "UTF-8"));
        else if (rc == CShpShapeReader::ERR_HEADER)
            report("msgINVALIDHEADER", COruUString(shp.c_str(), "UTF-8"));
        close();
        return m_lastError;
    }

    // The attribute table and the index file must describe the same
    // records: a table claiming more is read no further than the shapes go
    // (a sparse file claiming 2^31 records would otherwise be walked for
    // hours), and the disagreement is reported.
    const long dbfCount = m_pTable->getRecordCount();
    if (dbfCount != m_reader.getShapeCount()) {
        Formattable a(COruUString(shp.c_str(), "UTF-8"));
        Formattable b(static_cast<int32_t>(dbfCount));
        Formattable c(static_cast<int32_t>(m_reader.getShapeCount()));
        printMsg(ORU_LEVEL_WARNING, "kellshp", "msgRECORDCOUNTMISMATCH", &a, &b, &c);
        m_pTable->limitRecords(m_reader.getShapeCount());
    }

    // Candidates (a spatial index pair, else the shared R-tree) are found
    // on the first spatial search: opening reads only the headers.
    m_spatialAccessReady = false;
    ++m_openCount;
    return 0;
}

int CShpShapeFileImpl::ensureSpatialAccess() {
    if (m_spatialAccessReady)
        return 0;
    if (!m_reader.isOpen())
        return m_lastError ? m_lastError : -1;
    // A spatial index pair when one is usable or can be built in the index
    // directory, else the shared in-memory R-tree.
    m_pSpatialIndex = new (std::nothrow) CShpSpatialIndex();
    int found = m_pSpatialIndex ? openSpatialIndex(m_reader, m_shpPath, m_indexDirectory.toUTF8(),
                                                   m_checkChanges, *m_pSpatialIndex)
                                : 0;
    if (found != 1) {
        delete m_pSpatialIndex;
        m_pSpatialIndex = nullptr;
    }
    if (found < 0) {
        m_lastError = found;
        return m_lastError;
    }
    if (!m_pSpatialIndex) {
        int error = 0;
        m_pRTree = acquireRTree(m_reader, m_shpPath, error);
        if (!m_pRTree) {
            m_lastError = error ? error : -1;
            return m_lastError;
        }
    }
    m_spatialAccessReady = true;
    return 0;
}

IOruFeatureGeometry* CShpShapeFileImpl::readShape(int recordNumber) {
    int status = 0;
    IOruFeatureGeometry* g = m_reader.readShape(recordNumber, &status);
    if (status == CShpShapeReader::REC_CHANGED)
        m_lastError = -2;
    return g;
}

CShpIdList* CShpShapeFileImpl::findCandidates(CShpBoundingBoxImpl* box) {
    if (!box)
        return nullptr;
    const ERectangle rect =
        shpOutwardBox(box->getMinX(), box->getMinY(), box->getWidth(), box->getHeight());
    // The index answers for the files read at open: a checking feature
    // class whose files changed since gives none.
    if (m_reader.hasChanged()) {
        m_lastError = -2;
        return nullptr;
    }
    if (ensureSpatialAccess() != 0)
        return nullptr;
    CShpIdList* list = nullptr;
    if (m_pSpatialIndex) {
        list = new (std::nothrow) CShpIdList();
        if (!list)
            return nullptr;
        int rc = m_pSpatialIndex->search(rect, list);
        if (rc < 0) {
            m_lastError = rc;
            delete list;
            return nullptr;
        }
    } else if (m_pRTree) {
        list = m_pRTree->search(rect);
    }
    if (list)
        list->sort();
    return list;
}

IOruFieldCollection* CShpShapeFileImpl::getFields() {
    return m_pTable ? m_pTable->getFields() : nullptr;
}

IOruField* CShpShapeFileImpl::getField(int i) {
    TOruRef<IOruFieldCollection> fields(getFields());
    return fields ? fields->getField(i) : nullptr;
}

int CShpShapeFileImpl::getFieldCount() {
    TOruRef<IOruFieldCollection> fields(getFields());
    return fields ? fields->getFieldCount() : 0;
}

IOruField* CShpShapeFileImpl::getField(const COruUString& name) {
    TOruRef<IOruFieldCollection> fields(getFields());
    if (!fields)
        return nullptr;
    const int i = fields->find(name);
    return i >= 0 ? fields->getField(i) : nullptr;
}

IOruRow* CShpShapeFileImpl::getRecord(unsigned long recordNumber, const COruUString& subfields) {
    if (!m_pTable)
        return nullptr;
    // A record that cannot be read leaves the table's own error (0 for a
    // number past the end): the last error is read by every search of this
    // feature class, which an invented code would stop.
    if (m_pTable->go(long(recordNumber)) != 0) {
        m_lastError = m_pTable->getError();
        return nullptr;
    }
    TOruRef<IOruFieldCollection> fields(m_pTable->getFields());
    if (!fields)
        return nullptr;
    TOruRef<COruVariantCollection> values(new COruVariantCollection(fields->getFieldCount()));
    if (!m_pTable->readValues(values.get())) {
        m_lastError = m_pTable->getError();
        return nullptr;
    }
    COruUStringArray wanted;
    subfields.parse(UChar(' '), wanted);
    const bool all = wanted.getCount() == 1 && wanted[0].isEqualTo(COruUString("#ALL#"));
    TOruRef<IOruFeatureGeometry> shape(readShape(int(recordNumber)));
    if (shape && (all || wanted.find(m_shapeFieldName) >= 0) &&
        m_pTable->getShapeFieldIndex() >= 0) {
        TOruRef<COruVariant> v(new COruVariant(shape.get())); // adds its own reference
        values->set(m_pTable->getShapeFieldIndex(), v.get());
    }

    TOruRef<IOruRow> row;
    if (all) {
        row.reset(new COruRowImpl(*fields.get(), *values.get()));
    } else {
        TOruRef<COruFieldCollectionImpl> chosen(new COruFieldCollectionImpl(0));
        std::vector<TOruRef<COruVariant>> chosenValues;
        for (int i = 0; i < fields->getFieldCount(); ++i) {
            TOruRef<IOruField> f(fields->getField(i));
            if (f && wanted.find(f->getName()) >= 0) {
                chosen->set(int(chosenValues.size()), f.get());
                chosenValues.emplace_back(values->get(i));
            }
        }
        TOruRef<COruVariantCollection> exact(
            new COruVariantCollection(static_cast<long>(chosenValues.size())));
        for (size_t i = 0; i < chosenValues.size(); ++i)
            exact->set(long(i), chosenValues[i].get());
        row.reset(new COruRowImpl(*chosen.get(), *exact.get()));
    }
    if (!shape)
        return row.take();
    return new COruFeatureImpl(row.get(), shape.get());
}

int CShpShapeFileImpl::getRecCount(IOruQuery* query) {
    if (!query)
        return getShapeCount();
    COruUString saved(query->getSubFields());
    query->setSubFields(COruUString("#ID#"));
    int count = 0;
    if (TOruRef<IOruCursor> cursor{search(query)}) {
        while (cursor->hasMore()) {
            TOruRef<IOruRow> row(cursor->next());
            if (!row)
                break;
            ++count;
        }
    }
    query->setSubFields(saved);
    return count;
}

IOruCursor* CShpShapeFileImpl::search(IOruQuery* query) {
    if (!query)
        return nullptr;
    TOruRef<CShpCursorImpl> cursor(new CShpCursorImpl(query, this));
    if (cursor && cursor->isValid())
        return cursor.take();
    cursor.reset();
    // Open anew: live cursors read through their own readers and are not
    // disturbed.
    int rc = open();
    if (rc != 0) {
        if (rc == -2) {
            COruUString path(m_directory);
            path.addFile(m_name);
            Formattable a(path);
            printMsg(1, "kellshp", "msgQUERYCREATIONFAILED", &a);
            sendMsg("kellshp", "msgQUERYCREATIONFAILED", &a);
        }
        return nullptr;
    }
    return new CShpCursorImpl(query, this);
}

IOruEnvelope* CShpShapeFileImpl::getExtent() {
    return oruWithRef(m_reader.shpHeader().boundingBox);
}

void CShpShapeFileImpl::resolveCoordSys() const {
    if (!m_prjPending)
        return;
    m_prjPending = false;
    std::string text;
    if (!firstLine(m_prjPath, text) || text.empty())
        return;
    TOruRef<COruCoordSys> cs(prjCoordSysCache().make(m_prjPath, text));
    oruReplace(m_pCoordSys, static_cast<IOruCoordSys*>(cs.get()));
}

IOruCoordSys* CShpShapeFileImpl::getCoordSys() {
    resolveCoordSys();
    return oruWithRef(m_pCoordSys);
}

void CShpShapeFileImpl::setCoordSys(IOruCoordSys* coordSys) {
    if (!coordSys)
        return;
    m_prjPending = false;
    oruReplace(m_pCoordSys, coordSys);
}

OruFeatureType CShpShapeFileImpl::getFeatureType() {
    return static_cast<OruFeatureType>(
        CShpShapeReader::featureType(m_reader.shpHeader().shapeType));
}

IOruGCIndexService* CShpShapeFileImpl::getGCIndexService(const char* style, int mode) {
#ifdef KELLSHP_GCINDEX
    return createGCIndexService(this, m_indexDirectory.isEmpty() ? m_directory : m_indexDirectory,
                                style, mode);
#else
    (void)style;
    (void)mode;
    return nullptr;
#endif
}

IOruGCIndexService* CShpShapeFileImpl::getGCIndexService2(const COruUString& directory,
                                                          const char* style, int mode) {
#ifdef KELLSHP_GCINDEX
    if (!directory.isEmpty())
        return createGCIndexService(this, directory, style, mode);
#endif
    return getGCIndexService(style, mode);
}

int CShpShapeFileImpl::getShapeCount() {
    return m_reader.isOpen() ? m_reader.getShapeCount() : 0;
}
