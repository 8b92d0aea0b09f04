#pragma once

// The extract service's shapefile and dBASE library: plain functions over
// handles that the caller owns. It writes a shapefile set (".shp" with the
// shapes, ".shx" with their index) and a dBASE III table (".dbf") record by
// record, and reads the same files back.
//
// Byte orders: in ".shp" and ".shx" the file code, the file lengths, record
// numbers and content lengths are big-endian 32-bit integers and everything
// else is little-endian; the table is little-endian throughout. Every value
// goes through the Get/Set functions below, byte by byte, whatever the host's
// own order.
//
// Functions answer 0 on success and -1 on failure (reading: 1 at the end of
// the file). Failures are reported on the standard error stream as the
// system's perror does ("message: system error text").

#include <cstdint>

struct OruFile;

// ---- single values at a byte position of a buffer --------------------------

int GetBigInt2(const unsigned char* buffer, int position);
int GetLittleInt2(const unsigned char* buffer, int position);
int32_t GetBigInt4(const unsigned char* buffer, int position);
int32_t GetLittleInt4(const unsigned char* buffer, int position);
double GetBigDbl8(const unsigned char* buffer, int position);
double GetLittleDbl8(const unsigned char* buffer, int position);
// The 16-bit setters store the low 16 bits of the value.
void SetBigInt2(unsigned char* destination, int value);
void SetLittleInt2(unsigned char* destination, int value);
void SetBigInt4(unsigned char* destination, int32_t value);
void SetLittleInt4(unsigned char* destination, int32_t value);
void SetBigDbl8(unsigned char* destination, double value);
void SetLittleDbl8(unsigned char* destination, double value);

// ---- value types -----------------------------------------------------------

// xmin, ymin, xmax, ymax. The empty box (1e30, 1e30, -1e30, -1e30) is widened
// by any point.
struct BBox {
    double xmin, ymin, xmax, ymax;
};

struct Point {
    double x, y;
};

// A path or ring: `count` points held elsewhere.
struct Line {
    int count;
    Point* points;
};

struct Multi {
    int count;
    Point* points;
};

// A polyline's paths or a polygon's rings.
struct Poly {
    int count;
    Line* lines;
};

// A reusable byte buffer.
struct Blob {
    unsigned capacity;
    unsigned length;
    unsigned char* data;
};

// A reusable array of 32-bit integers.
struct PartArray {
    int capacity;
    int count;
    int32_t* data;
};

// Shape types of the records.
enum {
    SHP_NULL = 0,
    SHP_POINT = 1,
    SHP_POLYLINE = 3,
    SHP_POLYGON = 5,
    SHP_MULTIPOINT = 8,
};

// One open shapefile set. ShapeCreate and ShapeOpen clear it first.
struct ShapeFile {
    OruFile* shp;    // main file
    OruFile* shx;    // index file
    int16_t write;   // 1 created by ShapeCreate, 0 opened for reading
    int nextRecord;  // number of the next record written (from 1)
    int mainLength;  // ".shp" length in 16-bit words
    int indexLength; // ".shx" length in 16-bit words
    Blob record;     // one record header or content at a time
    PartArray parts; // part start indexes while reading
    int pointCapacity;
    int lineCapacity;
    BBox fileBox;    // the main header's box (reading)
    int recordCount; // from the index file's length (reading)
    int type;        // the header's type (reading), the last record's (writing)
    BBox box;        // union of the records written; the header's box (reading)
    Point* points;   // point buffer (reading)
    Multi multi;     // the current record's multipoint
    Poly lines;      // the current record's paths or rings
    long shpSize;    // bytes of ".shp" (reading)
};

// A field of a table with its current value.
struct DbField {
    int address;         // descriptor bytes 12-15 (reading)
    char format[16];     // "%<width>.<decimals>f"
    char name[12];       // at most 11 bytes and a terminator
    char type;           // 'C', 'N', 'F', 'D', 'L', 'M'
    unsigned char width; // bytes in a record
    unsigned char decimals;
    // 'C', 'D': a terminated text; 'N', 'F': a double in its first 8 bytes
    // (memcpy); 'L': one character.
    char value[256];
};

// One open dBASE table.
struct DbFile {
    unsigned char version;
    unsigned char year; // since 1900
    unsigned char month;
    unsigned char day;
    int recordCount;
    uint16_t headerLength;
    uint16_t recordLength; // deletion flag included
    OruFile* stream;
    unsigned char* record; // recordLength + 1 bytes
    int16_t write;
    int fieldCount;
    DbField* fields; // the caller's when creating, the library's when opened
    long fileSize;   // bytes of the file (reading)
    int recordsRead; // records read so far (reading)
    // 1 when the field array was allocated by dbOpen (dbClose frees it);
    // a caller's array is never freed.
    int16_t ownsFields;
};

// ---- writing a shapefile set -----------------------------------------------

// Creates name + ".shp" and name + ".shx" (name: a UTF-8 path without
// extension). The files are created exclusively: an existing file of either
// name is never replaced, and the call fails instead.
int ShapeCreate(ShapeFile* h, const char* name);
int ShapeWritePoint(ShapeFile* h, Point* p);
int ShapeWriteMulti(ShapeFile* h, Multi* m);
// type: SHP_POLYLINE or SHP_POLYGON; one part per line.
int ShapeWritePoly(ShapeFile* h, Poly* p, int type);
// A record without a shape (type 0): it keeps the shapes in step with the
// table when a feature has no geometry.
int ShapeWriteNull(ShapeFile* h);
// Rewrites both headers of a created set, closes the files and frees the
// buffers. -1 for a null handle, or when a header or the last buffered
// records could not be written.
int ShapeClose(ShapeFile* h);

// ---- writing a table -------------------------------------------------------

// The caller has filled fieldCount and fields (names, types, widths,
// decimals). ".dbf" is appended unless the name ends with it (exact case).
// Created exclusively, as the shape files.
int dbCreate(DbFile* t, const char* name);
// Appends a record of the fields' current values.
int dbWrite(DbFile* t);
// Rewrites the header of a created table and closes it; -1 when that or the
// last buffered records could not be written.
int dbClose(DbFile* t);

// ---- reading ---------------------------------------------------------------

int ShapeOpen(ShapeFile* h, const char* name);
int shpOpen(ShapeFile* h, const char* name);
int shxOpen(ShapeFile* h, const char* name);
// The next record of ".shp": 0, 1 at the end of the file, -1 for a short or
// malformed record.
int ShapeRead(ShapeFile* h);
// Record n (from 0) through the index.
int ShapeReadByRecno(ShapeFile* h, int n);
int ShapeRewind(ShapeFile* h);

int dbOpen(DbFile* t, const char* name);
// The next record: 0, 1 at the end of the table, -1 for a short read.
int dbRead(DbFile* t);
int dbReadByRecno(DbFile* t, int n);

// ---- bounding boxes ---------------------------------------------------------

BBox* BBoxInit(BBox* box);
void BBoxPoint(BBox* box, const Point* p);
void BBoxMulti(BBox* box, const Multi* m);
void BBoxLine(BBox* box, const Line* l);
void BBoxPoly(BBox* box, const Poly* p);
void BBoxUnion(BBox* a, const BBox* b);

// ---- buffers -----------------------------------------------------------------
// Each answers 0, or -1 when the memory cannot be had (the buffer then keeps
// what it held).

int BlobMalloc(Blob* blob, unsigned size);
int BlobSet(Blob* blob, unsigned size);
void BlobFree(Blob* blob);
int PartMalloc(PartArray* parts, int n);
int PartSet(PartArray* parts, int n);
void PartFree(PartArray* parts);
int PointSet(ShapeFile* h, int n);

// ---- internal steps, shared between the files of the library -----------------

// The file name with the extension; false when it cannot be had.
bool SetExt(const char* name, const char* extension, bool onlyWhenMissing, char* out,
            unsigned outSize);
// Opens a new file exclusively for writing with a 32768-byte buffer; null
// with the failure reported under `what`.
OruFile* ShapeLibCreateFile(const char* path, const char* what);
// Opens a file for reading with a 32768-byte buffer; its size in `size`.
OruFile* ShapeLibOpenFile(const char* path, const char* what, long* size);
void ShapeLibReport(const char* message);
void SetMainHdr(ShapeFile* h);
void SetMainHdrIdx(ShapeFile* h);
int ResetMainHdr(ShapeFile* h);
int ShapeWriteHdr(ShapeFile* h, int contentBytes);
int ShapeWriteBlob(ShapeFile* h, const unsigned char* data, unsigned length);
int IndexWriteBlob(ShapeFile* h, const unsigned char* data, unsigned length);
void SetBBox(unsigned char* destination, const BBox* box);
void SetPoints(unsigned char* destination, const Point* points, int n);
long GetNumPoint(const Line* lines, int n);
void SetParts(unsigned char* destination, const Line* lines, int n);
void SetLines(unsigned char* destination, const Line* lines, int n);
int ReadFields(DbFile* t);
int UpdateMainHdr(DbFile* t);
void ParseFields(DbFile* t);
void FillBuf(DbFile* t);
long SetRecLen(DbFile* t);
int WriteHdrs(DbFile* t);
int WriteFldHdr(DbFile* t);
int GetPart(ShapeFile* h, int position, int partCount, int pointCount);
void GetPoints(ShapeFile* h, int position, int n);
void SetLine(ShapeFile* h, int partCount);
void ProcPoint(ShapeFile* h);
int ProcMulti(ShapeFile* h);
int ProcPoly(ShapeFile* h);
