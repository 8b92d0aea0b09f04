#pragma once

#include <string>

class CShpRTree;
class CShpShapeReader;
class CShpSpatialIndex;

// How a feature class finds its candidate records: a spatial index pair when
// a usable one exists or can be built, else the shared in-memory R-tree.
//
// Rules (reading never writes beside the data):
// - A pair beside the shapefile ("<name>.sbn"/".sbx") is used only when its
//   header is one this library reads, its shape count is the shapefile's,
//   and it is not older than the .shp. Otherwise it is ignored: it is never
//   rewritten or deleted.
// - Otherwise the library's own pair in the index directory is used, built
//   there when missing or older than the .shp. Its name carries a hash of
//   the shapefile's real path, so shapefiles of one name in different
//   directories never share it. Only such own pairs are ever deleted.
// - Without an index directory, or when it cannot be written, the caller
//   falls back on the R-tree.

// The own pair's .sbn path for a shapefile (its real path) in a directory.
std::string ownSpatialIndexPath(const std::string& indexDirectory, const std::string& shpRealPath);

// Opens `index` for the shapefile read by `reader` (at `shpPath`): 1 when a
// pair is open, 0 when none is usable (use the R-tree), -2 when the
// shapefile changed during a build. Builds run under kellshp::g_Mutex.
int openSpatialIndex(CShpShapeReader& reader, const std::string& shpPath,
                     const std::string& indexDirectory, int checkChanges, CShpSpatialIndex& index);

// The R-tree of the shapefile, shared by all its readers in the process:
// found in the manager (count raised) or built from `reader`. Null with
// `error` set (-2 changed, -1 out of memory) on failure.
CShpRTree* acquireRTree(CShpShapeReader& reader, const std::string& shpPath, int& error);
// Gives back a tree from acquireRTree.
void releaseRTree(CShpRTree* tree);
