// Scalar types of the engine's public interface and the error record that
// every engine call can fill. Everything the engine puts on a file or the
// wire uses these fixed widths; LONG is 32 bits on every host.
#pragma once

#include <cstddef>
#include <cstdint>

// Marks a public entry of the library: everything else the library holds
// stays inside it (the library is built with hidden visibility).
#define ZEL_PUBLIC __attribute__((visibility("default")))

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
struct ZE_ERROR {
    LONG zel_error;
    LONG ext_error;
    CHAR err_msg1[ZE_ERR_MSG1_LEN];
    CHAR err_msg2[ZE_ERR_MSG2_LEN];
};

// The same record with UTF-16 texts, used by the W functions.
struct ZE_ERRORW {
    LONG zel_error;
    LONG ext_error;
    WCHAR err_msg1[ZE_ERR_MSG1_LEN];
    WCHAR err_msg2[ZE_ERR_MSG2_LEN];
};

// A peer's release: major, minor and fix numbers, description and release
// number (92011 ...), UTF-16 form. 212 bytes on the wire.
enum { ZE_RELEASE_DESC_LEN = 96 };
struct ZE_RELEASEW {
    LONG major;
    LONG minor;
    LONG bug;
    WCHAR desc[ZE_RELEASE_DESC_LEN];
    LONG release;
    LONG reserved;
};
struct ZE_RELEASE {
    LONG major;
    LONG minor;
    LONG bug;
    CHAR desc[ZE_RELEASE_DESC_LEN];
    LONG release;
    LONG reserved;
};

// The release this client announces, and the one of the 3.0 protocol.
enum { ZE_CLIENT_RELEASE = 89106, ZE_CLIENT_RELEASE_30 = 3020 };
