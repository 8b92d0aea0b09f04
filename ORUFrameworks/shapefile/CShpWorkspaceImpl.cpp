/*
 * Presents a directory of shapefiles as a collection of datasets. Listing scans the directory and
 * opens each complete set not yet collected, while asking for one name looks in the collection
 * first and opens the files only on a miss. Both ways go through openShapeFile, which opens the
 * shapefile and rejects it if its fields are missing or duplicated. The collection keeps what was
 * opened, so later calls find the same object. Field lists come from a collected dataset where
 * there is one, otherwise straight from the table file.
 */
#include "CShpWorkspaceImpl.h"

#include <dirent.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

#include <unicode/fmtable.h>

#include "CDbfTable.h"
#include "COruCoordSys.h"
#include "COruDatasetCollectionImpl.h"
#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "CShpShapeFileImpl.h"
#include "IOruFeatureClass.h"
#include "IOruField.h"
#include "IOruFieldCollection.h"
#include "kellutil.h"
#include "shpfilenames.h"

namespace {

// Changes ASCII letters only, so the result does not depend on the locale and bytes of UTF-8
// sequences pass through untouched.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

} // namespace

CShpWorkspaceImpl::CShpWorkspaceImpl(const COruUString& name, const COruUString& directory,
                                     const COruUString& indexDirectory, const COruUString& codePage,
                                     int checkChanges, int useAttributeIndex)
    : m_pDatasets(new COruDatasetCollectionImpl(0)), m_directory(directory),
      m_indexDirectory(indexDirectory), m_name(name), m_pCoordSys(new COruCoordSys()),
      m_codePage(codePage), m_checkChanges(checkChanges), m_useAttributeIndex(useAttributeIndex) {}

CShpWorkspaceImpl::CShpWorkspaceImpl(const COruUString& name, const COruUString& directory,
                                     const COruUString& codePage, int checkChanges,
                                     int useAttributeIndex)
    : m_pDatasets(new COruDatasetCollectionImpl(0)), m_directory(directory), m_name(name),
      m_codePage(codePage), m_checkChanges(checkChanges), m_useAttributeIndex(useAttributeIndex) {
    COruCoordSys* cs = new COruCoordSys();
    if (cs)
        cs->setCoordSysID(4326);
    m_pCoordSys = cs;
}

CShpWorkspaceImpl::~CShpWorkspaceImpl() {
    oruRelease(m_pCoordSys);
    oruRelease(m_pDatasets);
}

// Appends at the end of the collection. A null dataset is ignored, which lets scanDirectory pass
// on the result of a failed open unchecked.
void CShpWorkspaceImpl::add(CShpShapeFileImpl* dataset) {
    if (m_pDatasets && dataset)
        m_pDatasets->set(int(m_pDatasets->getObjectCount()), dataset);
}

IOruDatasetCollection* CShpWorkspaceImpl::getDatasets() const {
    // Each call scans again, so shapefiles that appeared since the last call are picked up.
    // Datasets already collected stay, even if their files are gone.
    const_cast<CShpWorkspaceImpl*>(this)->scanDirectory();
    return m_pDatasets;
}

IOruDataset* CShpWorkspaceImpl::getDataset(const COruUString& name) {
    if (!m_pDatasets)
        return nullptr;
    if (IOruDataset* found = m_pDatasets->get(name))
        return found;
    // A failed open is not remembered; the next request for the name tries again.
    CShpShapeFileImpl* fc = openDataset(name);
    if (!fc)
        return nullptr;
    add(fc);
    return fc; // the caller's reference; the collection holds its own
}

void CShpWorkspaceImpl::setDefaultCoordSys(IOruCoordSys* coordSys) {
    oruReplace(m_pCoordSys, coordSys);
}

IOruCoordSys* CShpWorkspaceImpl::getDefaultCoordSys() {
    return oruWithRef(m_pCoordSys);
}

CShpShapeFileImpl* CShpWorkspaceImpl::openDataset(const COruUString& name) {
    // The check must come first, because the name is joined to the directory to form a path.
    if (!CDbfTable::isSafeTableName(name))
        return nullptr;
    const std::string base = m_directory.toUTF8() + "/" + name.toUTF8();
    // The first part found missing ends the attempt, so a dataset gives one message however many
    // of its files are absent.
    for (const char* ext : {".dbf", ".shp", ".shx"}) {
        if (shpFindSideFile(base, ext).empty()) {
            COruUString n(name);
            Formattable a(n), b(m_directory);
            printMsg(1, "kellshp", "msgFILENOTFOUND", &a, &b);
            return nullptr;
        }
    }
    return openShapeFile(name);
}

CShpShapeFileImpl* CShpWorkspaceImpl::openShapeFile(const COruUString& name) {
    // Held by a smart reference so that each early return below lets go of the object; take()
    // hands it to the caller at the end.
    TOruRef<CShpShapeFileImpl> fc(new CShpShapeFileImpl(m_directory, name, this, m_indexDirectory,
                                                        m_codePage, m_checkChanges,
                                                        m_useAttributeIndex));
    if (!fc)
        return nullptr;
    COruUString path(m_directory);
    path.addFile(name);
    // Keeps the result of open() alone: a dataset turned down below for its fields leaves 0 here
    // although the caller gets null.
    m_lastOpenResult = fc->open();
    if (m_lastOpenResult != 0) {
        // Only this result is reported, both printed and sent; other open errors return null
        // without a message from here.
        if (m_lastOpenResult == -2) {
            Formattable a(path);
            printMsg(1, "kellshp", "msgFILELOCKED", &a);
            sendMsg("kellshp", "msgFILELOCKED", &a);
        }
        return nullptr;
    }
    TOruRef<IOruFieldCollection> fields(fc->getFields());
    const int count = fields ? fields->getFieldCount() : 0;
    if (count < 1) {
        Formattable a(path);
        printMsg(1, "kellshp", "msgINVALIDDBFFILE", &a);
        return nullptr;
    }
    // Compares each field with those before it: with three fields the pairs are 1-0, 2-0 and 2-1.
    // One repeated name rejects the whole dataset.
    for (int i = 1; i < count; ++i) {
        TOruRef<IOruField> fi(fields->getField(i));
        for (int j = 0; fi && j < i; ++j) {
            TOruRef<IOruField> fj(fields->getField(j));
            if (fj && fj->getName() == fi->getName()) {
                Formattable a(fi->getName()), b(path);
                printMsg(1, "kellshp", "msgDUPLICATEDFIELD", &a, &b);
                return nullptr;
            }
        }
    }
    return fc.take();
}

void CShpWorkspaceImpl::scanDirectory() {
    const std::string dir = m_directory.toUTF8();
    // A directory that cannot be opened leaves the collection as it was.
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    // Base names by extension, as the directory spells them. Extensions
    // are compared ignoring case; base names exactly, so that "Roads" and
    // "roads" of a case-sensitive file system are two datasets (the feature
    // class finds its side files by the exact base name too).
    std::map<std::string, std::string> shp, shx, dbf; // base -> base
    while (dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        // The last dot separates the extension: "Roads.v2.SHP" gives base "Roads.v2" and ".shp". A
        // name whose only dot comes first, such as ".shp", has no base and is skipped.
        size_t dot = entry.find_last_of('.');
        if (dot == std::string::npos || dot == 0)
            continue;
        std::string base = entry.substr(0, dot), ext = lower(entry.substr(dot));
        if (ext == ".shp")
            shp[base] = base;
        else if (ext == ".shx")
            shx[base] = base;
        else if (ext == ".dbf")
            dbf[base] = base;
    }
    ::closedir(d);
    // The map is sorted, so one scan adds its datasets in byte order of their base names. Those
    // opened earlier by name keep their places in front.
    for (const auto& [key, base] : shp) {
        if (!shx.count(key) || !dbf.count(key))
            continue;
        COruUString name(base.c_str(), "UTF-8");
        // Without this test each scan would open and add the same datasets again. A shapefile that
        // failed to open is not in the collection, so it is tried again on each scan.
        if (TOruRef<IOruDataset>(m_pDatasets->get(name)))
            continue;
        TOruRef<CShpShapeFileImpl> fc(openShapeFile(name));
        // The collection holds its own reference; the local one ends with this round of the loop.
        add(fc.get());
    }
}

IOruFieldCollection* CShpWorkspaceImpl::getTableFields(const COruUString& tableName) {
    // Only datasets already collected are considered; this call does not open a shapefile or add
    // one.
    if (TOruRef<IOruDataset> ds{m_pDatasets ? m_pDatasets->get(tableName) : nullptr}) {
        TOruRef<IOruFeatureClass> fcl = oruQuery<IOruFeatureClass>(ds.get(), ORU_IID_TABLE);
        TOruRef<IOruFieldCollection> fields(fcl ? fcl->getFields() : nullptr);
        if (!fields)
            return nullptr;
        TOruRef<COruFieldCollectionImpl> out(new COruFieldCollectionImpl(0));
        int k = 0;
        for (int i = 0; i < fields->getFieldCount(); ++i) {
            TOruRef<IOruField> f(fields->getField(i));
            // Fields of these two types are left out. The separate index k keeps the result
            // without gaps: if the second of three fields is skipped, the third is stored at index
            // 1.
            if (f && f->getType() != -99 && f->getType() != -98) {
                // Names from this branch carry the table in front, as in "roads.NAME" for field
                // NAME of table roads.
                COruUString qualified(tableName);
                qualified += COruUString(".");
                qualified += f->getName();
                TOruRef<COruFieldImpl> q(new COruFieldImpl(qualified, long(f->getSize()),
                                                           short(f->getPrecision()), f->getType()));
                out->set(k++, q.get());
            }
        }
        return out.take();
    }
    // Table names stay inside the workspace directory.
    if (!CDbfTable::isSafeTableName(tableName))
        return nullptr;
    // With no collected dataset the table is opened just for this call, and any nonzero open
    // result yields null.
    CDbfTable table(true);
    table.setCodePage(m_codePage);
    COruUString empty;
    if (table.open(m_directory, tableName, empty, COruUString("#ALL#"), empty, empty,
                   m_checkChanges != 0, m_useAttributeIndex != 0) != 0)
        return nullptr;
    return table.getFields();
}
