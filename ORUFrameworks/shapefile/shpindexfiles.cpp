/*
 * Tests and deletes an index pair through CShpRecordFile, handing it the .sbn path.
 */
#include "shpindexfiles.h"

#include "CShpFilePool.h"
#include "CShpFileReader.h"
#include "CShpRecordFile.h"

bool spatialIndexExists(const std::string& sbnPath, int64_t* timeOut) {
    CShpRecordFile file;
    if (file.openRead(sbnPath, 0, 1, 0) != 0)
        return false;
    file.close();
    // Reached only once the pair has opened; on failure timeOut keeps its old value.
    if (timeOut) {
        CShpFileReader* r = g_ShpFilePool.open(sbnPath.c_str(), "r", 0);
        *timeOut = CShpFileReader::getLastWriteTime(r);
        g_ShpFilePool.close(r);
    }
    return true;
}

void removeSpatialIndex(const std::string& sbnPath) {
    CShpRecordFile::remove(sbnPath);
}
