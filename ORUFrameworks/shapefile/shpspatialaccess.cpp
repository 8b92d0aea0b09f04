#include "shpspatialaccess.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "CShpBoundingBoxImpl.h"
#include "CShpFileReader.h"
#include "CShpRTree.h"
#include "CShpRTreeManager.h"
#include "CShpShapeReader.h"
#include "CShpSpatialIndex.h"
#include "CShpSpatialIndexBuilder.h"
#include "shpglobals.h"
#include "shpindexfiles.h"

namespace {

std::string realPathOf(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

int64_t modTime(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// A pair that opens, fits the shapefile and is not older than it. Times are
// compared in whole seconds: files copied or unpacked together get stamps a
// fraction of a second apart in any order.
// Our own pairs are written after their shapefile was read, so for them the
// stamps are compared exactly: a shapefile replaced within the second after
// its pair was built is not searched through the old pair.
//
// The pair's extent must cover the shapefile's: records outside it would
// fall into the wrong bins (or none) and a search would miss them without
// a word. The margin allows for the pair's own rounding.
bool tryOpen(const std::string& sbn, int64_t shpTime, int shapes, int checkChanges,
             CShpSpatialIndex& index, const ERectangle& shpExtent, bool own = false) {
    const int64_t second = own ? 1 : 1000000000LL;
    int64_t t = modTime(sbn);
    int64_t tx = modTime(sbn.substr(0, sbn.size() - 1) + "x");
    if (t < 0 || tx < 0 || t / second < shpTime / second || tx / second < shpTime / second)
        return false;
    if (index.open(sbn, 1, checkChanges, shapes) != 0)
        return false;
    const ERectangle& e = index.getExtent();
    const double mx =
        1e-9 * std::max(1.0, std::fabs(shpExtent.maxX - shpExtent.minX) +
                                 std::fabs(shpExtent.minX) + std::fabs(shpExtent.maxX));
    const double my =
        1e-9 * std::max(1.0, std::fabs(shpExtent.maxY - shpExtent.minY) +
                                 std::fabs(shpExtent.minY) + std::fabs(shpExtent.maxY));
    if (shapes > 0 && (e.minX > shpExtent.minX + mx || e.minY > shpExtent.minY + my ||
                       e.maxX < shpExtent.maxX - mx || e.maxY < shpExtent.maxY - my)) {
        index.close();
        return false;
    }
    return true;
}

// The .shp header's extent made orderly.
ERectangle shpOrderlyExtent(CShpShapeReader& reader) {
    CShpBoundingBoxImpl* b = reader.shpHeader().boundingBox;
    double x0 = b->getMinX(), y0 = b->getMinY(), x1 = b->getMaxX(), y1 = b->getMaxY();
    return ERectangle(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

} // namespace

std::string ownSpatialIndexPath(const std::string& indexDirectory, const std::string& shpRealPath) {
    uint64_t h = 1469598103934665603ULL; // FNV-1a
    for (unsigned char c : shpRealPath) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    std::string base = shpRealPath.substr(shpRealPath.find_last_of('/') + 1);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".shp") == 0)
        base.resize(base.size() - 4);
    char hex[24];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    std::string dir = indexDirectory;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir + base + "_" + hex + ".sbn";
}

int openSpatialIndex(CShpShapeReader& reader, const std::string& shpPath,
                     const std::string& indexDirectory, int checkChanges, CShpSpatialIndex& index) {
    const int shapes = reader.getShapeCount();
    const int64_t shpTime = CShpFileReader::getLastWriteTime(reader.shpReader());
    if (shpTime < 0)
        return 0;
    std::string base = shpPath;
    if (base.size() > 4 && (base.compare(base.size() - 4, 4, ".shp") == 0 ||
                            base.compare(base.size() - 4, 4, ".SHP") == 0))
        base.resize(base.size() - 4);

    const ERectangle extent = shpOrderlyExtent(reader);
    // A pair beside the data, in either case of extension.
    for (const char* ext : {".sbn", ".SBN"})
        if (tryOpen(base + ext, shpTime, shapes, checkChanges, index, extent))
            return 1;

    if (indexDirectory.empty())
        return 0;
    const std::string own = ownSpatialIndexPath(indexDirectory, realPathOf(shpPath));
    OruMutexLock lock(kellshp::g_Mutex);
    if (tryOpen(own, shpTime, shapes, checkChanges, index, extent, true))
        return 1;
    // Missing, stale or unreadable: our own pair is rebuilt.
    removeSpatialIndex(own);
    CShpSpatialIndexBuilder builder(shapes, extent);
    for (int n = 1; n <= shapes; ++n) {
        ERectangle e;
        int st = reader.readEnvelope(n, e);
        if (st == CShpShapeReader::REC_CHANGED)
            return -2;
        if (st == CShpShapeReader::REC_SHAPE && !builder.addShape(n, e))
            return 0;
    }
    if (!builder.write(own))
        return 0;
    return index.open(own, 1, checkChanges, shapes) == 0 ? 1 : 0;
}

namespace {

std::string shpRTreeKey(CShpShapeReader& reader, const std::string& shpPath) {
    // The real path and the identity of the files the reader really reads
    // (device, inode, length, change time of the main and the index file,
    // through whose entries the tree is built): a shapefile replaced or
    // rewritten on disk gets a tree of its own, while readers of the old
    // files keep theirs.
    std::string key = realPathOf(shpPath);
    for (CShpFileReader* f : {reader.shpReader(), reader.shxReader()}) {
        struct stat st;
        if (f && f->fileStat(st)) {
            char id[96];
            std::snprintf(
                id, sizeof id, "|%llx:%llx:%lld:%lld", (unsigned long long)st.st_dev,
                (unsigned long long)st.st_ino, (long long)st.st_size,
                (long long)(int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec));
            key += id;
        }
    }
    return key;
}

} // namespace

CShpRTree* acquireRTree(CShpShapeReader& reader, const std::string& shpPath, int& error) {
    error = 0;
    const std::string key = shpRTreeKey(reader, shpPath);
    OruMutexLock lock(kellshp::g_Mutex);
    if (CShpRTree* found = RTreeManager.find(key.c_str()))
        return found;
    CShpRTree* tree = RTreeManager.add(key.c_str());
    if (!tree) {
        error = -1;
        return nullptr;
    }
    for (int n = 1; n <= reader.getShapeCount(); ++n) {
        ERectangle e;
        int st = reader.readEnvelope(n, e);
        if (st == CShpShapeReader::REC_CHANGED ||
            (st == CShpShapeReader::REC_SHAPE && !tree->insert(e, n))) {
            error = st == CShpShapeReader::REC_CHANGED ? -2 : -1;
            RTreeManager.release(tree);
            return nullptr;
        }
    }
    return tree;
}

void releaseRTree(CShpRTree* tree) {
    if (!tree)
        return;
    OruMutexLock lock(kellshp::g_Mutex);
    RTreeManager.release(tree);
}
