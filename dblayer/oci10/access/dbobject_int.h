// What the object code shares between its files: the collection instance
// and the helpers of its collections and LOBs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OraDriver.h"
#include "dbobject.h"

// A type descriptor: one entry of the fixed type table (the driver's type
// of the geometry family's entries, null for the number table).
namespace oradrv {
struct OraObjectType;
}
struct OCIType {
    char tag[4]; // "TdO"
    const char* name;
    int type_code;
    const oradrv::OraObjectType* driver_type;
};

// A string: its UTF-16 text.
struct OCIString {
    std::u16string text;
};

// A collection instance: the elements as the driver binds and defines them
// (decimal texts and NULL marks), and the OCI-layout copies that
// db_oci_get_element hands out.
struct OCIColl {
    oradrv::OraNumberTable table; // first: the object a bind or define hands on
    char tag[4];                  // "CoL"
    OCIType* type;
    std::vector<OCINumber> numbers;
    std::vector<OCIInd> indicators;
};

namespace dbobject_detail {

enum { ORA_INVALID_OBJECT = 21560 };
enum { ZE_CLOB = 13, ZE_NCLOB = 15 };

// Keeps the Oracle error on the connection's error handle; kError.
int fail(_DB_ConnectionRecord* conn, int code, const char* text);
bool is_coll(const void* p);
// Element i in OCI layout; false when the stored text is not a number.
bool element_at(OCIColl* coll, size_t i);

bool is_character(int engine_type);
// The result of a LOB call on a descriptor, by the descriptor's status
// rules: 0, 99, 1403 (no data), or the Oracle code (kept in the descriptor).
int lob_status(DB_SDA_DEF* sda, int rc, const oradrv::OraError& err);
// Units of the locator's value from the 1-based offset on.
uint64_t lob_remaining(const OCILobLocator* lob, uint64_t offset);

// ---- The geometry family (dbobject_sdo.cpp) ----

// The family's descriptor of a type name (upper case, without owner; the
// owner, when the full name has one, must be MDSYS, or for ST_GEOMETRY the
// ST_GEOMETRY owner), or null.
OCIType* sdo_type_named(_DB_ConnectionRecord* conn, const std::string& upper,
                        const std::u16string& full);
// The descriptor when p is one of the family's, else null.
const OCIType* sdo_type_of(const void* p);
// A new SDO_GEOMETRY, SDO_POINT_TYPE, ST_GEOMETRY or SDO_GEORASTER instance (all NULL): 0
// or kError.
int sdo_new_instance(_DB_ConnectionRecord* conn, OCIType* tdo, void** instance);
// Frees an instance of the family; false when p is none.
bool sdo_free_instance(void* p);

} // namespace dbobject_detail
