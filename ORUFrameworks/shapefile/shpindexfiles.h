#pragma once

#include <cstdint>
#include <string>

// The spatial index pair of a shapefile: "<path>.sbn" with its ".sbx".

// True when the pair opens for reading (both files, a readable header);
// `timeOut` (may be null) gets the main file's last write time in
// nanoseconds.
bool spatialIndexExists(const std::string& sbnPath, int64_t* timeOut);
// Deletes both files of a pair this library wrote. Call only on a pair in
// the library's own index directory: pairs found beside the data are never
// deleted.
void removeSpatialIndex(const std::string& sbnPath);
