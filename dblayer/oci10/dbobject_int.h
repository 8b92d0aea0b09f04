// What the object code shares between its files: the collection instance
// and the helpers of its collections and LOBs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "OraDriver.h"
#include "dbobject.h"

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

} // namespace dbobject_detail
