#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "COruPt.h"
#include "COruUString.h"
#include "CShpHeader.h"
#include "ERectangle.h"

class CShpFileReader;
class IOruFeatureGeometry;

// Reads the records of one shapefile: the main file (.shp) and its index file
// (.shx), both through the shared file pool. Every offset, length and count
// taken from the files is checked against the real file sizes before it is
// used, so a truncated or hostile file gives errors, never a read out of
// bounds or an allocation larger than the file. Record bytes land in a buffer
// reused from record to record; only the geometry objects handed out are
// allocated. One reader is used by one thread at a time.
class CShpShapeReader {
  public:
    // Results of open and of the record reads.
    enum {
        OK = 0,
        ERR_OPEN = -1,    // a file cannot be opened, or a header is unreadable
        ERR_CHANGED = -2, // a file changed since it was opened
        ERR_HEADER = -3,  // a header does not agree with its file (truncated, bad length)
    };
    // Outcome of reading one record.
    enum RecordStatus {
        REC_SHAPE = 1,    // a shape with at least one point
        REC_EMPTY = 0,    // a null shape, a shape without points or of a type not read
        REC_CORRUPT = -1, // the record does not fit its file or its own length
        REC_CHANGED = -2, // the file changed under a checking reader
    };

    CShpShapeReader() = default;
    ~CShpShapeReader();
    CShpShapeReader(const CShpShapeReader&) = delete;
    CShpShapeReader& operator=(const CShpShapeReader&) = delete;

    // Opens `basePath` + ".shp" and + ".shx" (the path without extension).
    int open(const COruUString& basePath, int checkChanges);
    // Opens the two files by their full paths.
    int open(const char* shpPath, const char* shxPath, int checkChanges);
    void close();
    bool isOpen() const { return m_shp != nullptr; }

    CShpHeader& shpHeader() { return m_shpHeader; }
    CShpHeader& shxHeader() { return m_shxHeader; }
    // Number of records ((index file length in words - 50) / 4).
    int getShapeCount() const { return m_count; }
    // 1 points, 2 lines, 3 polygons, 0 other, from a shape type.
    static int featureType(int shapeType);

    // Record n (from 1) decoded into a new geometry (one reference for the
    // caller), or null: `status` tells why (REC_EMPTY, REC_CORRUPT,
    // REC_CHANGED).
    IOruFeatureGeometry* readShape(int recordNumber, int* status = nullptr);
    // Decodes record n into points() and parts() without making a geometry:
    // REC_SHAPE (with `kind` 1 points, 2 lines, 3 polygons), else the reason
    // there is no shape. buildShape() then makes the geometry of it.
    int decodeRecord(int recordNumber, int& kind);
    // A new geometry of the last decoded record (kind as decodeRecord gave
    // it), or null.
    IOruFeatureGeometry* buildShape(int kind);
    // The envelope of record n computed from its points, without making a
    // geometry. REC_SHAPE with `box` filled, else the reason there is none.
    int readEnvelope(int recordNumber, ERectangle& box);
    // The raw content of record n (type first), valid until the next read;
    // null with `status` set when the record cannot be read.
    const unsigned char* readContent(int recordNumber, int32_t& length, int& status);

    // Whether both readers read the same files (device, inode, length and
    // change time) as `other`'s: false when a file was replaced or
    // rewritten between the two opens.
    bool sameFilesAs(const CShpShapeReader& other) const;
    // The device, inode, length and change time (seconds, nanoseconds) of
    // the .shp and then of the .shx as open; false when either cannot be
    // asked.
    bool fileStamps(uint64_t stamps[10]) const;
    // For a checking reader: whether a file changed since the open (also
    // kept as the last error); false for a reader that does not check.
    bool hasChanged();
    // -2 once a file was seen changing, else 0.
    int getLastError() const { return m_lastError; }
    CShpFileReader* shpReader() { return m_shp; }
    CShpFileReader* shxReader() { return m_shx; }

    // Decoded shape of the last readShape: points and the index
    // of each part's first point (valid until the next read).
    const std::vector<COruPt>& points() const { return m_points; }
    const std::vector<unsigned long>& parts() const { return m_parts; }

  private:
    // Decodes the content into m_points / m_parts. The record's type,
    // or a RecordStatus below 1 when there is nothing to make.
    int decode(const unsigned char* content, int32_t length, int& shapeKind);
    void reservePoints(int64_t count);
    // Decodes `count` points (x, y little-endian doubles) into m_points.
    void readPoints(const unsigned char* p, int64_t count);

    CShpFileReader* m_shp = nullptr;
    CShpFileReader* m_shx = nullptr;
    CShpHeader m_shpHeader;
    CShpHeader m_shxHeader;
    int m_count = 0;
    int64_t m_shpSize = 0;
    int m_lastError = 0;
    int m_checkChanges = 0;
    std::vector<unsigned char> m_index; // the .shx entries, 8 bytes each
    // Record bytes: grown geometrically, never zero-filled.
    std::unique_ptr<unsigned char[]> m_buffer;
    size_t m_bufferSize = 0;
    std::vector<COruPt> m_points;
    std::vector<unsigned long> m_parts;
};
