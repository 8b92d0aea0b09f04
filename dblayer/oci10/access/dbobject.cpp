// Objects, collections, numbers and strings of the Oracle database layer.

#include "dbobject.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "OraDriver.h"
#include "OraStmtCore.h"
#include "dbconn.h"
#include "dbobject_int.h"
#include "dbutil.h"
#include "zelerror.h"
#include "zelwire.h"
#include "zelwstr.h"

namespace dbobject_detail {

OCIType numtab_type = {{'T', 'd', 'O', 0}, "ZELNUMTAB", OCI_TYPECODE_VARRAY, nullptr};

// Oracle codes of the number functions.
enum {
    ORA_OBJECT_NOT_EXIST = 4043,
    ORA_OVERFLOW = 22053,
    ORA_INVALID_NUMBER = 22060,
};

int fail(_DB_ConnectionRecord* conn, int code, const char* text) {
    if (conn && conn->oci.errhp)
        *conn->oci.errhp = oradrv::oraError(code, text);
    return oradrv::kError;
}

void count_describe(_DB_ConnectionRecord* conn) {
    if (conn && conn->trace)
        ++static_cast<DB_SessionTrace*>(conn->trace)->desc_misses;
}

bool is_coll(const void* p) {
    return p && std::memcmp(static_cast<const OCIColl*>(p)->tag, "CoL", 4) == 0;
}

bool is_type(const void* p) {
    return p == &numtab_type || sdo_type_of(p) != nullptr;
}

// The NUMBER bytes of an OCINumber, or false when it is not one.
bool number_bytes(const OCINumber* n, const uint8_t** bytes, size_t* len) {
    if (!n)
        return false;
    uint8_t l = n->OCINumberPart[0];
    if (l < 1 || l > OCI_NUMBER_SIZE - 1)
        return false;
    *bytes = n->OCINumberPart + 1;
    *len = l;
    return true;
}

void varnum_from_magnitude(uint64_t mag, bool neg, OCINumber* out) {
    db_varnum_from_magnitude(mag, neg ? 1 : 0, out->OCINumberPart);
}

// Decimal text of a finite double or float that reads back to the same
// value, in as few digits as that takes.
template <typename T> std::string shortest_text(T value, int min_digits, int max_digits) {
    char buf[64];
    for (int p = min_digits; p <= max_digits; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(value));
        T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(buf, nullptr))
                                            : static_cast<T>(std::strtod(buf, nullptr));
        if (back == value)
            break;
    }
    return buf;
}

int number_from_real(_DB_ConnectionRecord* conn, double value, const std::string& text,
                     OCINumber* number) {
    if (!number)
        return oradrv::kInvalidHandle;
    if (std::isnan(value))
        return fail(conn, ORA_INVALID_NUMBER, "argument is an invalid number (NaN)");
    if (std::isinf(value) || std::fabs(value) >= 1e126)
        return fail(conn, ORA_OVERFLOW, "overflow error");
    std::memset(number->OCINumberPart, 0, OCI_NUMBER_SIZE);
    size_t len = 0;
    if (std::fabs(value) < 1e-130 ||
        !oradrv::numberFromText(text, number->OCINumberPart + 1, len)) {
        // Below NUMBER's smallest magnitude: zero, as Oracle rounds it.
        number->OCINumberPart[1] = 0x80;
        len = 1;
    }
    number->OCINumberPart[0] = static_cast<uint8_t>(len);
    return oradrv::kSuccess;
}

int number_to_text(_DB_ConnectionRecord* conn, const OCINumber* number, std::string* text) {
    const uint8_t* bytes;
    size_t len;
    if (!number_bytes(number, &bytes, &len))
        return fail(conn, ORA_INVALID_NUMBER, "argument is an invalid or uninitialized number");
    *text = oradrv::numberToText(bytes, len);
    if (text->empty())
        return fail(conn, ORA_INVALID_NUMBER, "argument is an invalid or uninitialized number");
    return oradrv::kSuccess;
}

// The number as a float or double through its decimal text; a value beyond
// the type's range is an overflow.
template <typename T>
int number_to_real(_DB_ConnectionRecord* conn, const OCINumber* number, T* value,
                   T (*parse)(const char*, char**)) {
    std::string text;
    int rc = number_to_text(conn, number, &text);
    if (rc != 0)
        return rc;
    if (!value)
        return oradrv::kInvalidHandle;
    T r = parse(text.c_str(), nullptr);
    if (std::isinf(r))
        return fail(conn, ORA_OVERFLOW, "overflow error");
    *value = r;
    return oradrv::kSuccess;
}

} // namespace dbobject_detail

// ---- Objects ---------------------------------------------------------------------

int db_oci_get_tdo(_DB_ConnectionRecord* conn, const WCHAR* type_name, OCIType** tdo) {
    using namespace dbobject_detail;
    if (!type_name || !tdo)
        return fail(conn, ORA_OBJECT_NOT_EXIST, "object does not exist"), ORA_OBJECT_NOT_EXIST;
    // The type's own name, after an optional owner; quotes and case do not
    // matter (the engine creates the type unquoted).
    std::u16string name(type_name);
    size_t dot = name.rfind(u'.');
    std::u16string base = dot == std::u16string::npos ? name : name.substr(dot + 1);
    if (base.size() >= 2 && base.front() == u'"' && base.back() == u'"')
        base = base.substr(1, base.size() - 2);
    std::string upper;
    for (char16_t c : base)
        upper += (c >= u'a' && c <= u'z') ? static_cast<char>(c - 32)
                                          : (c < 128 ? static_cast<char>(c) : '?');
    count_describe(conn);
    if (OCIType* sdo = sdo_type_named(conn, upper, name)) {
        *tdo = sdo;
        return 0;
    }
    if (upper != numtab_type.name) {
        std::string text = "object " + oradrv::toUtf8(name) + " does not exist";
        fail(conn, ORA_OBJECT_NOT_EXIST, text.c_str());
        *tdo = nullptr;
        return ORA_OBJECT_NOT_EXIST;
    }
    *tdo = &numtab_type;
    return 0;
}

int db_oci_new_object(_DB_ConnectionRecord* conn, OCIType* tdo, int type_code, void** instance) {
    using namespace dbobject_detail;
    if (!instance)
        return oradrv::kInvalidHandle;
    *instance = nullptr;
    if (!is_type(tdo))
        return fail(conn, ORA_INVALID_OBJECT, "invalid type descriptor");
    if (type_code != tdo->type_code)
        return fail(conn, ORA_INVALID_OBJECT, "type code does not match the type");
    if (tdo->type_code != OCI_TYPECODE_VARRAY)
        return sdo_new_instance(conn, tdo, instance);
    OCIColl* coll = new (std::nothrow) OCIColl();
    if (!coll)
        return fail(conn, 4030, "out of process memory");
    std::memcpy(coll->tag, "CoL", 4);
    coll->type = tdo;
    *instance = coll;
    return oradrv::kSuccess;
}

int db_oci_free_object(_DB_ConnectionRecord* conn, void* instance) {
    using namespace dbobject_detail;
    if (!instance || is_type(instance))
        return oradrv::kSuccess;
    if (sdo_free_instance(instance))
        return oradrv::kSuccess;
    if (!is_coll(instance))
        return fail(conn, ORA_INVALID_OBJECT, "invalid object");
    OCIColl* coll = static_cast<OCIColl*>(instance);
    std::memcpy(coll->tag, "lOC", 4);
    delete coll;
    return oradrv::kSuccess;
}

int db_oci_unpin_object(_DB_ConnectionRecord* conn, void* instance) {
    using namespace dbobject_detail;
    (void)conn;
    (void)instance;
    return 0; // objects are not pinned in a cache here
}

oradrv::OraNumberTable* db_oci_object_number_table(void* instance) {
    using namespace dbobject_detail;
    return is_coll(instance) ? &static_cast<OCIColl*>(instance)->table : nullptr;
}

// ---- Numbers -----------------------------------------------------------------------

int db_oci_NUMBER_from_int(_DB_ConnectionRecord* conn, int value, int is_signed,
                           OCINumber* number) {
    using namespace dbobject_detail;
    if (!number)
        return fail(conn, ORA_INVALID_NUMBER, "no number"), oradrv::kError;
    if (is_signed)
        varnum_from_magnitude(value < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value))
                                        : static_cast<uint64_t>(value),
                              value < 0, number);
    else
        varnum_from_magnitude(static_cast<uint32_t>(value), false, number);
    return oradrv::kSuccess;
}

int db_oci_NUMBER_from_int64(_DB_ConnectionRecord* conn, int64_t value, int is_signed,
                             OCINumber* number) {
    using namespace dbobject_detail;
    if (!number)
        return fail(conn, ORA_INVALID_NUMBER, "no number"), oradrv::kError;
    if (is_signed && value < 0)
        varnum_from_magnitude(0 - static_cast<uint64_t>(value), true, number);
    else
        varnum_from_magnitude(static_cast<uint64_t>(value), false, number);
    return oradrv::kSuccess;
}

int db_oci_NUMBER_to_int(_DB_ConnectionRecord* conn, const OCINumber* number, int is_signed,
                         int* value) {
    using namespace dbobject_detail;
    const uint8_t* bytes;
    size_t len;
    if (!value || !number_bytes(number, &bytes, &len))
        return fail(conn, ORA_INVALID_NUMBER, "argument is an invalid or uninitialized number");
    int64_t v = 0;
    uint8_t varnum[OCI_NUMBER_SIZE + 2] = {};
    std::memcpy(varnum, number->OCINumberPart, len + 1);
    if (!db_varnumber_to_int64(varnum, &v))
        return fail(conn, ORA_OVERFLOW, "overflow error");
    if (is_signed ? (v < INT32_MIN || v > INT32_MAX) : (v < 0 || v > UINT32_MAX))
        return fail(conn, ORA_OVERFLOW, "overflow error");
    *value = is_signed ? static_cast<int>(v) : static_cast<int>(static_cast<uint32_t>(v));
    return oradrv::kSuccess;
}

int db_oci_NUMBER_from_float(_DB_ConnectionRecord* conn, float value, OCINumber* number) {
    using namespace dbobject_detail;
    std::string text = std::isfinite(value) ? shortest_text<float>(value, 6, 9) : "";
    return number_from_real(conn, value, text, number);
}

int db_oci_NUMBER_to_float(_DB_ConnectionRecord* conn, const OCINumber* number, float* value) {
    using namespace dbobject_detail;
    return number_to_real(conn, number, value, std::strtof);
}

int db_oci_NUMBER_from_double(_DB_ConnectionRecord* conn, double value, OCINumber* number) {
    using namespace dbobject_detail;
    if (number) { // zero first, as the conversion expects
        std::memset(number->OCINumberPart, 0, OCI_NUMBER_SIZE);
        number->OCINumberPart[0] = 1;
        number->OCINumberPart[1] = 0x80;
    }
    std::string text = std::isfinite(value) ? shortest_text<double>(value, 15, 17) : "";
    return number_from_real(conn, value, text, number);
}

int db_oci_NUMBER_to_double(_DB_ConnectionRecord* conn, const OCINumber* number, double* value) {
    using namespace dbobject_detail;
    return number_to_real(conn, number, value, std::strtod);
}

// ---- Strings -----------------------------------------------------------------------

int db_oci_STRING_to_text_n(_DB_ConnectionRecord* conn, WCHAR* text, size_t units,
                            const OCIString* string) {
    using namespace dbobject_detail;
    if (!text || !string || units == 0)
        return oradrv::kInvalidHandle;
    if (string->text.size() >= units) {
        // Nothing of a text that does not fit is handed out.
        text[0] = 0;
        return fail(conn, 1406, "string value does not fit the buffer");
    }
    std::memcpy(text, string->text.c_str(), (string->text.size() + 1) * sizeof(WCHAR));
    return oradrv::kSuccess;
}

int db_oci_STRING_to_text(_DB_ConnectionRecord* conn, WCHAR* text, const OCIString* string) {
    return db_oci_STRING_to_text_n(conn, text, DB_OCI_STRING_TEXT_UNITS, string);
}

int db_oci_STRING_from_text(_DB_ConnectionRecord* conn, const char* text, OCIString** string) {
    using namespace dbobject_detail;
    if (!string || !text)
        return oradrv::kInvalidHandle;
    if (!*string) {
        *string = new (std::nothrow) OCIString();
        if (!*string)
            return fail(conn, 4030, "out of process memory");
    }
    (*string)->text = oradrv::toUtf16(text);
    return oradrv::kSuccess;
}

void db_oci_STRING_free(OCIString* string) {
    using namespace dbobject_detail;
    delete string;
}

// ---- Collections -----------------------------------------------------------------

namespace dbobject_detail {

int append_text(_DB_ConnectionRecord* conn, OCIColl* coll, std::string text, bool null) {
    if (!is_coll(coll))
        return fail(conn, ORA_INVALID_OBJECT, "invalid collection"), ORA_INVALID_OBJECT;
    coll->table.values.push_back(std::move(text));
    coll->table.nulls.resize(coll->table.values.size() - 1, false);
    coll->table.nulls.push_back(null);
    return 0;
}

} // namespace dbobject_detail

int db_oci_append_column_to_type(_DB_ConnectionRecord* conn, const void* element,
                                 OCIColl* collection) {
    using namespace dbobject_detail;
    std::string text;
    int rc = number_to_text(conn, static_cast<const OCINumber*>(element), &text);
    if (rc != 0)
        return ORA_INVALID_NUMBER;
    return append_text(conn, collection, std::move(text), false);
}

int db_oci_append_null_to_type(_DB_ConnectionRecord* conn, OCINumber element, OCIColl* collection) {
    using namespace dbobject_detail;
    (void)element;
    return append_text(conn, collection, std::string(), true);
}

int db_oci_append_str_column_to_type(_DB_ConnectionRecord* conn, const OCIString* element,
                                     OCIColl* collection) {
    using namespace dbobject_detail;
    if (!element)
        return oradrv::kInvalidHandle;
    return append_text(conn, collection, oradrv::toUtf8(element->text), false) == 0
               ? oradrv::kSuccess
               : oradrv::kError;
}

int db_oci_collection_append_int_array(_DB_ConnectionRecord* conn, const int* values, int count,
                                       OCIColl* collection) {
    using namespace dbobject_detail;
    for (int i = 0; i < count; ++i) {
        OCINumber n;
        int rc = db_oci_NUMBER_from_int(conn, values[i], OCI_NUMBER_UNSIGNED, &n);
        if (rc == 0)
            rc = db_oci_append_column_to_type(conn, &n, collection);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int db_oci_collection_append_double_array(_DB_ConnectionRecord* conn, const double* values,
                                          int count, OCIColl* collection) {
    using namespace dbobject_detail;
    for (int i = 0; i < count; ++i) {
        OCINumber n;
        int rc = db_oci_NUMBER_from_double(conn, values[i], &n);
        if (rc == 0)
            rc = db_oci_append_column_to_type(conn, &n, collection);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int db_oci_trim_elements(_DB_ConnectionRecord* conn, OCIColl* collection) {
    using namespace dbobject_detail;
    int size = 0;
    int rc = db_oci_get_collection_size(conn, collection, &size);
    if (rc != 0)
        return rc;
    collection->table.values.clear();
    collection->table.nulls.clear();
    collection->numbers.clear();
    collection->indicators.clear();
    return oradrv::kSuccess;
}

namespace dbobject_detail {

bool element_at(OCIColl* coll, size_t i) {
    size_t n = coll->table.values.size();
    if (coll->numbers.size() != n) {
        coll->numbers.resize(n);
        coll->indicators.resize(n);
    }
    bool null = i < coll->table.nulls.size() && coll->table.nulls[i];
    OCINumber& num = coll->numbers[i];
    std::memset(num.OCINumberPart, 0, OCI_NUMBER_SIZE);
    coll->indicators[i] = null ? OCI_IND_NULL : OCI_IND_NOTNULL;
    if (null)
        return true;
    size_t len = 0;
    if (!oradrv::numberFromText(coll->table.values[i], num.OCINumberPart + 1, len))
        return false;
    num.OCINumberPart[0] = static_cast<uint8_t>(len);
    return true;
}

} // namespace dbobject_detail

int db_oci_get_element(_DB_ConnectionRecord* conn, OCIColl* collection, int index, int* exists,
                       void** element, int* is_null) {
    using namespace dbobject_detail;
    if (!is_coll(collection))
        return fail(conn, ORA_INVALID_OBJECT, "invalid collection");
    if (exists)
        *exists = 0;
    if (is_null)
        *is_null = 0;
    if (element)
        *element = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= collection->table.values.size())
        return oradrv::kSuccess;
    if (!element_at(collection, static_cast<size_t>(index)))
        return fail(conn, 1722, "invalid number");
    if (exists)
        *exists = 1;
    if (element)
        *element = &collection->numbers[static_cast<size_t>(index)];
    if (is_null)
        *is_null = collection->indicators[static_cast<size_t>(index)] == OCI_IND_NULL ? 1 : 0;
    return oradrv::kSuccess;
}

int db_oci_get_collection_size(_DB_ConnectionRecord* conn, const OCIColl* collection, int* size) {
    using namespace dbobject_detail;
    if (!is_coll(collection) || !size)
        return fail(conn, ORA_INVALID_OBJECT, "invalid collection");
    *size = static_cast<int>(collection->table.values.size());
    return oradrv::kSuccess;
}

// ---- SDO_GEOMETRY and SDO_GEORASTER ------------------------------------------------

int db_oci_get_geom_info(_DB_ConnectionRecord* conn, DB_GEOM_HEADER* header,
                         SDO_GEOMETRY_TYPE* geometry, SDO_GEOMETRY_ind* indicators) {
    using namespace dbobject_detail;
    header->geometry = geometry;
    header->indicators = indicators;
    header->point_only = 0;
    header->num_elem_info = 0;
    header->num_ordinates = 0;
    if (!indicators || indicators->_atomic == OCI_IND_NULL)
        return DB_GEOM_NULL;
    bool elem_null = indicators->sdo_elem_info == OCI_IND_NULL;
    bool point_null = indicators->sdo_point._atomic == OCI_IND_NULL;
    if (!elem_null) {
        int rc = db_oci_get_collection_size(conn, geometry->sdo_elem_info, &header->num_elem_info);
        if (rc == 0 && indicators->sdo_ordinates != OCI_IND_NULL)
            rc = db_oci_get_collection_size(conn, geometry->sdo_ordinates, &header->num_ordinates);
        if (rc != 0)
            return rc;
    } else if (!point_null) {
        header->point_only = 1;
    }
    uint32_t srid = 0;
    if (indicators->sdo_srid != OCI_IND_NULL) {
        int v = 0;
        if (db_oci_NUMBER_to_int(conn, &geometry->sdo_srid, OCI_NUMBER_UNSIGNED, &v) == 0)
            srid = static_cast<uint32_t>(v);
    }
    if (header->work)
        header->work->srid = srid;
    if (elem_null && point_null)
        return DB_GEOM_EMPTY;
    if (header->num_elem_info == 0 && header->num_ordinates == 0 && !header->point_only)
        return DB_GEOM_EMPTY;
    return 0;
}

int db_oci_geom_is_null(const SDO_GEOMETRY_ind* indicators) {
    using namespace dbobject_detail;
    return indicators && indicators->_atomic == OCI_IND_NULL ? 1 : 0;
}

int db_oci_get_geor_info(_DB_ConnectionRecord* conn, const SDO_GEORASTER_TYPE* georaster,
                         int* raster_id, WCHAR* data_table) {
    using namespace dbobject_detail;
    if (!georaster)
        return oradrv::kInvalidHandle;
    int rc = db_oci_NUMBER_to_int(conn, &georaster->rasterID, OCI_NUMBER_SIGNED, raster_id);
    if (rc != 0)
        return rc;
    return db_oci_STRING_to_text_n(conn, data_table, DB_GEOR_DATA_TABLE_UNITS,
                                   georaster->rasterDataTable);
}

// ---- LOBs --------------------------------------------------------------------------

namespace dbobject_detail {

bool is_character(int engine_type) {
    return engine_type == ZE_CLOB || engine_type == ZE_NCLOB;
}

int lob_status(DB_SDA_DEF* sda, int rc, const oradrv::OraError& err) {
    if (rc == oradrv::kSuccess) {
        sda->status = 0;
        return 0;
    }
    if (rc == oradrv::kNeedData)
        return sda->status = 99;
    if (rc == oradrv::kInvalidHandle)
        return sda->status = -2;
    if (rc == oradrv::kNoData)
        return sda->status = 1403;
    if (sda->errhp)
        *sda->errhp = err;
    return sda->status = err.code ? err.code : -1;
}

uint64_t lob_remaining(const OCILobLocator* lob, uint64_t offset) {
    uint64_t len = oradrv::lobLength(*lob);
    return offset == 0 || offset > len ? 0 : len - offset + 1;
}

} // namespace dbobject_detail

int db_oci_LOB_alloc_descriptor(_DB_ConnectionRecord* conn, OCILobLocator** locator) {
    if (!locator)
        return oradrv::kInvalidHandle;
    *locator = new (std::nothrow) OCILobLocator();
    if (!*locator)
        return dbobject_detail::fail(conn, 4030, "out of process memory");
    return db_oci_set_empty_lob(conn, *locator);
}

int db_oci_LOB_alloc_descriptors(_DB_ConnectionRecord* conn, OCILobLocator*** array, int n) {
    if (!array)
        return oradrv::kInvalidHandle;
    *array = nullptr;
    if (n <= 0)
        return 0;
    *array = static_cast<OCILobLocator**>(std::calloc(static_cast<size_t>(n), sizeof(void*)));
    if (!*array)
        return ZE_OUT_OF_SVMEM;
    for (int i = 0; i < n; ++i) {
        int rc = db_oci_LOB_alloc_descriptor(conn, &(*array)[i]);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int db_oci_set_empty_lob(_DB_ConnectionRecord* conn, OCILobLocator* locator) {
    (void)conn;
    if (!locator)
        return oradrv::kInvalidHandle;
    bool character = locator->character, national = locator->national;
    if (locator->temporary)
        oradrv::lobFreeTemp(*locator);
    *locator = OCILobLocator();
    locator->character = character;
    locator->national = national;
    return oradrv::kSuccess;
}

int db_oci_LOB_set_descriptors(_DB_ConnectionRecord* conn, OCILobLocator** array, int n) {
    if (!array)
        return n > 0 ? oradrv::kInvalidHandle : 0;
    for (int i = 0; i < n; ++i) {
        int rc = db_oci_set_empty_lob(conn, array[i]);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int db_oci_LOB_initialize_descriptors(_DB_ConnectionRecord* conn, DB_LOB_BIND_ARRAYS* record,
                                      int n) {
    if (!record)
        return oradrv::kInvalidHandle;
    return db_oci_LOB_set_descriptors(conn, record->locators, n);
}

int db_oci_LOB_free_descriptor(OCILobLocator** locator) {
    if (!locator)
        return ZE_INVALID_POINTER;
    if (!*locator)
        return oradrv::kInvalidHandle;
    if ((*locator)->temporary)
        oradrv::lobFreeTemp(**locator);
    delete *locator;
    *locator = nullptr;
    return 0;
}

int db_oci_LOB_free_descriptors(OCILobLocator** array, int n) {
    if (!array)
        return 0;
    for (int i = 0; i < n; ++i) {
        if (!array[i])
            continue; // never allocated: nothing to free
        int rc = db_oci_LOB_free_descriptor(&array[i]);
        if (rc != 0)
            return rc;
    }
    std::free(array);
    return 0;
}

int db_oci_LOB_get_length(_DB_ConnectionRecord* conn, OCILobLocator* locator, uint32_t* length) {
    if (!locator || !length)
        return dbobject_detail::fail(conn, 22275, "invalid LOB locator specified");
    uint64_t len = oradrv::lobLength(*locator);
    *length = len > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(len);
    return oradrv::kSuccess;
}

int db_oci_LOB_copy(_DB_ConnectionRecord* conn, OCILobLocator* source, OCILobLocator* destination,
                    uint32_t amount, uint32_t source_offset, uint32_t destination_offset) {
    if (!source || !destination)
        return dbobject_detail::fail(conn, 22275, "invalid LOB locator specified");
    if (!conn || !conn->oci.svchp)
        return oradrv::kInvalidHandle;
    int rc =
        conn->oci.svchp->lobCopy(*destination, *source, amount, destination_offset, source_offset);
    // The failure stays on the connection's error handle, as its other calls'.
    if (rc != oradrv::kSuccess && conn->oci.errhp)
        *conn->oci.errhp = conn->oci.svchp->error();
    return rc;
}

int db_sda_LOB_read(DB_SDA_DEF* sda, OCILobLocator* locator, void* buffer, uint32_t buffer_size,
                    uint32_t offset, uint32_t* amount, int engine_type) {
    using namespace dbobject_detail;
    if (!sda || !locator || !amount || (!buffer && buffer_size))
        return sda ? (sda->status = -2) : -2;
    bool chars = is_character(engine_type);
    uint64_t capacity = chars ? buffer_size / 2 : buffer_size;
    uint64_t want = *amount == 0 ? capacity : *amount;
    uint64_t units = want < capacity ? want : capacity;
    oradrv::OraError err;
    uint64_t got = units;
    int rc = oradrv::lobRead(*locator, offset, got, buffer, buffer_size,
                             chars ? oradrv::Charset::Utf16 : oradrv::Charset::Session, true, err);
    if (rc != oradrv::kSuccess && rc != oradrv::kNeedData) {
        *amount = 0;
        return lob_status(sda, rc, err);
    }
    bool streaming = *amount == 0;
    *amount = static_cast<uint32_t>(chars ? 2 * got : got);
    uint64_t rest = lob_remaining(locator, offset);
    bool more = got < rest && (streaming || want > got);
    return lob_status(sda, more ? oradrv::kNeedData : oradrv::kSuccess, err);
}

int db_sda_LOB_write(DB_SDA_DEF* sda, OCILobLocator* locator, const void* buffer,
                     uint32_t buffer_size, uint32_t offset, uint32_t* amount, int engine_type) {
    using namespace dbobject_detail;
    if (!sda || !locator || !amount || !sda->svchp)
        return sda ? (sda->status = -2) : -2;
    bool chars = is_character(engine_type);
    uint64_t units = *amount;
    uint64_t bytes = chars ? 2 * units : units;
    if (bytes > buffer_size) { // never past the caller's buffer
        bytes = buffer_size;
        units = chars ? bytes / 2 : bytes;
    }
    int rc = sda->svchp->lobWrite(*locator, offset, units, buffer, bytes,
                                  chars ? oradrv::Charset::Utf16 : oradrv::Charset::Session);
    if (rc != oradrv::kSuccess) {
        *amount = 0;
        return lob_status(sda, rc, sda->svchp->error());
    }
    *amount = static_cast<uint32_t>(chars ? 2 * units : units);
    return lob_status(sda, rc, sda->svchp->error());
}

int db_sda_LOB_create_temp(DB_SDA_DEF* sda, OCILobLocator* locator, int lob_type) {
    if (!locator)
        return sda ? (sda->status = -2) : -2;
    oradrv::lobCreateTemp(*locator, (lob_type & 0xFF) == OCI_TEMP_CLOB);
    return 0;
}

int db_sda_LOB_free_temp(DB_SDA_DEF* sda, OCILobLocator* locator) {
    if (!locator)
        return sda ? (sda->status = -2) : -2;
    oradrv::lobFreeTemp(*locator);
    return 0;
}

// ---- LOB bind records ----------------------------------------------------------------

void db_LOB_initialize(_DB_ConnectionRecord* conn, DB_LOB_BIND_ARRAYS* record) {
    if (!record)
        return;
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    record->column = -1;
    db_sda_init(conn, &record->sda);
    db_sda_init(conn, &record->sda2);
}

int db_LOB_alloc_bind_arrays(_DB_ConnectionRecord* conn, DB_LOB_BIND_ARRAYS* record, int n) {
    if (!record || n < 0)
        return ZE_INVALID_PARAM_VALUE;
    record->count = 0;
    record->row_ids =
        static_cast<WCHAR**>(std::calloc(n ? static_cast<size_t>(n) : 1, sizeof(WCHAR*)));
    if (!record->row_ids)
        return ZE_OUT_OF_SVMEM;
    record->rows = n; // the row-id buffers made so far are freed with the record
    for (int i = 0; i < n; ++i) {
        record->row_ids[i] = static_cast<WCHAR*>(std::calloc(DB_LOB_ROWID_UNITS, sizeof(WCHAR)));
        if (!record->row_ids[i])
            return ZE_OUT_OF_SVMEM;
    }
    int rc = db_oci_LOB_alloc_descriptors(conn, &record->locators, n);
    db_sda_init(conn, &record->sda);
    db_sda_init(conn, &record->sda2);
    return rc;
}

int db_LOB_free_bind_arrays(DB_LOB_BIND_ARRAYS* record, int n) {
    if (!record)
        return 0;
    if (record->row_ids) {
        for (int i = 0; i < record->rows; ++i)
            std::free(record->row_ids[i]);
        std::free(record->row_ids);
        record->row_ids = nullptr;
    }
    if (record->sda2.stmthp)
        db_sda_free(&record->sda2);
    db_sda_free(&record->sda);
    int rc = db_oci_LOB_free_descriptors(record->locators, n);
    if (rc == 0)
        record->locators = nullptr;
    for (void*& v : record->values) {
        std::free(v);
        v = nullptr;
    }
    return rc;
}

DB_BLOBTYPE* db_BLOBTYPE_initialize(DB_BLOBTYPE* summary) {
    if (summary)
        std::memset(static_cast<void*>(summary), 0, sizeof *summary);
    return summary;
}

void db_BLOBTYPE_free(DB_BLOBTYPE* summary) {
    if (!summary)
        return;
    if (summary->column_count > 0) {
        for (int i = 0; summary->records && summary->types && i < summary->column_count; ++i) {
            if (summary->types[i] == oradrv::ext::CLOB || summary->types[i] == oradrv::ext::BLOB) {
                DB_LOB_BIND_ARRAYS& r = summary->records[i];
                db_LOB_free_bind_arrays(&r, r.rows);
                r.column = -1;
            }
        }
        std::free(summary->further1);
        std::free(summary->further2);
        std::free(summary->further3);
    }
    std::free(summary->records);
    std::free(summary->types);
    db_BLOBTYPE_initialize(summary);
}

int db_oci_describe_blob_types(_DB_ConnectionRecord* conn, DB_BLOBTYPE* summary, const WCHAR* owner,
                               const WCHAR* table, const ZE_COLUMN_DEFW* columns, int count) {
    if (!summary)
        return ZE_INVALID_PARAM_VALUE;
    summary->lob_count = 0;
    // A summary described before gives up its bind records (they are made
    // again below), and its type array grows to the column list.
    if (summary->records) {
        for (int i = 0; i < summary->column_count; ++i)
            db_LOB_free_bind_arrays(&summary->records[i], summary->records[i].rows);
        std::free(summary->records);
        summary->records = nullptr;
    }
    if (count > 0 && summary->types && summary->column_count < count) {
        auto* grown = static_cast<int32_t*>(
            std::realloc(summary->types, static_cast<size_t>(count) * sizeof(int32_t)));
        if (!grown)
            return ZE_OUT_OF_SVMEM;
        const int kept = summary->column_count > 0 ? summary->column_count : 0;
        std::memset(grown + kept, 0, static_cast<size_t>(count - kept) * sizeof(int32_t));
        summary->types = grown;
        summary->column_count = count;
    }
    DB_COLUMN_PARAMS* described = nullptr;
    int ncols = 0;
    int rc = db_oci_describe_all_columns(conn, owner, table, &described, &ncols);
    if (rc != 0)
        return rc;
    if (count > 0 && !summary->types) {
        summary->types =
            static_cast<int32_t*>(std::calloc(static_cast<size_t>(count), sizeof(int32_t)));
        if (!summary->types) {
            std::free(described);
            return ZE_OUT_OF_SVMEM;
        }
    }
    if (count > 0) {
        summary->column_count = count;
        // Each type is this list's own, none left from a list described
        // before.
        std::memset(summary->types, 0, static_cast<size_t>(count) * sizeof(int32_t));
    }
    for (int c = 0; c < ncols; ++c) {
        uint16_t type = described[c].type;
        if (type == oradrv::ext::LBI) {
            for (int k = 0; k < count; ++k)
                if (columns[k].zel_type == ZE_BLOB_TYPE &&
                    ZES_wstrcasecmp(columns[k].column_name, described[c].name) == 0)
                    summary->types[k] = oradrv::ext::LBI;
        } else if (type == oradrv::ext::BLOB || type == oradrv::ext::CLOB) {
            ++summary->lob_count;
        }
    }
    std::free(described);
    if (summary->lob_count > 0 && count > 0) {
        summary->records = static_cast<DB_LOB_BIND_ARRAYS*>(
            std::calloc(static_cast<size_t>(count), sizeof(DB_LOB_BIND_ARRAYS)));
        if (!summary->records)
            return ZE_OUT_OF_SVMEM;
        for (int k = 0; k < count; ++k)
            db_LOB_initialize(conn, &summary->records[k]);
    }
    summary->described = 1;
    return 0;
}
