// The object calls whose form the Oracle client release decides: a
// collection read as one array, the polling LOB read and the XML DB context.
// The file is built once for each release the layer is delivered for; with
// ORA9I_BUILD it takes the forms of the Oracle 9i client, which reads
// collections element by element, reads a LOB in one call and has no XML DB.

#include <cstdint>
#include <limits>

#include "OraDriver.h"
#include "dbconn.h"
#include "dbobject.h"
#include "dbobject_int.h"

namespace {

// Whether a LOB read's arguments leave nothing to read into: the read then
// gives no bytes.
bool lob_read_refused(const DB_SDA_DEF* sda, const OCILobLocator* locator, const void* buffer,
                      uint64_t buffer_size, uint64_t* amount) {
    if (sda && locator && amount && (buffer || !buffer_size))
        return false;
    if (amount)
        *amount = 0;
    return true;
}

} // namespace

#ifndef ORA9I_BUILD

int db_oci_get_element_array(_DB_ConnectionRecord* conn, OCIColl* collection, int index,
                             int* exists, void** elements, void** indicators, uint32_t* count) {
    using namespace dbobject_detail;
    if (!is_coll(collection) || !count)
        return fail(conn, ORA_INVALID_OBJECT, "invalid collection");
    size_t n = collection->table.values.size();
    uint32_t want = *count;
    *count = 0;
    if (exists)
        *exists = 0;
    if (index < 0 || static_cast<size_t>(index) >= n)
        return oradrv::kSuccess;
    if (exists)
        *exists = 1;
    for (size_t i = static_cast<size_t>(index); i < n && *count < want; ++i) {
        if (!element_at(collection, i))
            return fail(conn, 1722, "invalid number");
        if (elements)
            elements[*count] = &collection->numbers[i];
        if (indicators)
            indicators[*count] = &collection->indicators[i];
        ++*count;
    }
    return oradrv::kSuccess;
}

int db_sda_LOB_read2(DB_SDA_DEF* sda, OCILobLocator* locator, void* buffer, uint64_t buffer_size,
                     uint64_t offset, uint64_t* amount, int engine_type) {
    using namespace dbobject_detail;
    if (lob_read_refused(sda, locator, buffer, buffer_size, amount))
        return 0;
    bool chars = is_character(engine_type);
    uint64_t capacity = chars ? buffer_size / 2 : buffer_size;
    uint64_t rest = lob_remaining(locator, offset);
    uint64_t want = *amount == 0 || *amount > rest ? rest : *amount;
    uint64_t got = want < capacity ? want : capacity;
    oradrv::OraError err;
    int rc = oradrv::lobRead(*locator, offset, got, buffer, buffer_size,
                             chars ? oradrv::Charset::Utf16 : oradrv::Charset::Session, true, err);
    if (rc != oradrv::kSuccess && rc != oradrv::kNeedData) {
        sda->status = 0; // the end of the data
        *amount = 0;
        return 0;
    }
    *amount = chars ? 2 * got : got;
    if (got < want)
        return sda->status = 99;
    sda->status = 0;
    return 0;
}

// ---- XML DB ------------------------------------------------------------------------

namespace dbobject_detail {
char xml_context_marker;
}

void db_oci_xml_init(_DB_ConnectionRecord* conn, void** context) {
    (void)conn;
    if (context)
        *context = &dbobject_detail::xml_context_marker;
}

void db_oci_xml_free(void* context) {
    (void)context;
}

#else // ORA9I_BUILD

// Nothing of this build reads a collection as one array.
int db_oci_get_element_array(_DB_ConnectionRecord*, OCIColl*, int, int*, void**, void**,
                             uint32_t*) {
    return 0;
}

namespace {

uint32_t clamp32(uint64_t v) {
    return v > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                    : static_cast<uint32_t>(v);
}

} // namespace

// One OCILobRead: 32-bit offset and amount, the character set by the engine
// type (a BLOB none; a CLOB the connection's in the implicit form, an NCLOB
// in the national form). A CLOB's amount comes back in characters and is
// given to the caller in bytes of UTF-16.
int db_sda_LOB_read2(DB_SDA_DEF* sda, OCILobLocator* locator, void* buffer, uint64_t buffer_size,
                     uint64_t offset, uint64_t* amount, int engine_type) {
    using namespace dbobject_detail;
    if (lob_read_refused(sda, locator, buffer, buffer_size, amount))
        return 0;
    const bool chars = is_character(engine_type);
    const uint16_t csid =
        chars && sda->conn ? static_cast<uint16_t>(sda->conn->unicode_charset_id) : 0;
    const uint8_t csfrm = engine_type == ZE_NCLOB ? 2 : 1;
    uint32_t units = clamp32(*amount);
    oradrv::OraError err;
    const int rc = oradrv::lobReadOnce(*locator, clamp32(offset), units, buffer,
                                       clamp32(buffer_size), csid, csfrm, true, err);
    *amount = chars ? 2 * uint64_t{units} : units;
    return lob_status(sda, rc, err);
}

// The 9i client prepares no XML DB context: a caller's context stays null.
void db_oci_xml_init(_DB_ConnectionRecord*, void** context) {
    if (context)
        *context = nullptr;
}

void db_oci_xml_free(void*) {}

#endif // ORA9I_BUILD

// The XML DB support of the client: the 10g client loads a GeoRaster's
// metadata document into its object and edits it; the 9i client has none.
int db_oci_xml_db_available() {
#ifndef ORA9I_BUILD
    return 1;
#else
    return 0;
#endif
}
