// Scalar types of the engine's public interface, the error and release
// records every engine call may fill, and the plane values every area uses.
// Everything the engine puts on a file or the wire uses these fixed widths;
// LONG is 32 bits on every host. The public headers read as C and as C++.
#ifndef ZEL_ZELTYPES_H
#define ZEL_ZELTYPES_H

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#else
#include <stddef.h>
#include <stdint.h>
#include <uchar.h>
#endif

// Marks a public entry of the library: everything else the library holds
// stays inside it (the library is built with hidden visibility).
#define ZEL_PUBLIC __attribute__((visibility("default")))

// The public entries have C linkage.
#ifdef __cplusplus
#define ZEL_BEGIN_DECLS extern "C" {
#define ZEL_END_DECLS }
#else
#define ZEL_BEGIN_DECLS
#define ZEL_END_DECLS
#endif

// How a public header declares the entries of an entry list: the exported
// public entry alone, whatever form the list gives it.
#define ZEL_PUBLIC_ENTRY(type, name, params, args) ZEL_PUBLIC type name params;
#define ZEL_PUBLIC_TRACED_ENTRY(type, name, impl, tname, params, args, rows)                       \
    ZEL_PUBLIC type name params;
#define ZEL_PUBLIC_NAME_ENTRY(name, units, text) extern ZEL_PUBLIC WCHAR name[units];

typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef int32_t BOOL;
typedef float FLOAT;
typedef double LFLOAT;
typedef int64_t ZE_INT64;
typedef char CHAR;
// One UTF-16 code unit in host byte order (the same type as ICU's UChar).
typedef char16_t WCHAR;

// Sizes of the two message texts of an error record.
enum { ZE_ERR_MSG1_LEN = 512, ZE_ERR_MSG2_LEN = 4096 };

// Error record of an engine call, narrow form: engine code, the database's own
// code (0 when none) and two texts.
typedef struct ZE_ERROR {
    LONG zel_error;
    LONG ext_error;
    CHAR err_msg1[ZE_ERR_MSG1_LEN];
    CHAR err_msg2[ZE_ERR_MSG2_LEN];
} ZE_ERROR;

// The same record with UTF-16 texts, used by the W functions.
typedef struct ZE_ERRORW {
    LONG zel_error;
    LONG ext_error;
    WCHAR err_msg1[ZE_ERR_MSG1_LEN];
    WCHAR err_msg2[ZE_ERR_MSG2_LEN];
} ZE_ERRORW;

// A peer's release: major, minor and fix numbers, description and release
// number (92011 ...), UTF-16 form. 212 bytes on the wire.
enum { ZE_RELEASE_DESC_LEN = 96 };
typedef struct ZE_RELEASEW {
    LONG major;
    LONG minor;
    LONG bug;
    WCHAR desc[ZE_RELEASE_DESC_LEN];
    LONG release;
    LONG reserved;
} ZE_RELEASEW;
typedef struct ZE_RELEASE {
    LONG major;
    LONG minor;
    LONG bug;
    CHAR desc[ZE_RELEASE_DESC_LEN];
    LONG release;
    LONG reserved;
} ZE_RELEASE;

// The release this client announces, and the one of the 3.0 protocol.
enum { ZE_CLIENT_RELEASE = 89106, ZE_CLIENT_RELEASE_30 = 3020 };

// A point in plane coordinates, and a vertex with its Z value and measure.
typedef struct ZE_POINT {
    LFLOAT x;
    LFLOAT y;
} ZE_POINT;
typedef struct ZE_ZELPOINT {
    LFLOAT x;
    LFLOAT y;
    LFLOAT z;
    LFLOAT m;
} ZE_ZELPOINT;

// A rectangle in plane coordinates.
typedef struct ZE_ENVELOPE {
    LFLOAT minx;
    LFLOAT miny;
    LFLOAT maxx;
    LFLOAT maxy;
} ZE_ENVELOPE;

// An SQL construct: the tables of a query and its where clause, UTF-16 and
// narrow forms. The table array is one block of the pointers and their
// slots; the where clause belongs to the caller.
typedef struct ZE_SQL_CONSTRUCTW {
    LONG num_tables;
    WCHAR** tables;
    WCHAR* where;
} ZE_SQL_CONSTRUCTW;
typedef struct ZE_SQL_CONSTRUCT {
    LONG num_tables;
    CHAR** tables;
    CHAR* where;
} ZE_SQL_CONSTRUCT;

// The handles of the engine's objects: the records behind them belong to
// the library.
typedef struct _ZE_ClientRecord* ZE_CONNECTION;
typedef struct _ZE_StreamRecord* ZE_STREAM;
typedef struct _ZE_ShapeRecord _ZE_ShapeRecord;
typedef _ZE_ShapeRecord* ZE_SHAPE;
// A query description: the tables, columns, where clause and order of a
// stream's query (its fields belong to the library).
typedef struct _ZE_QueryInfo _ZE_QueryInfo;
typedef _ZE_QueryInfo* ZE_QUERYINFO;

#endif
