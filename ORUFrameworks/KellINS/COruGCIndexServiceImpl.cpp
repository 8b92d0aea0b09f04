/*
 * Finds or makes the geocoding index service for a feature class object, directory and style.
 * createGCIndexService checks the names, then under the factory's lock either adds a reference to
 * a listed service or constructs one and runs initIndexes on it. That reads the definition and
 * either builds the index file or checks the one in place. Searches then go through
 * findCandidates, which fills an INSCursor under the service's own query lock.
 */
#include "COruGCIndexServiceImpl.h"

#include <memory>

#include <unicode/fmtable.h>

#include "COruQueryImpl.h"
#include "COruString.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "INSCursor.h"
#include "INSIndex.h"
#include "IOruCursor.h"
#include "IOruFeatureClass.h"
#include "IOruRow.h"
#include "MTCHWrapper.h"
#include "MtchDb.h"
#include "MtchLib.h"
#include "OruMutex.h"
#include "OruObjectImpl.h"
#include "gcfiles.h"
#include "kellins.h"
#include "kellutil.h"

namespace {

// Must stay the same text as kInsTag in INSIndex.cpp, which is written into the files; otherwise
// the check here would refuse the files this program builds.
const char* const kGcisTag = "VelORU/OVIN";

// The factory's lock, also held while a service enters or leaves the cache
// and while reference counts change (recursive: a service that fails to
// initialise is released by the factory while it holds the lock).
OruMutex& gcisFactoryLock() {
    // Allocated once and not deleted, so a service released while the process is shutting down
    // still finds a live lock.
    static OruMutex* m = new OruMutex();
    return *m;
}

// Ends of the doubly linked list of services. The list holds no references of its own; read and
// change it only under gcisFactoryLock.
COruGCIndexServiceImpl* g_gcisHead = nullptr;
COruGCIndexServiceImpl* g_gcisTail = nullptr;

void gcisMessage(const char* key, const std::string& a) {
    COruUString ua;
    ua.setUTF8String(a.c_str());
    Formattable fa(ua);
    printMsg(ORU_LEVEL_ERROR, "kellins", key, &fa);
}

} // namespace

// The reference taken on the feature class also protects the cache key: isFor compares addresses,
// and while the reference is held no other object can be given this one's address. When the
// library does not start, the handles stay null and initIndexes answers false later.
COruGCIndexServiceImpl::COruGCIndexServiceImpl(IOruFeatureClass* featureClass,
                                               const std::string& directory,
                                               const std::string& featureClassName,
                                               const std::string& style)
    : m_directory(directory), m_featureClassName(featureClassName), m_style(style),
      m_baseName(featureClassName + style), m_pFeatureClass(oruWithRef(featureClass)) {
    if (MTCH_LibInit(&m_pLibrary) != 1)
        m_pLibrary = nullptr;
    gcInstallNoFollowOpen(m_pLibrary);
    if (m_pLibrary)
        m_pMaster = MTCH_dbMasterIndexCreate(m_pLibrary);
    m_pMtch = new MTCHWrapper(m_pLibrary, m_pMaster);
    OruMutexLock lock(gcisFactoryLock());
    m_pPrev = g_gcisTail;
    if (g_gcisTail)
        g_gcisTail->m_pNext = this;
    else
        g_gcisHead = this;
    g_gcisTail = this;
}

COruGCIndexServiceImpl::~COruGCIndexServiceImpl() {
    {
        OruMutexLock lock(gcisFactoryLock());
        if (m_pPrev)
            m_pPrev->m_pNext = m_pNext;
        else
            g_gcisHead = m_pNext;
        if (m_pNext)
            m_pNext->m_pPrev = m_pPrev;
        else
            g_gcisTail = m_pPrev;
    }
    // Taken down in the reverse order of creation: the wrapper works on both handles, and the
    // master index was made from the library. The definition has its own pair of handles and is
    // not touched by this.
    oruRelease(m_pMtch);
    if (m_pMaster)
        MTCH_dbMasterIndexClose(m_pMaster);
    if (m_pLibrary)
        MTCH_LibExit(m_pLibrary);
    oruRelease(m_pFeatureClass);
}

void COruGCIndexServiceImpl::addRef() {
    OruMutexLock lock(gcisFactoryLock());
    ++m_nRefCount;
}

void COruGCIndexServiceImpl::release() {
    // Kept in a local because, once the lock is let go with references remaining, another thread's
    // release may destroy the object; no member may be read after that.
    bool last;
    {
        OruMutexLock lock(gcisFactoryLock());
        last = --m_nRefCount == 0;
        if (last) {
            // Out of the cache before the lock goes, so that no lookup finds
            // a service on its way out.
            if (m_pPrev)
                m_pPrev->m_pNext = m_pNext;
            else
                g_gcisHead = m_pNext;
            if (m_pNext)
                m_pNext->m_pPrev = m_pPrev;
            else
                g_gcisTail = m_pPrev;
            m_pPrev = m_pNext = nullptr;
            if (g_gcisHead == this)
                g_gcisHead = nullptr;
            if (g_gcisTail == this)
                g_gcisTail = nullptr;
        }
    }
    if (last) {
        // Already unlinked: the destructor's unlinking finds nothing to do.
        m_pPrev = m_pNext = nullptr;
        delete this;
    }
}

// Class name and style are compared separately, since their joined form is ambiguous: "A" with "B"
// and "AB" with no style both give the base name "AB".
bool COruGCIndexServiceImpl::isFor(const IOruFeatureClass* featureClass,
                                   const std::string& directory,
                                   const std::string& featureClassName,
                                   const std::string& style) const {
    return m_pFeatureClass == featureClass && m_directory == directory &&
           m_featureClassName == featureClassName && m_style == style;
}

// The pointer comes back without a new reference. The caller has to call addRef before it lets the
// lock go, or another thread's release could destroy the service first.
COruGCIndexServiceImpl* COruGCIndexServiceImpl::findLocked(const IOruFeatureClass* featureClass,
                                                           const std::string& directory,
                                                           const std::string& featureClassName,
                                                           const std::string& style) {
    for (COruGCIndexServiceImpl* s = g_gcisHead; s; s = s->m_pNext)
        if (s->isFor(featureClass, directory, featureClassName, style))
            return s;
    return nullptr;
}

OruMutex& COruGCIndexServiceImpl::factoryLock() {
    return gcisFactoryLock();
}

int COruGCIndexServiceImpl::liveServices() {
    OruMutexLock lock(gcisFactoryLock());
    int n = 0;
    for (COruGCIndexServiceImpl* s = g_gcisHead; s; s = s->m_pNext)
        ++n;
    return n;
}

bool COruGCIndexServiceImpl::initIndexes(int mode) {
    if (!m_pLibrary || !m_pMaster || !m_pMtch || !m_pFeatureClass)
        return false;
    std::string dir = gcTrimDir(m_directory);
    // A root directory already ends in its slash. Otherwise "/data/ix" with class "ROADS" and
    // style "US" gives "/data/ix/ROADSUS", to which the definition adds ".xrf".
    std::string base = (dir == "/" ? dir : dir + "/") + m_baseName;
    if (!m_definition.read(base, m_directory, m_featureClassName, m_style))
        return false;
    // A build does not ask for a valid index file beforehand, as there may be none yet.
    if (mode == 1)
        return buildIndexes();
    if (!m_pMtch->dbIsValidFile(COruString(m_definition.getIndexFile().c_str()), kGcisTag)) {
        gcisMessage("msgINDXFLINVLD", m_definition.getIndexFile());
        return false;
    }
    return true;
}

// Fills a copy of the definition from a search over the feature class, then puts the finished file
// in place of the live one. An empty feature class, or a count that fails with a negative number,
// ends here before anything is created.
bool COruGCIndexServiceImpl::buildIndexes() {
    int records = m_pFeatureClass->getRecCount(nullptr);
    if (records <= 0)
        return false;
    std::string target = m_definition.getIndexFile();
    // The new index is made in a private directory beside the live one and
    // takes its place only when it is complete: until then the live index
    // serves every search as it was.
    std::string buildDir = gcMakeBuildDir(target);
    if (buildDir.empty()) {
        gcisMessage("msgBUILDDIR", gcDirName(target));
        return false;
    }
    std::string built = buildDir + "/" + gcBaseName(target);
    bool ok = false;
    {
        // The scope makes the build definition close its indexes and give up its engine handles
        // before the file is checked and moved.
        INSIndexDefinition build;
        // The copy keeps the index settings but names the file in the build directory; mode 1 lets
        // the engine create it.
        if (build.copyFrom(m_definition, built) && build.openAll(records, 1)) {
            std::string fields;
            build.appendFields(fields);
            if (!fields.empty()) {
                // The record number is read along with the key fields: "ZIPL ZIPR " becomes "ZIPL
                // ZIPR  #ID#". With no key fields at all the build fails.
                fields += " #ID#";
                COruUString subfields;
                subfields.setUTF8String(fields.c_str());
                TOruRef<COruQueryImpl> query(
                    new COruQueryImpl(subfields, COruUString(), COruUString()));
                TOruRef<IOruCursor> cursor(query ? m_pFeatureClass->search(query.get()) : nullptr);
                // A search that yields no row leaves ok false, so an empty index never replaces
                // the live one.
                if (cursor && cursor->hasMore() == 1) {
                    const COruUString idName("#ID#");
                    ok = true;
                    while (cursor->hasMore() == 1) {
                        TOruRef<IOruRow> row(cursor->next());
                        if (!row)
                            break;
                        // A row without an #ID# value is passed over, because INSCursor later
                        // hands the stored number to getRecord to fetch the feature.
                        int column = row->find(idName);
                        TOruRef<COruVariant> id(column >= 0 ? row->getValue(column) : nullptr);
                        if (!id)
                            continue;
                        build.addRow(row.get(), static_cast<long>(*id.get()));
                    }
                }
            }
        }
        // Flushes and closes the new file; a failed flush spoils the build.
        ok = build.closeAll() && ok;
    }
    // Checked only after closing, when the file's contents have been written out, and before the
    // commit, so a file without the right tag does not reach the live name.
    if (ok)
        ok = m_pMtch->dbIsValidFile(COruString(built.c_str()), kGcisTag);
    if (ok && !gcCommitFile(built, target)) {
        gcisMessage("msgBUILDCOMMIT", target);
        ok = false;
    }
    // Reached on success and failure alike once the directory exists, so a failed build leaves no
    // half-made file behind.
    gcRemoveBuildDir(buildDir);
    return ok;
}

// Null comes back for a null query; a search that fails gives an empty cursor instead. The
// candidates are already collected when the cursor is returned.
IOruCursor* COruGCIndexServiceImpl::findCandidates(IOruQuery* query, double spellingSensitivity) {
    if (!query)
        return nullptr;
    INSCursor* cursor = new INSCursor();
    if (cursor)
        cursor->setup(query, m_pFeatureClass, m_definition, spellingSensitivity, m_queryLock);
    return cursor;
}

IOruGCIndexService* createGCIndexService(IOruFeatureClass* featureClass,
                                         const COruUString& directory, const char* style,
                                         int mode) {
    if (!featureClass || directory.isEmpty())
        return nullptr;
    // Names and directory compared as UTF-8, as they are stored.
    COruUString name(featureClass->getName());
    // A colon in the name is replaced before it is used in file names: "db:roads" becomes
    // "db.infmx.roads".
    name.findAndReplace(icu::UnicodeString(u":"), icu::UnicodeString(u".infmx."));
    std::string className = name.toUTF8();
    std::string dir = directory.toUTF8();
    std::string styleName = style ? style : "";
    // The names become file names in the index directory.
    std::string base = className + styleName;
    // A slash or ".." could lead out of the index directory. The test is on the joined text, so a
    // class name ending in "." with a style beginning with "." is refused too.
    if (base.empty() || base.find('/') != std::string::npos ||
        base.find("..") != std::string::npos) {
        COruUString u;
        u.setUTF8String(base.c_str());
        Formattable fa(u);
        printMsg(ORU_LEVEL_ERROR, "kellins", "msgBADNAME", &fa);
        return nullptr;
    }
    // Held through initIndexes, a build included, so two callers with the same key cannot both
    // create the service. Other callers of the factory, addRef and release wait meanwhile.
    OruMutexLock lock(COruGCIndexServiceImpl::factoryLock());
    if (COruGCIndexServiceImpl* s =
            COruGCIndexServiceImpl::findLocked(featureClass, dir, className, styleName)) {
        // Creation and initialisation happen under this same lock, so a service found here has
        // been through initIndexes, which is not run again.
        s->addRef();
        return s;
    }
    // Declared after the lock, so when initIndexes fails the reference is dropped, and the service
    // destroyed, while the lock is still held.
    TOruRef<COruGCIndexServiceImpl> service(
        new COruGCIndexServiceImpl(featureClass, dir, className, styleName));
    if (!service || !service->initIndexes(mode))
        return nullptr;
    // Passes the reference on to the caller, who must release it.
    return service.take();
}
