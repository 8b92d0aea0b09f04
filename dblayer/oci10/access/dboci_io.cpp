// The statement layer of the Oracle database layer over the OCI-shaped
// driver: the connection's session, statement descriptors, binds, defines,
// describes, execution, fetch, piecewise values and transaction end.

#include "dbenv_flags.h"
#include "dboci.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "dbconn.h"
#include "dbobject.h"
#include "dbstream.h"
#include "zelerrlog.h"
#include "zelmutex.h"
#include "zelwstr.h"

// Runs SQL for a connection by keeping descriptor records in step with a driver session and its
// statement objects. db_connect puts an open session into the connection, db_sda_init points a
// descriptor at it, and prepare, bind, define, execute and fetch then work on the descriptor's
// statement in roughly that order. The main statement calls are wrapped by ociStmtCall, and a
// failed one goes through sdaStatus, which sets the status that db_sda_oci_error reads later. The
// arrays of freed descriptors are kept per thread for reuse, and session creation is serialised by
// db_oci_env_mutex when that mutex exists.
ZesMutexRecord* db_oci_env_mutex = nullptr;
// Called by db_sda_execute_stmt before the statement runs, and only while the connection's trace
// mode is 2. A non-zero result stops the execute and is returned to its caller unchanged.
int (*db_sql_trace_insert_hook)(_DB_ConnectionRecord* conn) = nullptr;

namespace {

using namespace oradrv;

// Holding the factory in a function-local static means it is constructed on first use, so a
// factory can be installed from another file's static initialiser without depending on the order
// of initialisation.
DB_OCI_SESSION_FACTORY& ociFactory() {
    static DB_OCI_SESSION_FACTORY f;
    return f;
}

// An installed factory wins; an empty one falls back to a PostgreSQL session with default options.
// Either may throw, so both callers catch and treat an exception as having no session.
std::unique_ptr<OraSession> ociNewSession() {
    if (ociFactory())
        return ociFactory()();
    return makePgSession(PgOptions{});
}

// Four bytes, terminator included, written by db_sda_init and compared whole by sdaTagged.
// db_sda_free uses it to turn away a record that was never initialised.
const char kSdaTag[4] = {'S', 'd', 'A', '\0'};

bool sdaTagged(const DB_SDA_DEF* sda) {
    return sda && std::memcmp(sda->tag, kSdaTag, sizeof kSdaTag) == 0;
}

// The counts of a freed descriptor.
void sdaClearCounts(DB_SDA_DEF* sda) {
    // Only counts and status go: the tag, connection and session pointers stay, so a freed
    // descriptor can be allocated again without another db_sda_init. Call this after the arrays
    // are released, because their release loops run over these very counts.
    sda->nbnd_cols = sda->nbnd_alloc = sda->nbnd_names = 0;
    sda->ndfn_cols = sda->ndfn_alloc = 0;
    sda->names_fixed = 0;
    sda->status = 0;
    sda->rpc = 0;
    sda->rpc_counted = 0;
}

// A null result means tracing is off for this connection. Callers test the pointer before they
// touch a counter.
DB_SessionTrace* ociTrace(_DB_ConnectionRecord* conn) {
    return conn ? static_cast<DB_SessionTrace*>(conn->trace) : nullptr;
}

ZE_ERRLOG* ociLog(_DB_ConnectionRecord* conn) {
    return conn ? conn->error_log : nullptr;
}

// Copies a UTF-16 text into a field of `units` units, cut and terminated.
void ociCopyW(WCHAR* dst, size_t units, std::u16string_view src) {
    // `units` includes the terminator and must be at least 1, since units - 1 would wrap around at
    // 0. With units 4, the text ABCDEF is stored as ABC and a zero.
    size_t n = src.size() < units - 1 ? src.size() : units - 1;
    std::memcpy(dst, src.data(), n * sizeof(WCHAR));
    dst[n] = 0;
}

// A null pointer becomes an empty view, so the callers need no null test of their own for user
// names, passwords or SQL text. The view borrows the caller's storage.
std::u16string_view ociView(const WCHAR* s) {
    return s ? std::u16string_view(s, ZES_wstrlen(s)) : std::u16string_view();
}

DB_OCI_ERROR ociErrorOf(int32_t code, std::string_view text) {
    DB_OCI_ERROR e;
    e.code = code;
    e.message[0] = 0;
    try {
        // Conversion to UTF-16 allocates and so can throw. Catching it here lets this function be
        // called from the catch handlers of db_connect and others without a second exception
        // getting out.
        ociCopyW(e.message, DB_OCI_ERRMSG_LEN, toUtf16(text));
    } catch (...) {
        e.message[0] = 0; // no memory for the text: the number alone
    }
    return e;
}

// A driver call that ran out of memory fails as Oracle would (ORA-4030)
// rather than letting the exception out.
constexpr int kOciThrew = -1000;
const OraError kOciNoMemory{4030, "ORA-04030: out of process memory"};

// Any exception from f, not only a failed allocation, is recorded as ORA-04030 in the descriptor's
// error record. The return value kOciThrew tells sdaStatus that this record is already filled, so
// that it does not replace it with the statement's own error.
template <typename F> int ociStmtCall(DB_SDA_DEF* sda, F&& f) {
    try {
        return f();
    } catch (...) {
        if (sda->errhp)
            *sda->errhp = kOciNoMemory;
        return kOciThrew;
    }
}

DB_OCI_ERROR ociErrorOf(const OraError& err) {
    return ociErrorOf(err.code, err.text);
}

// The statement's error becomes the descriptor's error record.
void sdaTakeError(DB_SDA_DEF* sda) {
    // Both handles are tested because this can run on a descriptor whose statement was never made
    // or has been freed.
    if (sda->errhp && sda->stmthp)
        *sda->errhp = sda->stmthp->error();
}

// The status rules after a call on a descriptor that did not succeed.
int sdaStatus(DB_SDA_DEF* sda, int rc) {
    if (rc == kOciThrew)
        rc = kError; // the descriptor's record holds the failure already
    else
        sdaTakeError(sda);
    // The status has to be non-zero before db_sda_oci_error is called below, because that function
    // reports code 0 for a descriptor whose status is 0 and would hide the error record.
    sda->status = rc;
    switch (rc) {
    case kSuccess:
        return 0;
    case kNeedData:
        return sda->status = 99;
    case kInvalidHandle:
        return sda->status = -2;
    case kNoData:
        return sda->status = 1403;
    default: {
        // The Oracle number becomes both status and result. For example, an error record holding
        // 942 gives 942, while 24345 is turned into 1406, so that execute and fetch have a single
        // truncation code to test for. When the record holds no code, db_sda_oci_error supplies
        // DB_ERR_DBMS.
        int32_t code = db_sda_oci_error(sda).code;
        if (code == 24345)
            code = 1406;
        sda->status = code;
        return code;
    }
    }
}

Charset ociCharset(uint16_t charset_id) {
    // An id that is not listed, including the 0 that callers pass when they have no connection,
    // falls to the session's own character set.
    switch (charset_id) {
    case DB_OCI_UTF16ID:
    case 2000: // AL16UTF16
        return Charset::Utf16;
    case 871: // UTF8
    case 873: // AL32UTF8
        return Charset::Utf8;
    default:
        return Charset::Session;
    }
}

// The arrays of one kind of the thread's descriptor freed last, kept for
// the next descriptor that makes its first array of that kind (a stream's
// statement is defined at every box and freed at its close): a block of
// as much room or more is handed out with its first `want` entries made
// afresh, as a new array's are (the descriptor's count says `want`, so the
// block goes back at its free with that room). An array is given back only
// by the free of the descriptor that holds it, as it was deleted there.
template <typename T> struct KeptSdaArray {
    // The block is owned here while it is kept. take hands ownership to the descriptor and give
    // takes it back; the destructor deletes what is left when the thread ends.
    T* block = nullptr;
    int32_t room = 0;
    ~KeptSdaArray() { delete[] block; }
    T* take(int32_t want) {
        // A miss leaves the kept block where it is, and ociGrow then allocates a new one. With a
        // kept room of 8, take(3) succeeds; when that descriptor is freed the block returns with
        // room 3, so a later take(5) misses.
        if (block == nullptr || room < want)
            return nullptr;
        T* a = block;
        block = nullptr;
        room = 0;
        // Entries from `want` on keep their old contents. That does no harm as long as the
        // descriptor's allocation count equals `want`, because its loops and index checks stop at
        // that count.
        for (int32_t i = 0; i < want; ++i)
            a[i] = T();
        return a;
    }
    // Takes ownership of `a` in every case: it is either kept or deleted, and the caller must drop
    // its pointer. Pointers inside the entries are not followed, so what they own has to be
    // released beforehand, as db_sda_free does.
    void give(T* a, int32_t n) {
        if (a == nullptr)
            return;
        // The larger block stays (a descriptor of many columns, up to 256).
        if (n > 256 || (block != nullptr && room >= n)) {
            delete[] a;
            return;
        }
        // Reached when nothing is kept or when the kept block is smaller than the new one.
        // Deleting a null block is harmless.
        delete[] block;
        block = a;
        room = n;
    }
};

// Wraps the 32-byte name rows in a struct so that ociGrow and KeptSdaArray can copy and assign
// them like the handles. The descriptor itself holds them as char(*)[32], and the casts between
// the two forms rely on the size asserted below.
struct BindName {
    char text[32];
};
static_assert(sizeof(BindName) == 32, "a bind name is 32 bytes");

// One block of each kind (one look-up of the thread's storage a call).
struct KeptSdaArrays {
    KeptSdaArray<DB_OCI_BIND> binds;
    KeptSdaArray<BindName> names;
    KeptSdaArray<DB_OCI_DEFINE> defines;
};

// Per thread, so taking and giving blocks needs no lock. A descriptor freed on a different thread
// from the one that allocated it simply leaves its arrays with the freeing thread.
thread_local KeptSdaArrays keptSdaArrays;

// Grows an array of T from `have` to `want` value-initialised elements
// (a first array from the kept ones when there is one of the room).
template <typename T> bool ociGrow(T*& arr, int32_t have, int32_t want, KeptSdaArray<T>& kept) {
    // Kept blocks serve only a first allocation. A growing array must carry its old entries over,
    // so it goes through the copy below.
    if (have == 0 && arr == nullptr && (arr = kept.take(want)) != nullptr)
        return true;
    T* grown = new (std::nothrow) T[size_t(want)]();
    if (!grown)
        return false;
    // Entries are copied member by member, so pointers inside them, such as a bind's dynamic
    // state, move to the new array and the old one is deleted without releasing them. References
    // into the old array are dead from here on, which is why handles are looked up again by index
    // after a possible growth.
    for (int32_t i = 0; i < have; ++i)
        grown[i] = arr[i];
    delete[] arr;
    arr = grown;
    return true;
}

bool sdaEnsureBinds(DB_SDA_DEF* sda, int32_t want) {
    if (want <= sda->nbnd_alloc)
        return true;
    KeptSdaArrays& kept = keptSdaArrays;
    // The handles and the names are parallel arrays that share one count. nbnd_alloc rises only
    // after both have grown; if the names fail, the handle array is merely longer than the count
    // says and the descriptor stays usable.
    if (!ociGrow(sda->bindhp, sda->nbnd_alloc, want, kept.binds))
        return false;
    BindName* names = reinterpret_cast<BindName*>(sda->bind_names);
    if (!ociGrow(names, sda->nbnd_alloc, want, kept.names))
        return false;
    sda->bind_names = reinterpret_cast<char(*)[32]>(names);
    sda->nbnd_alloc = want;
    // The number of bind columns follows the allocation upward, so that a later db_sda_allocate
    // does not see fewer columns than there are handles.
    if (sda->nbnd_cols < want)
        sda->nbnd_cols = want;
    return true;
}

bool sdaEnsureDefines(DB_SDA_DEF* sda, int32_t want) {
    // Unlike the binds, ndfn_cols is left alone here. It stays the number of select-list columns,
    // which db_sda_define_by_pos checks positions against.
    if (want <= sda->ndfn_alloc)
        return true;
    if (!ociGrow(sda->dfnhp, sda->ndfn_alloc, want, keptSdaArrays.defines))
        return false;
    sda->ndfn_alloc = want;
    return true;
}

// The bind handle of a placeholder name: the name table's entry, or a new
// one at the end of the search range. Names are kept and compared in their
// first 31 characters. -12 when the table cannot grow.
int sdaBindIndex(DB_SDA_DEF* sda, const char* name) {
    char key[32];
    // strncpy does not terminate a name of 31 characters or more, hence the explicit zero. Two
    // placeholders that differ only after their 31st character therefore share one handle.
    std::strncpy(key, name, 31);
    key[31] = '\0';
    size_t len = std::strlen(key);
    // Before the first execute only the names entered so far are searched. An execute resets
    // nbnd_names to 0 and sets names_fixed, after which the whole table is searched, so binding
    // the same names again finds their old handles instead of adding new ones.
    int32_t range = sda->names_fixed ? sda->nbnd_alloc : sda->nbnd_names;
    for (int32_t i = 0; i < range && i < sda->nbnd_alloc; ++i)
        if (std::strlen(sda->bind_names[i]) == len &&
            strncasecmp(sda->bind_names[i], key, len) == 0)
            return i;
    // More names than handles: the table and the handles grow by one.
    if (range >= sda->nbnd_alloc && !sdaEnsureBinds(sda, range + 1))
        return DB_ERR_NO_MEMORY;
    // The new entry goes at the end of the searched range, not at nbnd_names. With four handles
    // and names_fixed set, an unknown name grows the table to five and lands at index 4.
    std::memcpy(sda->bind_names[range], key, len + 1);
    ++sda->nbnd_names;
    return range;
}

// BLOB and CLOB values are always bound and defined by locator: the buffer
// holds locator pointers, as OCI's does.
bool isLobLocatorType(uint16_t type) {
    return type == ext::CLOB || type == ext::BLOB;
}

// An object conversion failed: the connection's record of it becomes the
// descriptor's.
int sdaObjectFailure(DB_SDA_DEF* sda) {
    // Conversion failures are recorded on the connection, not on the statement. The record is
    // copied first, and passing kOciThrew then stops sdaStatus from replacing it with the
    // statement's unrelated error.
    if (sda->errhp && sda->conn && sda->conn->oci.errhp)
        *sda->errhp = *sda->conn->oci.errhp;
    return sdaStatus(sda, kOciThrew);
}

void releaseObjectRows(DB_OCI_OBJECT_ROWS& r) {
    // Frees only the two arrays built for the driver. The instances and indicators belong to the
    // caller that bound or defined them, and the assignment just forgets them.
    std::free(r.driver);
    std::free(r.driver_inds);
    r = DB_OCI_OBJECT_ROWS();
}

// The bind handle at index emptied for a new bind (its dynamic state and
// object rows released), bound by name when one is given.
DB_OCI_BIND& sdaFreshBind(DB_SDA_DEF* sda, int32_t index, const char* name) {
    DB_OCI_BIND& b = sda->bindhp[index];
    // The handle owns its callback record and its driver rows, so both must go before the
    // assignment clears the pointers. The returned reference is valid only until the bind array
    // grows again.
    delete b.dynamic;
    releaseObjectRows(b.rows);
    b = DB_OCI_BIND();
    b.by_name = name != nullptr;
    if (name) {
        std::strncpy(b.name, name, sizeof b.name - 1);
        b.name[sizeof b.name - 1] = '\0';
    }
    return b;
}

// The define handle of a position (there is room for it) emptied for a
// new define.
DB_OCI_DEFINE& sdaFreshDefine(DB_SDA_DEF* sda, int position) {
    // Positions count from 1 and the array from 0. The caller must have called sdaEnsureDefines
    // for this position, since no bounds are checked here.
    DB_OCI_DEFINE& d = sda->dfnhp[position - 1];
    releaseObjectRows(d.rows);
    d = DB_OCI_DEFINE();
    d.position = uint32_t(position);
    return d;
}

// Room for n driver forms of the rows: false when out of memory.
bool growObjectRows(DB_OCI_OBJECT_ROWS& r, uint32_t n) {
    if (n <= r.capacity)
        return true;
    // realloc's result is stored only when it succeeds, so a failure leaves the old array owned
    // and freeable. capacity changes last: if the indicator array cannot grow, the recorded
    // capacity still holds for both arrays.
    void** d = static_cast<void**>(std::realloc(r.driver, n * sizeof(void*)));
    if (!d)
        return false;
    r.driver = d;
    int16_t* i = static_cast<int16_t*>(std::realloc(r.driver_inds, n * sizeof(int16_t)));
    if (!i)
        return false;
    r.driver_inds = i;
    r.capacity = n;
    return true;
}

// Before an execute: every object bind of the geometry family takes its
// first n rows in the driver's form. 0, or the failing call's code.
int sdaObjectsIn(DB_SDA_DEF* sda, uint32_t n) {
    for (int32_t k = 0; k < sda->nbnd_alloc; ++k) {
        DB_OCI_BIND& b = sda->bindhp[k];
        // Only kind 2, the objects converted row by row, is handled here. Kind 1, the number
        // tables, was passed to the driver once when it was bound.
        if (!b.bound || b.is_object != 2)
            continue;
        DB_OCI_OBJECT_ROWS& r = b.rows;
        // At least one slot is made even for n of 0, so realloc is never asked for zero bytes and
        // the driver gets real arrays.
        if (!growObjectRows(r, n ? n : 1))
            return DB_ERR_NO_MEMORY;
        for (uint32_t i = 0; i < n; ++i) {
            int status = 0;
            void* ind = r.indicators ? r.indicators[i] : nullptr;
            r.driver[i] = db_oci_object_to_driver(sda->conn, r.type, r.instances[i], ind, &status);
            if (status != 0)
                return sdaObjectFailure(sda);
            // A conversion that yields no driver object without reporting an error means a NULL
            // row: indicator -1, otherwise 0.
            r.driver_inds[i] = r.driver[i] ? 0 : -1;
        }
        const oradrv::OraObjectType* t = db_oci_driver_object_type(r.type);
        // The bind is issued again before each execute because the conversion above may have
        // produced new pointers and growth may have moved the arrays.
        int rc = ociStmtCall(
            sda, [&] { return sda->stmthp->bindObjects(b.name, t, r.driver, r.driver_inds, n); });
        if (rc != kSuccess)
            return sdaStatus(sda, rc);
    }
    return 0;
}

// Before a fetch of n rows: the object defines hand the driver the forms of
// their first n rows.
int sdaObjectsOut(DB_SDA_DEF* sda, uint32_t n) {
    for (int32_t k = 0; k < sda->ndfn_alloc; ++k) {
        DB_OCI_DEFINE& d = sda->dfnhp[k];
        if (!d.defined || d.is_object != 2)
            continue;
        DB_OCI_OBJECT_ROWS& r = d.rows;
        if (!growObjectRows(r, n ? n : 1))
            return DB_ERR_NO_MEMORY;
        for (uint32_t i = 0; i < n; ++i) {
            // For output, the driver is given each instance's own driver value to write into, and
            // the indicators start at 0. sdaObjectsFetched reads both back after the fetch.
            r.driver[i] = db_oci_object_driver_value(r.type, r.instances[i]);
            r.driver_inds[i] = 0;
        }
        const oradrv::OraObjectType* t = db_oci_driver_object_type(r.type);
        // Defined anew for each fetch, since the row count can change and a realloc may have moved
        // the arrays since the last one.
        int rc = ociStmtCall(sda, [&] {
            return sda->stmthp->defineObjects(d.position, t, r.driver, r.driver_inds, n);
        });
        if (rc != kSuccess)
            return sdaStatus(sda, rc);
    }
    return 0;
}

// After a fetch that delivered n rows: they go back into the instances.
int sdaObjectsFetched(DB_SDA_DEF* sda, uint32_t n) {
    for (int32_t k = 0; k < sda->ndfn_alloc; ++k) {
        DB_OCI_DEFINE& d = sda->dfnhp[k];
        if (!d.defined || d.is_object != 2)
            continue;
        DB_OCI_OBJECT_ROWS& r = d.rows;
        // n counts the rows delivered by this call only, and they start at slot 0. The capacity
        // test keeps the loop inside the arrays that sdaObjectsOut sized.
        for (uint32_t i = 0; i < n && i < r.capacity; ++i) {
            void* ind = r.indicators ? r.indicators[i] : nullptr;
            if (db_oci_object_from_driver(sda->conn, r.type, r.instances[i], ind,
                                          r.driver_inds[i]) != 0)
                return sdaObjectFailure(sda);
        }
    }
    return 0;
}

int sdaBindSpec(DB_SDA_DEF* sda, int32_t index, const char* name, uint32_t position,
                const BindSpec& given) {
    BindSpec spec = given;
    // Locator mode is forced on for CLOB and BLOB, so the callers that build a BindSpec need not
    // set it.
    spec.locator = spec.locator || isLobLocatorType(spec.type);
    // The handle is filled before the driver is called, but `bound` is set only after success. A
    // refused bind thus leaves a handle that db_sda_set_bind_unicode_attrs will reject. Binds by
    // name pass position 0, and binds by position pass a null name.
    DB_OCI_BIND& b = sdaFreshBind(sda, index, name);
    b.spec = spec;
    b.position = position;
    int rc = ociStmtCall(sda, [&] {
        return name ? sda->stmthp->bindByName(name, spec) : sda->stmthp->bindByPos(position, spec);
    });
    if (rc != kSuccess)
        return sdaStatus(sda, rc);
    b.bound = 1;
    return 0;
}

// Re-issues a bind handle's bind with its (changed) value description.
int sdaRebind(DB_SDA_DEF* sda, DB_OCI_BIND& b) {
    // Uses the handle's own copy of the name. sdaFreshBind cut it to the size of that field, so
    // the caller's string need not still exist.
    int rc = ociStmtCall(sda, [&] {
        return b.by_name ? sda->stmthp->bindByName(b.name, b.spec)
                         : sda->stmthp->bindByPos(b.position, b.spec);
    });
    return rc == kSuccess ? 0 : sdaStatus(sda, rc);
}

bool isCharType(uint16_t type) {
    return type == ext::STR || type == ext::VCS || type == ext::AFC;
}

BindSpec plainBind(void* value, int32_t size, uint16_t type, int16_t* ind, uint16_t* len) {
    BindSpec s;
    s.value = value;
    // Character binds are capped at 4000 bytes.
    s.size = isCharType(type) && size > 4000 ? 4000 : size;
    s.type = type;
    s.ind = ind;
    s.alen = len;
    return s;
}

int sdaDefine(DB_SDA_DEF* sda, int position, const DefineSpec& given) {
    DefineSpec spec = given;
    spec.locator = spec.locator || isLobLocatorType(spec.type);
    // Grows the handle array on demand, so positions past ndfn_cols are accepted here. Callers
    // that want the select-list limit have to check it first, as db_sda_define_by_pos does.
    if (!sdaEnsureDefines(sda, position))
        return DB_ERR_NO_MEMORY;
    DB_OCI_DEFINE& d = sdaFreshDefine(sda, position);
    d.spec = spec;
    int rc = ociStmtCall(sda, [&] { return sda->stmthp->define(uint32_t(position), spec); });
    if (rc != kSuccess)
        return sdaStatus(sda, rc);
    d.defined = 1;
    return 0;
}

// Common exit for calls on a descriptor that cannot take them. It accepts null, and on a real
// descriptor it leaves status -2 without touching the error record.
int sdaNoStatement(DB_SDA_DEF* sda) {
    if (sda)
        sda->status = -2;
    return kInvalidHandle;
}

void fillColumn(DB_COLUMN_PARAMS* c, const ColumnDesc& d) {
    c->size = d.size;
    c->type = d.type;
    std::u16string name = toUtf16(d.name);
    ociCopyW(c->name, DB_COLUMN_NAME_UNITS, name);
    // The length is in bytes and without the terminator: EMP gives 6. It is taken from the
    // converted name, not from the copy in the fixed-size field.
    c->name_length = uint32_t(name.size() * sizeof(WCHAR));
    c->nullable = d.nullable;
    c->precision = d.precision;
    c->scale = d.scale;
    ociCopyW(c->type_name, DB_COLUMN_NAME_UNITS, toUtf16(d.typeName));
    ociCopyW(c->schema_name, DB_COLUMN_NAME_UNITS, toUtf16(d.typeSchema));
    // Character-set values are written only when the driver supplies them. Both callers pass
    // zeroed records, so 0 means not reported.
    if (d.csid)
        c->charset_id = d.csid;
    if (d.csform)
        c->charset_form = d.csform;
}

int sdaPiece(DB_SDA_DEF* sda, void* buffer, uint32_t size, int16_t* indicator, uint32_t* length,
             uint16_t* rcode, bool last) {
    // Answers the driver's request for a piece after an execute or fetch returned 99. It asks
    // which bind or define is waiting, notes that in the descriptor, then hands over the caller's
    // buffer for it.
    if (!sda || !sda->stmthp)
        return sdaNoStatement(sda);
    PieceTarget t;
    int rc = ociStmtCall(sda, [&] { return sda->stmthp->pieceInfo(t); });
    if (rc != kSuccess)
        return sdaStatus(sda, rc);
    sda->piece_is_bind = t.isBind;
    sda->piece_index = t.index;
    // Recorded before `last` may change the piece, so piece_code keeps what the driver asked for,
    // not what was sent back.
    sda->piece_code = int32_t(t.piece);
    if (last)
        t.piece = Piece::Last;
    // The length variable works both ways: it carries the buffer size into the driver call, and
    // the caller's pointer is handed on with it, so it must stay valid for as long as the driver
    // may write to it.
    if (length)
        *length = size;
    rc = ociStmtCall(sda,
                     [&] { return sda->stmthp->setPiece(t, buffer, length, indicator, rcode); });
    return rc == kSuccess ? 0 : sdaStatus(sda, rc);
}

// The context a dynamic bind's callbacks get: the caller's, or the
// descriptor's returning-value area.
void* ociDynUserCtx(DB_SDA_DEF* sda) {
    // Only the value 1 selects the caller's context, so a freshly initialised descriptor, where
    // the field is 0, uses its returning area.
    return sda->dyn_ctx_set == 1 ? sda->dyn_ctx : static_cast<void*>(&sda->returning);
}

int ociDynIn(void* ctx, uint32_t iter, uint32_t index, const void** buf, uint32_t* alen,
             uint8_t* piece, const int16_t** ind) {
    // Static because the driver receives its address through *ind and reads it after this function
    // has returned.
    static const int16_t kNull = -1;
    auto* d = static_cast<DB_OCI_DYNBIND*>(ctx);
    if (!d->in) {
        // No in callback: the value is NULL (a RETURNING target).
        *buf = nullptr;
        *alen = 0;
        *piece = DB_ONE_PIECE;
        *ind = &kNull;
        return 0;
    }
    void* b = nullptr;
    void* i = nullptr;
    // The bind handle is found by index at each call and not kept as a pointer, because the bind
    // array may have moved since the bind was made. The local void pointers bridge the user
    // callback's untyped arguments and the driver's typed ones.
    int rc =
        d->in(ociDynUserCtx(d->sda), &d->sda->bindhp[d->index], iter, index, &b, alen, piece, &i);
    *buf = b;
    *ind = static_cast<const int16_t*>(i);
    return rc;
}

int ociDynOut(void* ctx, uint32_t iter, uint32_t index, uint32_t rows, void** buf, uint32_t** alen,
              uint8_t* piece, int16_t** ind, uint16_t** rcode) {
    auto* d = static_cast<DB_OCI_DYNBIND*>(ctx);
    DB_OCI_BIND* bind = &d->sda->bindhp[d->index];
    // Stored before the callback is looked at, so the row count is available to the callback
    // through its bind handle and is kept even when there is no callback.
    bind->rows_returned = rows;
    if (!d->out)
        return 1;
    void* i = nullptr;
    int rc = d->out(ociDynUserCtx(d->sda), bind, iter, index, buf, alen, piece, &i, rcode);
    *ind = static_cast<int16_t*>(i);
    return rc;
}

} // namespace

void db_oci_set_session_factory(DB_OCI_SESSION_FACTORY factory) {
    ociFactory() = std::move(factory);
}

// ---- Sessions -------------------------------------------------------------------------

static DB_OCI_ERROR ociConnect(_DB_ConnectionRecord* conn, const WCHAR* user,
                               const WCHAR* password) {
    // A record with code 0, returned at the end as the success value.
    DB_OCI_ERROR e = ociErrorOf(0, "");
    if (!conn)
        return ociErrorOf(kInvalidHandle, "");
    // The environment's switches count from each connect.
    db_env_flags_reread();
    // The pools start empty (whatever an earlier session left is not ours).
    std::memset(&conn->wstr_pool, 0, sizeof conn->wstr_pool);
    std::memset(&conn->astr_pool, 0, sizeof conn->astr_pool);
    DB_OCI_SESSION& oci = conn->oci;
    oci.env_mode = DB_OCI_ENV_MODE;

    // The environment, under the process's environment mutex. The mutex is
    // read once: one made meanwhile by another thread was not locked here.
    std::unique_ptr<OraSession> session;
    ZesMutexRecord* env_mutex = db_oci_env_mutex;
    if (env_mutex) {
        // Either mutex failure ends the connect with the mutex code as the error.
        // db_oci_session_block_new is more lenient and carries on without the lock.
        int rc = ZES_Mutex_Lock(env_mutex);
        if (rc != 0)
            return ociErrorOf(rc, "");
    }
    try {
        session = ociNewSession();
    } catch (...) {
        session.reset();
    }
    if (env_mutex) {
        int rc = ZES_Mutex_UnLock(env_mutex);
        if (rc != 0)
            return ociErrorOf(rc, "");
    }
    OraError* errhp = new (std::nothrow) OraError;
    if (!session || !errhp) {
        delete errhp;
        return ociErrorOf(kError, "");
    }

    // The password may carry the connect alias after an at-sign.
    std::u16string pw(ociView(password));
    std::u16string alias;
    // Split at the first at-sign: pw@db1 gives password pw and alias db1. TWO_TASK is consulted
    // only when there is no at-sign, so an explicit alias wins even if it is empty.
    size_t at = pw.find(u'@');
    if (at != std::u16string::npos) {
        alias = pw.substr(at + 1);
        pw.resize(at);
    } else if (const char* tt = std::getenv("TWO_TASK")) {
        alias = toUtf16(tt);
    }

    std::u16string u(ociView(user));
    // An empty user or a lone slash means external credentials, in which case no user or password
    // is passed to the driver. A connection with own_process set uses database credentials
    // whatever the user text is.
    int32_t kind =
        (conn->own_process || (!u.empty() && u != u"/")) ? DB_OCI_CRED_RDBMS : DB_OCI_CRED_EXT;
    ConnectInfo info;
    if (kind == DB_OCI_CRED_RDBMS) {
        info.user = toUtf8(u);
        info.password = toUtf8(pw);
    }
    info.alias = toUtf8(alias);
    int rc = session->open(info);
    // The password is not kept beyond the session block.
    std::fill(info.password.begin(), info.password.end(), '\0');
    if (rc != kSuccess) {
        std::fill(pw.begin(), pw.end(), u'\0');
        // A program's standard output is its own: the failure goes to the
        // verbose error log (the caller reports the code).
        ZES_print_zelerr(nullptr, 1, "\tOCISessionBegin Error (%d)\n",
                         static_cast<int>(session->error().code));
        // The error must be read before the return, because the session is destroyed as the
        // function leaves. The connection's svchp and errhp have not been assigned yet at this
        // point.
        e = ociErrorOf(session->error());
        delete errhp;
        return e;
    }
    // Ownership passes to the connection's block only now, after a successful open. closeBlock
    // later closes and deletes the session and deletes the error record.
    oci.svchp = session.release();
    oci.errhp = errhp;
    oci.cred_kind = kind;
    ociCopyW(oci.connect_string, DB_OCI_CONNECT_UNITS, alias);
    if (kind == DB_OCI_CRED_RDBMS) {
        ociCopyW(oci.user, DB_OCI_NAME_UNITS, u);
        ociCopyW(oci.password, DB_OCI_NAME_UNITS, pw);
    } else {
        // With external credentials both fields are emptied, so text from an earlier login on the
        // same record cannot remain.
        oci.user[0] = 0;
        oci.password[0] = 0;
    }
    std::fill(pw.begin(), pw.end(), u'\0');
    return e;
}

DB_OCI_ERROR db_connect(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* password) {
    try {
        // The conversions and string copies inside can throw; this wrapper turns that into
        // ORA-04030 for callers that expect an error record.
        return ociConnect(conn, user, password);
    } catch (...) {
        return ociErrorOf(kOciNoMemory.code, kOciNoMemory.text);
    }
}

namespace {

// Closes and deletes what a block owns, but not the block itself, because the first one is
// embedded in the connection. The pointers are nulled, so a second call does nothing more than
// wipe the password again.
void closeBlock(DB_OCI_SESSION* b) {
    if (b->svchp) {
        b->svchp->close();
        delete b->svchp;
        b->svchp = nullptr;
    }
    delete b->errhp;
    b->errhp = nullptr;
    std::memset(b->password, 0, sizeof b->password);
}

} // namespace

void db_disconnect(_DB_ConnectionRecord* conn) {
    if (!conn)
        return;
    // The pools are released before the session goes.
    S_free_wstr_pool(conn);
    S_free_astr_pool(conn);
    // The blocks chained behind the connection's own (its second session)
    // are made by db_oci_session_block_new.
    DB_OCI_SESSION* chained = conn->oci.next;
    // The chain is detached first, so the connection's own block no longer points at blocks that
    // are about to be deleted. In the loop, `next` is read before the free for the same reason.
    conn->oci.next = nullptr;
    closeBlock(&conn->oci);
    while (chained) {
        DB_OCI_SESSION* next = chained->next;
        chained->next = nullptr;
        db_oci_session_block_free(chained);
        chained = next;
    }
}

DB_OCI_SESSION* db_oci_session_block_new(int32_t env_mode) {
    // Creates the session object but does not log in; db_oci_session_block_open does that. The
    // caller owns the block and releases it with db_oci_session_block_free, or chains it behind a
    // connection for db_disconnect to free.
    auto* block = new (std::nothrow) DB_OCI_SESSION();
    if (!block)
        return nullptr;
    block->env_mode = env_mode;
    block->errhp = new (std::nothrow) OraError;
    std::unique_ptr<OraSession> session;
    ZesMutexRecord* env_mutex = db_oci_env_mutex;
    if (env_mutex && ZES_Mutex_Lock(env_mutex) != 0)
        env_mutex = nullptr;
    try {
        session = ociNewSession();
    } catch (...) {
        session.reset();
    }
    if (env_mutex)
        ZES_Mutex_UnLock(env_mutex);
    if (!session || !block->errhp) {
        // One test covers a missing session and a missing error record. svchp has not been set
        // yet, so only errhp and the block need deleting; the session frees itself.
        delete block->errhp;
        delete block;
        return nullptr;
    }
    block->svchp = session.release();
    return block;
}

DB_OCI_ERROR db_oci_session_block_open(DB_OCI_SESSION* block, const WCHAR* user,
                                       const WCHAR* password, const WCHAR* alias,
                                       int32_t cred_kind) {
    if (!block || !block->svchp)
        return ociErrorOf(kInvalidHandle, "");
    ConnectInfo info;
    if (cred_kind == DB_OCI_CRED_RDBMS) {
        info.user = toUtf8(ociView(user));
        info.password = toUtf8(ociView(password));
    }
    info.alias = toUtf8(ociView(alias));
    const int rc = block->svchp->open(info);
    std::fill(info.password.begin(), info.password.end(), '\0');
    if (rc != kSuccess) {
        // The error goes both into the block's record and to the caller. The block stays allocated
        // after a failed open and must still be freed by its owner.
        if (block->errhp)
            *block->errhp = block->svchp->error();
        return ociErrorOf(block->svchp->error());
    }
    block->cred_kind = cred_kind;
    ociCopyW(block->connect_string, DB_OCI_CONNECT_UNITS, ociView(alias));
    // The user name is remembered for database credentials. The password is not copied into the
    // block here.
    if (cred_kind == DB_OCI_CRED_RDBMS)
        ociCopyW(block->user, DB_OCI_NAME_UNITS, ociView(user));
    return DB_OCI_ERROR{};
}

void db_oci_session_block_free(DB_OCI_SESSION* block) {
    if (!block)
        return;
    closeBlock(block);
    delete block;
}

int db_get_unicode_env(_DB_ConnectionRecord* conn) {
    // The id stored here is read by the two set_..._unicode_attrs functions, where ociCharset
    // turns it into UTF-16.
    if (conn)
        conn->unicode_charset_id = DB_OCI_UTF16ID;
    return 0;
}

int db_oci_global_set_attr(_DB_ConnectionRecord* conn, int handle_kind, void* value, uint32_t size,
                           uint32_t attribute) {
    // The driver's handles take no attributes: a known kind succeeds and
    // sets nothing, as any other kind does.
    switch (handle_kind) {
    case DB_HTYPE_ENV:
    case DB_HTYPE_SVCCTX:
    case DB_HTYPE_SERVER:
    case DB_HTYPE_SESSION:
        return conn && conn->oci.svchp ? kSuccess : kInvalidHandle;
    default:
        return 0;
    }
}

DB_OCI_ERROR db_oci_get_trans_error(_DB_ConnectionRecord* conn) {
    if (!conn)
        return ociErrorOf(DB_ERR_DBMS, "");
    // The error handle comes first because ociSessionStatus copies session failures into it, so it
    // holds the most recent one. The session's own error is used only when there is no handle.
    if (conn->oci.errhp)
        return ociErrorOf(*conn->oci.errhp);
    if (conn->oci.svchp)
        return ociErrorOf(conn->oci.svchp->error());
    return ociErrorOf(DB_ERR_DBMS, "");
}

// A failed call on the session leaves its error on the connection's error
// handle, where object, collection and LOB failures are kept too, so that the
// connection's error is always the last one.
static int ociSessionStatus(_DB_ConnectionRecord* conn, int rc) {
    // Success with information is left out, so a mere notice does not overwrite the last real
    // error.
    if (rc != kSuccess && rc != kSuccessWithInfo && conn->oci.errhp && conn->oci.svchp)
        *conn->oci.errhp = conn->oci.svchp->error();
    return rc;
}

// ---- Descriptors -----------------------------------------------------------------------

void db_sda_init(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda) {
    if (!sda)
        return;
    // Clearing the whole record drops its pointers without freeing anything. A descriptor that has
    // been used must go through db_sda_free before it is initialised again.
    std::memset(static_cast<void*>(sda), 0, sizeof *sda);
    std::memcpy(sda->tag, kSdaTag, sizeof kSdaTag);
    sda->conn = conn;
    if (conn) {
        sda->envhp = &conn->oci;
        // The session pointer is copied at this moment. A descriptor set up before the connection
        // has a session keeps a null pointer, and db_stmt_allocate then returns kInvalidHandle.
        sda->svchp = conn->oci.svchp;
    }
}

int db_sda_alloc_bind_handles(DB_SDA_DEF* sda) {
    if (!sda)
        return kInvalidHandle;
    // The caller states how many binds it expects in nbnd_cols; handles are only ever added here,
    // never removed.
    if (sda->nbnd_cols > sda->nbnd_alloc) {
        int32_t want = sda->nbnd_cols;
        if (!sdaEnsureBinds(sda, want))
            return DB_ERR_NO_MEMORY;
    }
    // The next bind by name starts filling the table from index 0 again, unless names_fixed makes
    // sdaBindIndex search the full table.
    sda->nbnd_names = 0;
    return 0;
}

int db_sda_alloc_define_handles(DB_SDA_DEF* sda) {
    if (!sda)
        return kInvalidHandle;
    if (sda->ndfn_cols > sda->ndfn_alloc && !sdaEnsureDefines(sda, sda->ndfn_cols))
        return DB_ERR_NO_MEMORY;
    return 0;
}

int db_stmt_allocate(DB_SDA_DEF* sda) {
    if (!sda || !sda->svchp)
        return sdaNoStatement(sda);
    // An existing statement is kept, so calling this again is harmless and the trace counts the
    // cursor once.
    if (sda->stmthp)
        return 0;
    try {
        sda->stmthp = sda->svchp->newStatement().release();
    } catch (...) {
        sda->stmthp = nullptr;
    }
    sda->errhp = new (std::nothrow) OraError;
    if (!sda->stmthp || !sda->errhp) {
        // Statement and error record exist together or not at all. db_stmt_free accepts either of
        // them missing and clears both pointers.
        db_stmt_free(sda);
        return DB_ERR_NO_MEMORY;
    }
    if (DB_SessionTrace* t = ociTrace(sda->conn))
        ++t->cursors_allocated;
    return 0;
}

int db_sda_allocate(DB_SDA_DEF* sda) {
    if (!sda)
        return kInvalidHandle;
    int rc = 0;
    // Handles are made only for counts the caller has already set. A descriptor with zero counts
    // gets just its statement here, and its arrays grow at the first bind or define.
    if (sda->nbnd_cols > 0 && (rc = db_sda_alloc_bind_handles(sda)) != 0)
        return rc;
    if (sda->ndfn_cols > 0 && (rc = db_sda_alloc_define_handles(sda)) != 0)
        return rc;
    if (!sda->stmthp)
        rc = db_stmt_allocate(sda);
    return rc;
}

int db_stmt_free(DB_SDA_DEF* sda) {
    if (!sda)
        return kInvalidHandle;
    // Frees the statement and the error record but keeps the handle arrays and the names, so the
    // descriptor can be given a new statement.
    if (sda->stmthp) {
        delete sda->stmthp;
        sda->stmthp = nullptr;
        if (DB_SessionTrace* t = ociTrace(sda->conn))
            ++t->cursors_free;
    }
    delete sda->errhp;
    sda->errhp = nullptr;
    return 0;
}

int db_sda_free_stmt(DB_SDA_DEF* sda) {
    if (!sda)
        return kInvalidHandle;
    // Status and row count are reset so that the next user of the descriptor does not read the
    // results of the old statement.
    db_stmt_free(sda);
    sda->status = 0;
    sda->rpc = 0;
    return 0;
}

int db_sda_free(DB_SDA_DEF* sda) {
    if (!sdaTagged(sda))
        return 1;
    // Most of a stream's descriptors hold nothing at its close: only their
    // counts are cleared (the same record the full road leaves).
    const DB_SDA_RETURNING& held = sda->returning;
    // Each pointer the full path would release must appear in this test. If the descriptor gains
    // another owned pointer, add it here as well, or it will leak on the short path.
    if (!sda->bindhp && !sda->bind_names && !sda->dfnhp && !sda->stmthp && !sda->errhp &&
        !sda->sql_text && !held.values && !held.indicators && !held.lengths && !held.rcodes) {
        sda->returning = DB_SDA_RETURNING();
        sdaClearCounts(sda);
        return 0;
    }
    // What the entries own is released first, because the arrays are then kept for another
    // descriptor and take() overwrites the entries without freeing anything.
    for (int32_t i = 0; i < sda->nbnd_alloc; ++i) {
        delete sda->bindhp[i].dynamic;
        releaseObjectRows(sda->bindhp[i].rows);
    }
    for (int32_t i = 0; i < sda->ndfn_alloc; ++i)
        releaseObjectRows(sda->dfnhp[i].rows);
    // The arrays go to the thread's next descriptor.
    KeptSdaArrays& kept = keptSdaArrays;
    kept.binds.give(sda->bindhp, sda->nbnd_alloc);
    sda->bindhp = nullptr;
    kept.names.give(reinterpret_cast<BindName*>(sda->bind_names), sda->nbnd_alloc);
    sda->bind_names = nullptr;
    kept.defines.give(sda->dfnhp, sda->ndfn_alloc);
    sda->dfnhp = nullptr;
    db_stmt_free(sda);
    DB_SDA_RETURNING& r = sda->returning;
    // The four arrays have the same layout: `count` separately allocated buffers and the pointer
    // array that holds them. Free the buffers first, as the array is needed to find them.
    void** arrays[] = {r.values, r.indicators, r.lengths, r.rcodes};
    for (void** a : arrays) {
        if (!a)
            continue;
        for (int32_t i = 0; i < r.count; ++i)
            std::free(a[i]);
        std::free(a);
    }
    r = DB_SDA_RETURNING();
    // The saved text goes whether or not tracing is still on.
    std::free(sda->sql_text);
    sda->sql_text = nullptr;
    // Last, because the loops and the give calls above needed the old counts. The tag remains, so
    // a second free takes the short path and returns 0.
    sdaClearCounts(sda);
    return 0;
}

void db_sda_reset_bind_by_name_index(DB_SDA_DEF* sda) {
    if (!sda)
        return;
    // 32 is the size of one name row. The bind handles themselves are untouched; only the link
    // from name to index is forgotten, so the next names are numbered from 0.
    if (sda->bind_names)
        std::memset(sda->bind_names, 0, size_t(sda->nbnd_alloc) * 32);
    sda->nbnd_names = 0;
    sda->names_fixed = 0;
}

// ---- Prepare ----------------------------------------------------------------------------

static int sdaPrepare(DB_SDA_DEF* sda, const WCHAR* sql) {
    if (!sda)
        return kInvalidHandle;
    sda->status = 0;
    sda->rpc = 0;
    // Makes the statement and the handle arrays if they are missing. A descriptor that is already
    // complete passes straight through, which lets one descriptor be prepared repeatedly.
    int rc = db_sda_allocate(sda);
    if (rc != 0)
        return rc;
    std::u16string_view text = ociView(sql);
    rc = ociStmtCall(sda, [&] { return sda->stmthp->prepare(text); });
    _DB_ConnectionRecord* conn = sda->conn;
    if (rc != kSuccess) {
        std::u16string t(text);
        ZES_print_zelerr(ociLog(conn), 0, "db_sda_prepare_stmt: Error parsing SQL statement: %U.\n",
                         t.c_str());
        // Must come before db_sda_oci_error: it moves the statement's error into the descriptor
        // and sets a non-zero status, without which code 0 would be logged and passed to dberr.
        sdaStatus(sda, rc);
        DB_OCI_ERROR e = db_sda_oci_error(sda);
        ZES_print_zelerr(
            ociLog(conn), 0,
            "db_stream_prepare_stmt::db_sda_prepare_stmt: OCIStmtPrepare Error (%d).\n",
            static_cast<int>(e.code));
        dberr(conn, e);
        return DB_ERR_DBMS;
    }
    // The statement's earlier binds and defines are gone with its old text.
    for (int32_t i = 0; i < sda->nbnd_alloc; ++i) {
        delete sda->bindhp[i].dynamic;
        sda->bindhp[i] = DB_OCI_BIND();
    }
    // The define array and its size are kept; only the entries are emptied, so columns have to be
    // defined again after each prepare.
    for (int32_t i = 0; i < sda->ndfn_alloc; ++i)
        sda->dfnhp[i] = DB_OCI_DEFINE();
    if (DB_SessionTrace* t = ociTrace(conn)) {
        if (t->mode != 0)
            ++t->parse;
        // Mode 2 keeps the statement's text as well as the counts. It is cut at DB_TRACE_SQL_BYTES
        // bytes of UTF-8 and terminated just after that, so sql_text has to be one byte larger
        // than the constant.
        if (t->mode == 2) {
            std::string narrow = toUtf8(text);
            size_t n = std::min(narrow.size(), size_t(DB_TRACE_SQL_BYTES));
            std::memcpy(t->sql_text, narrow.data(), n);
            t->sql_text[n] = '\0';
        }
    }
    return 0;
}

int db_sda_prepare_stmt(DB_SDA_DEF* sda, const WCHAR* sql) {
    try {
        return sdaPrepare(sda, sql);
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

static int sdaStreamPrepare(_DB_StreamRecord* stream, DB_SDA_DEF* sda, const WCHAR* sql) {
    int rc = db_sda_prepare_stmt(sda, sql);
    // An invalid handle returns at once. Past this point the descriptor is known to be non-null,
    // which the use of sda->conn further down relies on.
    if (rc == 0 || rc == kInvalidHandle)
        return rc;
    std::u16string t(ociView(sql));
    if (stream)
        ZES_print_zelerr(
            ociLog(stream->conn), 0,
            "db_stream_prepare_stmt::db_sda_prepare_stmt: Error parsing SQL statement: "
            "%U.\n",
            t.c_str());
    else
        ZES_print_zelerr(nullptr, 0,
                         "db_stream_prepare_stmt:: db_sda_prepare_stmt: Error parsing SQL "
                         "statement: %U.\n",
                         t.c_str());
    DB_OCI_ERROR e = db_sda_oci_error(sda);
    if (stream)
        db_stream_err(stream, e);
    // These codes come back without the extra log line below. They are ordinary statement errors
    // such as an unknown column (904) or an unknown table (942), and the stream has already been
    // given the error above.
    switch (e.code) {
    case 904:
    case 920:
    case 942:
    case 955:
    case 1031:
    case 1453:
        return rc;
    default:
        ZES_print_zelerr(
            ociLog(stream ? stream->conn : sda->conn), 0,
            "db_stream_prepare_stmt::db_sda_prepare_stmt: OCIStmtPrepare Error (%d).\n",
            static_cast<int>(e.code));
        return DB_ERR_DBMS;
    }
}

int db_stream_prepare_stmt(_DB_StreamRecord* stream, DB_SDA_DEF* sda, const WCHAR* sql) {
    if (stream && sda == &stream->sda) {
        // The main statement prepared again: a cached description taken for
        // its last text no longer describes it.
        stream->describe_list = nullptr;
        stream->describe_list_stmt = nullptr;
    }
    try {
        return sdaStreamPrepare(stream, sda, sql);
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

// ---- Binds ---------------------------------------------------------------------------------

int db_sda_bind_by_pos(DB_SDA_DEF* sda, int position, void* value, int32_t size, uint16_t type,
                       int16_t* indicator, uint16_t* length) {
    if (!sda || !sda->stmthp || position < 1)
        return sdaNoStatement(sda);
    // A bind by position uses handle position - 1 and enters no name. Position 3 on an empty
    // descriptor makes three handles and uses index 2.
    if (!sdaEnsureBinds(sda, position))
        return DB_ERR_NO_MEMORY;
    return sdaBindSpec(sda, position - 1, nullptr, uint32_t(position),
                       plainBind(value, size, type, indicator, length));
}

int db_sda_bind_by_name(DB_SDA_DEF* sda, const char* name, void* value, int32_t size, uint16_t type,
                        int16_t* indicator, uint16_t* length) {
    if (!sda || !sda->stmthp || !name)
        return sdaNoStatement(sda);
    // The index is zero or greater on success and negative when memory ran out. Look it up before
    // taking a reference to a handle, since the lookup may move the array.
    int idx = sdaBindIndex(sda, name);
    if (idx < 0)
        return idx;
    return sdaBindSpec(sda, idx, name, 0, plainBind(value, size, type, indicator, length));
}

int db_sda_bind_by_name_with_charset(DB_SDA_DEF* sda, const char* name, void* value, int32_t size,
                                     uint16_t type, int16_t* indicator, uint16_t* length,
                                     uint8_t charset_form, uint16_t charset_id) {
    if (!sda || !sda->stmthp || !name)
        return sdaNoStatement(sda);
    int idx = sdaBindIndex(sda, name);
    if (idx < 0)
        return idx;
    BindSpec spec = plainBind(value, size, type, indicator, length);
    // Bound first with the default character set, then issued again with the requested one. If the
    // second call is refused, its status is returned and the handle keeps the new character set.
    int rc = sdaBindSpec(sda, idx, name, 0, spec);
    if (rc != 0)
        return rc;
    // Character-set form and id, then the maximum size (the bind's size).
    // The maximum size is the server's; the value's own size stays as bound.
    DB_OCI_BIND& b = sda->bindhp[idx];
    b.spec.charset = ociCharset(charset_id);
    return sdaRebind(sda, b);
}

int db_sda_bind_array_by_name(DB_SDA_DEF* sda, const char* name, void* value, int32_t element_size,
                              uint16_t type, int16_t* indicators, uint16_t* lengths,
                              uint32_t max_elements, uint32_t* cur_elements, int32_t value_skip,
                              uint16_t* rcodes) {
    if (!sda || !sda->stmthp || !name)
        return sdaNoStatement(sda);
    int idx = sdaBindIndex(sda, name);
    if (idx < 0)
        return idx;
    BindSpec s;
    s.value = value;
    s.size = element_size;
    s.type = type;
    s.ind = indicators;
    s.alen = lengths;
    s.rcode = rcodes;
    // For table binds the capacity goes in by value, while the current count is a pointer that the
    // caller keeps alive up to and after the execute.
    s.maxElems = max_elements;
    s.curElems = cur_elements;
    if (value_skip && max_elements && cur_elements) {
        s.valueSkip = value_skip;
        // 2 is the size in bytes of one int16_t indicator and of one uint16_t length, so the
        // driver steps through densely packed arrays. A missing array gets step 0.
        s.indSkip = indicators ? 2 : 0;
        s.alenSkip = lengths ? 2 : 0;
    }
    return sdaBindSpec(sda, idx, name, 0, s);
}

int db_sda_bind_array_of_struct(DB_SDA_DEF* sda, const char* name, void* value, int32_t size,
                                uint16_t type, int16_t* indicators, uint16_t* lengths,
                                int32_t value_skip, int32_t indicator_skip, int32_t length_skip) {
    if (!sda || !sda->stmthp || !name)
        return sdaNoStatement(sda);
    int idx = sdaBindIndex(sda, name);
    if (idx < 0)
        return idx;
    BindSpec s = plainBind(value, size, type, indicators, lengths);
    // Here the caller gives the strides, normally the size of its structure, so that value,
    // indicator and length can be members of the same record. A stride without its array is
    // dropped to 0.
    s.valueSkip = value_skip;
    s.indSkip = indicators ? indicator_skip : 0;
    s.alenSkip = lengths ? length_skip : 0;
    return sdaBindSpec(sda, idx, name, 0, s);
}

int db_sda_bind_at_execute(DB_SDA_DEF* sda, const char* name, void* value, int32_t size,
                           uint16_t type, int dynamic, DB_OCI_CALLBACK_IN in_callback,
                           DB_OCI_CALLBACK_OUT out_callback) {
    if (!sda || !sda->stmthp || !name)
        return sdaNoStatement(sda);
    int idx = sdaBindIndex(sda, name);
    if (idx < 0)
        return idx;
    if (dynamic) {
        // The record stores the descriptor and the index instead of a handle pointer, so later
        // growth of the bind array does not invalidate it. The handle owns it from b.dynamic on,
        // and sdaFreshBind, prepare or db_sda_free deletes it.
        auto* d = new (std::nothrow) DB_OCI_DYNBIND{sda, idx, in_callback, out_callback};
        if (!d)
            return DB_ERR_NO_MEMORY;
        DB_OCI_BIND& b = sdaFreshBind(sda, idx, name);
        b.spec.value = value;
        b.spec.size = size;
        b.spec.type = type;
        b.dynamic = d;
        // The driver is given this file's adapters and the record as context; they in turn call
        // the user's callbacks with the bind handle and the context chosen by ociDynUserCtx.
        DynamicBind spec;
        spec.type = type;
        spec.size = size;
        spec.in = &ociDynIn;
        spec.out = &ociDynOut;
        spec.ctx = d;
        int rc = ociStmtCall(sda, [&] { return sda->stmthp->bindDynamic(name, spec); });
        if (rc != kSuccess)
            return sdaStatus(sda, rc);
        b.bound = 1;
        return 0;
    }
    BindSpec s;
    s.value = value;
    s.size = size;
    s.type = type;
    s.atExecute = true;
    return sdaBindSpec(sda, idx, name, 0, s);
}

int db_sda_bind_object_by_name(DB_SDA_DEF* sda, const char* name, OCIType* tdo, void** object,
                               uint16_t type, void** null_indicator, int) {
    if (!sda || !sda->stmthp || !name)
        return sdaNoStatement(sda);
    int idx = sdaBindIndex(sda, name);
    if (idx < 0)
        return idx;
    if (db_oci_driver_object_type(tdo)) {
        // The family's objects: handed on at each execute (sdaObjectsIn).
        if (!object)
            return sdaNoStatement(sda);
        DB_OCI_BIND& b = sdaFreshBind(sda, idx, name);
        b.is_object = 2;
        b.rows.type = tdo;
        b.rows.instances = object;
        b.rows.indicators = null_indicator;
        int rc = sdaObjectsIn(sda, 1);
        if (rc != 0) {
            releaseObjectRows(b.rows);
            b = DB_OCI_BIND();
            return rc;
        }
        b.bound = 1;
        return 0;
    }
    // Other types are accepted only if the instance carries a number table. That table is given to
    // the driver directly, so no conversion is needed at execute.
    OraNumberTable* table = object && *object ? db_oci_object_number_table(*object) : nullptr;
    if (!table)
        return sdaNoStatement(sda);
    int16_t* ind = null_indicator ? static_cast<int16_t*>(*null_indicator) : nullptr;
    DB_OCI_BIND& b = sdaFreshBind(sda, idx, name);
    b.is_object = 1;
    b.object = table;
    b.object_ind = ind;
    int rc = ociStmtCall(sda, [&] { return sda->stmthp->bindObject(name, table, ind); });
    if (rc != kSuccess)
        return sdaStatus(sda, rc);
    b.bound = 1;
    return 0;
}

int db_sda_set_bind_unicode_attrs(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, int32_t size,
                                  int position, const char* name, int by_position,
                                  uint8_t charset_form) {
    if (!sda || !sda->stmthp)
        return sdaNoStatement(sda);
    int idx;
    if (by_position) {
        // By position nothing is created: the bind must already exist. Position 0 gives index -1
        // and is turned away by the range test below.
        idx = position - 1;
    } else {
        if (!name)
            return sdaNoStatement(sda);
        idx = sdaBindIndex(sda, name);
        if (idx < 0)
            return idx;
    }
    if (idx < 0 || idx >= sda->nbnd_alloc || !sda->bindhp[idx].bound)
        return sdaNoStatement(sda);
    // OCI_ATTR_CHARSET_FORM, OCI_ATTR_CHARSET_ID, OCI_ATTR_MAXDATA_SIZE, in
    // that order, on the bind as it stands; a refused attribute leaves the
    // bind as it was.
    DB_OCI_BIND& b = sda->bindhp[idx];
    // The handle's spec is changed in place because sdaRebind reads it from there. The saved copy
    // is put back if the driver refuses, so the handle keeps describing the bind it had before.
    const oradrv::BindSpec before = b.spec;
    const uint16_t id = conn ? uint16_t(conn->unicode_charset_id) : 0;
    b.spec.charsetForm = charset_form;
    b.spec.charsetId = id;
    b.spec.charset = ociCharset(id);
    b.spec.maxDataSize = size;
    const int rc = sdaRebind(sda, b);
    if (rc != 0)
        b.spec = before;
    return rc;
}

// ---- Defines ----------------------------------------------------------------------------

int db_sda_define_by_pos(DB_SDA_DEF* sda, int position, void* buffer, int32_t size, uint16_t type,
                         int16_t* indicator, uint16_t* returned_length, uint16_t* rcode) {
    if (!sda || !sda->stmthp)
        return sdaNoStatement(sda);
    // ndfn_cols comes from the caller or from describing position 1, so one of these has to happen
    // before columns can be defined here.
    if (position < 1 || position > sda->ndfn_cols) {
        ZES_print_zelerr(ociLog(sda->conn), 0,
                         "db_sda_define_by_pos Error: ndfn_cols = %d, pos = %d\n\n",
                         static_cast<int>(sda->ndfn_cols), position);
        return DB_ERR_DBMS;
    }
    DefineSpec s;
    s.value = buffer;
    s.size = size;
    s.type = type;
    s.ind = indicator;
    s.rlen = returned_length;
    s.rcode = rcode;
    // A long column defined with size 0 has no buffer yet. It is declared with the largest 32-bit
    // signed size and marked dynamic, so its data is supplied in pieces through
    // db_sda_set_piecewise_info.
    if (size == 0 && (type == ext::LBI || type == ext::LNG)) {
        s.size = 2147483647;
        s.dynamic = true;
    }
    return sdaDefine(sda, position, s);
}

int db_sda_define_by_pos_wide(DB_SDA_DEF* sda, int position, void* buffer, int32_t size,
                              uint16_t type, int16_t* indicator, uint32_t* returned_length,
                              uint16_t* rcode) {
    if (!sda || !sda->stmthp || position < 1)
        return sdaNoStatement(sda);
    DefineSpec s;
    s.value = buffer;
    s.size = size;
    s.type = type;
    s.ind = indicator;
    // The only difference from the plain define is the 32-bit returned length, for values longer
    // than 65535, the most a uint16_t can hold. The position is not limited to ndfn_cols here.
    s.rlen4 = returned_length;
    s.rcode = rcode;
    return sdaDefine(sda, position, s);
}

int db_sda_define_array_by_pos(DB_SDA_DEF* sda, int position, void* buffer, int32_t size,
                               uint16_t type, int16_t* indicator, uint16_t* returned_length,
                               int32_t value_skip, uint16_t* rcode) {
    if (!sda || !sda->stmthp || position < 1)
        return sdaNoStatement(sda);
    DefineSpec s;
    s.value = buffer;
    s.size = size;
    s.type = type;
    s.ind = indicator;
    s.rlen = returned_length;
    s.rcode = rcode;
    // Only LBI becomes dynamic in the array form. The 2-byte steps below match the element size of
    // the indicator and length arrays.
    if (size == 0 && type == ext::LBI) {
        s.size = 2147483647;
        s.dynamic = true;
    }
    s.valueSkip = value_skip;
    s.indSkip = indicator ? 2 : 0;
    s.rlenSkip = returned_length ? 2 : 0;
    return sdaDefine(sda, position, s);
}

int db_sda_define_object_by_pos(DB_SDA_DEF* sda, int position, OCIType* tdo, void** object,
                                uint16_t type, void** null_indicator) {
    if (!sda || !sda->stmthp || position < 1 || !object)
        return sdaNoStatement(sda);
    if (db_oci_driver_object_type(tdo)) {
        // The family's objects: filled at each fetch (sdaObjectsOut).
        if (!sdaEnsureDefines(sda, position))
            return DB_ERR_NO_MEMORY;
        DB_OCI_DEFINE& d = sdaFreshDefine(sda, position);
        d.is_object = 2;
        d.rows.type = tdo;
        d.rows.instances = object;
        d.rows.indicators = null_indicator;
        // Set before the call below, because sdaObjectsOut passes over handles that are not yet
        // defined. If the call fails, the handle is emptied again.
        d.defined = 1;
        int rc = sdaObjectsOut(sda, 1);
        if (rc != 0) {
            releaseObjectRows(d.rows);
            d = DB_OCI_DEFINE();
        }
        return rc;
    }
    OraNumberTable* table = *object ? db_oci_object_number_table(*object) : nullptr;
    if (!table)
        return sdaNoStatement(sda);
    if (!sdaEnsureDefines(sda, position))
        return DB_ERR_NO_MEMORY;
    int16_t* ind = null_indicator ? static_cast<int16_t*>(*null_indicator) : nullptr;
    DB_OCI_DEFINE& d = sdaFreshDefine(sda, position);
    d.is_object = 1;
    // The handle keeps the address of the caller's object pointer, whereas the driver gets the
    // number table found through it now. Replacing the object later therefore needs a new define.
    d.object = object;
    d.object_ind = ind;
    int rc =
        ociStmtCall(sda, [&] { return sda->stmthp->defineObject(uint32_t(position), table, ind); });
    if (rc != kSuccess)
        return sdaStatus(sda, rc);
    d.defined = 1;
    return 0;
}

int db_sda_set_define_unicode_attrs(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, int position) {
    // Only an existing plain define can be changed. Object defines leave `spec` empty, so issuing
    // it again would replace the object with a define that has no buffer.
    if (!sda || !sda->stmthp || position < 1 || position > sda->ndfn_alloc ||
        !sda->dfnhp[position - 1].defined || sda->dfnhp[position - 1].is_object)
        return sdaNoStatement(sda);
    DB_OCI_DEFINE& d = sda->dfnhp[position - 1];
    d.spec.charset = ociCharset(conn ? uint16_t(conn->unicode_charset_id) : 0);
    int rc = ociStmtCall(sda, [&] { return sda->stmthp->define(uint32_t(position), d.spec); });
    return rc == kSuccess ? 0 : sdaStatus(sda, rc);
}

// ---- Describe -----------------------------------------------------------------------------

int db_sda_describe_params(DB_SDA_DEF* sda, DB_COLUMN_PARAMS* column, int position) {
    // Cleared before the checks, so the caller gets a zeroed record on every failure and not what
    // a previous call left there.
    if (column)
        std::memset(column, 0, sizeof *column);
    if (!sda || !sda->stmthp || !column)
        return sdaNoStatement(sda);
    if (sda->stmthp->stmtType() != DB_STMT_SELECT)
        return 1007;
    // Position 1 must be described first: it runs the describe, learns the column count and makes
    // the define handles. Later positions only read from that result, so a loop over the columns
    // costs one describe.
    if (position == 1) {
        int rc = ociStmtCall(sda, [&] { return sda->stmthp->execute(0, ExecMode::DescribeOnly); });
        if (rc != kSuccess)
            return sdaStatus(sda, rc);
        uint32_t count = 0;
        rc = ociStmtCall(sda, [&] { return sda->stmthp->columnCount(count); });
        if (rc != kSuccess)
            return sdaStatus(sda, rc);
        // From here on db_sda_define_by_pos accepts positions 1 to count.
        sda->ndfn_cols = int32_t(count);
        if (db_sda_alloc_define_handles(sda) != 0)
            return DB_ERR_NO_MEMORY;
        if (DB_SessionTrace* t = ociTrace(sda->conn))
            ++t->desc_misses;
    }
    ColumnDesc d;
    int rc = ociStmtCall(
        sda, [&] { return sda->stmthp->describe(uint32_t(position < 0 ? 0 : position), d); });
    if (rc != kSuccess)
        return sdaStatus(sda, rc);
    try {
        fillColumn(column, d);
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
    return 0;
}

static int ociDescribeAll(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                          DB_COLUMN_PARAMS** columns, int* count) {
    if (!conn || !conn->oci.svchp || !columns || !count)
        return kInvalidHandle;
    std::vector<ColumnDesc> cols;
    int rc = ociSessionStatus(
        conn, conn->oci.svchp->describeTable(toUtf8(ociView(owner)), toUtf8(ociView(table)), cols));
    if (rc != kSuccess)
        return rc;
    // Allocated with calloc, so the caller releases it with free. A table with no columns still
    // yields a one-entry block and count 0, so a successful call never returns a null array. The
    // two outputs are written only at the end, after the last failure check.
    auto* out = static_cast<DB_COLUMN_PARAMS*>(
        std::calloc(cols.empty() ? 1 : cols.size(), sizeof(DB_COLUMN_PARAMS)));
    if (!out)
        return DB_ERR_NO_MEMORY;
    for (size_t i = 0; i < cols.size(); ++i)
        fillColumn(&out[i], cols[i]);
    if (DB_SessionTrace* t = ociTrace(conn))
        ++t->desc_misses;
    *columns = out;
    *count = int(cols.size());
    return 0;
}

int db_oci_describe_all_columns(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                                DB_COLUMN_PARAMS** columns, int* count) {
    try {
        return ociDescribeAll(conn, owner, table, columns, count);
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

// ---- Execute and fetch ----------------------------------------------------------------------

int db_oci_error_to_zel(int32_t oracle_code) {
    // Turns an Oracle number into this layer's own negative code. The first group covers sessions
    // that are gone, for example 3113 and 3114, and gives them one common code, so callers can
    // test for a lost connection in one place.
    switch (oracle_code) {
    case 28:
    case 1012:
    case 1089:
    case 1092:
    case 3113:
    case 3114:
    case 12152:
        return -409;
    case 904:
        return -38;
    case 920:
        return -42;
    case 942:
    case 2289:
        return -37;
    case 955:
    case 8002:
        return -62;
    case 1031:
        return -25;
    case 1408:
        return -63;
    case 1418:
        return -64;
    case 1453:
        return -68;
    case 2431:
        return -438;
    default:
        return DB_ERR_DBMS;
    }
}

int db_sda_execute_stmt(DB_SDA_DEF* sda, uint32_t iterations, int kind) {
    if (!sda)
        return DB_ERR_DBMS;
    _DB_ConnectionRecord* conn = sda->conn;
    sda->status = 0;
    DB_SessionTrace* trace = ociTrace(conn);
    if (trace) {
        // Rows counted so far start at 0 for a new execute, so that the row statistics below count
        // this statement's rows only.
        sda->rpc_counted = 0;
        if (trace->mode == 2 && db_sql_trace_insert_hook) {
            int rc = db_sql_trace_insert_hook(conn);
            if (rc != 0)
                return rc;
        }
    }
    ExecMode mode = ExecMode::Default;
    switch (kind) {
    case DB_EXEC_COMMIT:
        mode = ExecMode::CommitOnSuccess;
        break;
    case DB_EXEC_DESCRIBE_ONLY:
        mode = ExecMode::DescribeOnly;
        iterations = 0;
        break;
    case DB_EXEC_EXACT_FETCH:
        mode = ExecMode::ExactFetch;
        break;
    default:
        break;
    }
    if (sda->stmthp && mode != ExecMode::DescribeOnly) {
        // The geometry family's objects: the binds' rows go to the driver,
        // the defines take the rows of the first fetch.
        const bool select = sda->stmthp->stmtType() == DB_STMT_SELECT;
        // A SELECT runs once, so its binds need a single row, and `iterations` is instead the
        // number of rows of the first fetch. For other statements it is the number of bound rows.
        // Example: iterations 10 converts 1 bind row for a SELECT and 10 for an INSERT.
        int orc = sdaObjectsIn(sda, select ? 1 : iterations);
        if (orc == 0 && select)
            orc = sdaObjectsOut(sda, iterations);
        if (orc != 0) {
            dberr(conn, db_sda_oci_error(sda));
            return orc == DB_ERR_NO_MEMORY ? orc : DB_ERR_DBMS;
        }
    }
    int rc = sda->stmthp ? ociStmtCall(sda, [&] { return sda->stmthp->execute(iterations, mode); })
                         : kInvalidHandle;
    // No data still counts as delivered rows: a prefetch of 10 on a table of 7 rows can end this
    // way with 7 rows to convert. The statement pointer is valid here because without one rc is
    // kInvalidHandle.
    if ((rc == kSuccess || rc == kNoData) && mode != ExecMode::DescribeOnly &&
        sda->stmthp->stmtType() == DB_STMT_SELECT &&
        sdaObjectsFetched(sda, sda->stmthp->rowCount()) != 0) {
        dberr(conn, db_sda_oci_error(sda));
        return DB_ERR_DBMS;
    }
    int code = 0;
    if (rc == kInvalidHandle) {
        sda->status = -2;
        char text[64];
        std::snprintf(text, sizeof text, "db_sda_execute_stmt::Invalid OCI handle (%d)\n", -2);
        dberr(conn, ociErrorOf(-2, text));
        return DB_ERR_DBMS;
    }
    if (rc != kSuccess) {
        code = sdaStatus(sda, rc);
        // These four are outcomes, not failures: end of data, truncation, 24347 and a request for
        // a piece. Others are reported through dberr and returned as negative codes, which is what
        // lets ociExecuteDdl test for a result below 0.
        if (code != 1403 && code != 1406 && code != 24347 && code != 99) {
            DB_OCI_ERROR e = db_sda_oci_error(sda);
            int zel = db_oci_error_to_zel(e.code);
            dberr(conn, e);
            return zel;
        }
    }
    if (kind == DB_EXEC_COMMIT || kind == DB_EXEC_RESET)
        db_transaction_reset(conn);
    if (code == 1406)
        code = 0;
    int type = sda->stmthp->stmtType();
    switch (type) {
    case DB_STMT_SELECT:
    case DB_STMT_UPDATE:
    case DB_STMT_DELETE:
    case DB_STMT_INSERT:
    case DB_STMT_BEGIN:
    case DB_STMT_DECLARE:
        sda->rpc = int32_t(sda->stmthp->rowCount());
        break;
    default:
        break;
    }
    if (trace && trace->mode != 0) {
        switch (type) {
        case DB_STMT_SELECT:
            ++trace->selects;
            ++trace->fetch;
            // rowCount is a running total for the statement, so only the growth since the last
            // count is added.
            trace->rows_fetched += sda->rpc - sda->rpc_counted;
            sda->rpc_counted = sda->rpc;
            break;
        case DB_STMT_UPDATE:
            ++trace->updates;
            break;
        case DB_STMT_DELETE:
            ++trace->deletes;
            break;
        case DB_STMT_INSERT:
            ++trace->inserts;
            break;
        case DB_STMT_BEGIN:
            ++trace->commits;
            break;
        default:
            break;
        }
        ++trace->execute;
        trace->last_stmt_type = type;
    }
    // Together these two lines switch sdaBindIndex to searching the whole table. Binding again
    // after an execute then reuses handles by name, while a describe leaves that mode as it was.
    sda->nbnd_names = 0;
    if (kind != DB_EXEC_DESCRIBE_ONLY)
        sda->names_fixed = 1;
    return code;
}

int db_sda_execute_nrows(DB_SDA_DEF* sda, uint32_t iterations) {
    // The same call as db_sda_execute_and_fetch; here the number means bound rows, there the rows
    // of the first fetch.
    return db_sda_execute_stmt(sda, iterations, DB_EXEC_FETCH);
}

int db_sda_execute_and_fetch(DB_SDA_DEF* sda, uint32_t rows) {
    return db_sda_execute_stmt(sda, rows, DB_EXEC_FETCH);
}

int db_sda_fetch(DB_SDA_DEF* sda, uint32_t rows) {
    if (!sda || !sda->stmthp)
        return sdaNoStatement(sda);
    sda->status = 0;
    int orc = sdaObjectsOut(sda, rows);
    if (orc != 0)
        return orc;
    // The total before the fetch is needed to find out how many rows this call brought. With 20
    // rows before and 27 after, 7 rows are converted, starting at slot 0.
    const uint32_t before = sda->stmthp->rowCount();
    int rc = ociStmtCall(sda, [&] { return sda->stmthp->fetch(rows); });
    if ((rc == kSuccess || rc == kNoData) &&
        (orc = sdaObjectsFetched(sda, sda->stmthp->rowCount() - before)) != 0)
        return orc;
    int code = 0;
    if (rc == kNeedData) {
        code = sda->status = 99;
    } else if (rc != kSuccess) {
        code = sdaStatus(sda, rc);
        // End of data and truncation continue to the row accounting, since rows may have arrived
        // with them. A last batch of 7 out of 10 returns 1403 with rpc already updated, so the
        // caller must take those rows before it stops.
        if (code != 1403 && code != 1406)
            return code;
    }
    sda->rpc = int32_t(sda->stmthp->rowCount());
    if (DB_SessionTrace* t = ociTrace(sda->conn)) {
        ++t->fetch;
        t->rows_fetched += sda->rpc - sda->rpc_counted;
        sda->rpc_counted = sda->rpc;
    }
    return code == 1406 ? 0 : code;
}

int db_sda_get_rpc(DB_SDA_DEF* sda) {
    return sda && sda->stmthp ? int(sda->stmthp->rowCount()) : 0;
}

static int ociExecuteDdl(_DB_ConnectionRecord* conn, const WCHAR* sql, int print, int kind) {
    if (!conn)
        return kInvalidHandle;
    conn->ddl_row_count = 0;
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    int result = db_sda_prepare_stmt(&sda, sql);
    if (result != 0) {
        DB_OCI_ERROR e = db_sda_oci_error(&sda);
        if (e.code != 0)
            result = e.code;
    } else {
        int rc = db_sda_execute_stmt(&sda, 1, kind);
        // Only negative results are failures; positive ones such as 1403 leave result at 0 and the
        // row count is stored.
        if (rc < 0) {
            DB_OCI_ERROR e = db_sda_oci_error(&sda);
            if (print) {
                std::u16string t(ociView(sql));
                ZES_print_zelerr(ociLog(conn), 0, "SQL Stmt: <%U>\n", t.c_str());
                result = rc;
            } else {
                // Without `print` the caller receives the raw, positive Oracle number instead of
                // the mapped code. db_transaction_reset depends on this when it tests for 1453.
                // The same holds for the prepare failure above.
                result = e.code ? e.code : rc;
            }
        } else {
            conn->ddl_row_count = sda.rpc;
        }
    }
    // The descriptor is a local, so success and failure both have to reach this call. The error
    // has been copied out before it, because the free deletes the record.
    db_sda_free(&sda);
    return result;
}

int db_execute_ddlsql(_DB_ConnectionRecord* conn, const WCHAR* sql, int print, int kind) {
    try {
        return ociExecuteDdl(conn, sql, print, kind);
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

// ---- Piecewise transfer ------------------------------------------------------------------------

int db_sda_set_piecewise_info(DB_SDA_DEF* sda, void* buffer, uint32_t size, int16_t* indicator,
                              uint32_t* length, uint16_t* rcode) {
    return sdaPiece(sda, buffer, size, indicator, length, rcode, false);
}

int db_sda_set_piecewise_last_segment(DB_SDA_DEF* sda, void* buffer, uint32_t size,
                                      int16_t* indicator, uint32_t* length, uint16_t* rcode) {
    return sdaPiece(sda, buffer, size, indicator, length, rcode, true);
}

int db_sda_set_piecewise_info_for_insert(DB_SDA_DEF* sda, int position, void* buffer,
                                         uint32_t* length, int16_t* indicator, uint16_t* rcode,
                                         int piece) {
    if (!sda || !sda->stmthp || position < 1)
        return sdaNoStatement(sda);
    // Only the low byte names the piece. Values above DB_LAST_PIECE are refused before the cast,
    // so the enumeration never gets a number outside that range.
    int p = piece & 0xff;
    if (p > DB_LAST_PIECE)
        return sdaNoStatement(sda);
    // Unlike sdaPiece, the target comes from the caller and not from the driver: a bind, with its
    // position turned into a zero-based index, so position 3 is index 2.
    PieceTarget t{true, uint32_t(position - 1), static_cast<Piece>(p)};
    sda->piece_is_bind = 1;
    sda->piece_index = t.index;
    sda->piece_code = p;
    int rc = ociStmtCall(
        sda, [&] { return sda->stmthp->setPiece(t, buffer, length, indicator, rcode); });
    return rc == kSuccess ? 0 : sdaStatus(sda, rc);
}

// ---- Transactions ------------------------------------------------------------------------------

static int ociCommit(_DB_ConnectionRecord* conn) {
    if (!conn || !conn->oci.svchp)
        return kInvalidHandle;
    int rc = ociSessionStatus(conn, conn->oci.svchp->commit());
    // Done even if the commit failed, and its result is ignored: the caller gets the commit's own
    // code. The error is copied by ociSessionStatus first, before this call may run another
    // statement.
    db_transaction_reset(conn);
    if (DB_SessionTrace* t = ociTrace(conn))
        ++t->commits;
    return rc;
}

int db_transaction_commit(_DB_ConnectionRecord* conn) {
    try {
        return ociCommit(conn);
    } catch (...) {
        return kError;
    }
}

static int ociRollback(_DB_ConnectionRecord* conn) {
    if (!conn || !conn->oci.svchp)
        return kInvalidHandle;
    int rc = ociSessionStatus(conn, conn->oci.svchp->rollback());
    db_transaction_reset(conn);
    return rc;
}

int db_transaction_rollback(_DB_ConnectionRecord* conn) {
    try {
        return ociRollback(conn);
    } catch (...) {
        return kError;
    }
}

int db_commit_ddlsql(_DB_ConnectionRecord* conn) {
    return db_transaction_commit(conn);
}

int db_rollback_and_notify(_DB_ConnectionRecord* conn) {
    int rc = db_transaction_rollback(conn);
    // A null connection yields kInvalidHandle, so the comparison with kSuccess also guards the
    // access to conn. The cleanup runs only after the rollback has succeeded, so the server side
    // does not discard its state while the transaction is still open.
    if (rc == kSuccess && conn->server_link.CB_rollback_cleanup) {
        auto cleanup = reinterpret_cast<void (*)(void*)>(conn->server_link.CB_rollback_cleanup);
        cleanup(conn->server_link.server_ctx);
    }
    return rc;
}

int db_rollback_ddlsql(_DB_ConnectionRecord* conn) {
    return db_rollback_and_notify(conn);
}

int db_transaction_reset(_DB_ConnectionRecord* conn) {
    if (!conn)
        return kInvalidHandle;
    // The list belongs to the transaction that has just ended, so it is dropped on each reset,
    // whether or not a rollback segment is in use.
    if (conn->trim_lock_count > 0)
        std::free(conn->trim_locks);
    conn->trim_locks = nullptr;
    conn->trim_lock_count = 0;
    if (!conn->rollback_segment_on)
        return 0;
    ZE_ERRORW saved;
    // db_execute_ddlsql can change the connection's error. It is put back only if the statement
    // succeeds, so a reset after a failed commit does not hide that commit's error; if the
    // statement fails, its new error stays.
    std::memcpy(&saved, &conn->xerr, sizeof saved);
    WCHAR sql[128];
    ZES_wsprintf(sql, "SET TRANSACTION USE ROLLBACK SEGMENT %U", conn->rollback_segment);
    int rc = db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
    if (rc == 0)
        std::memcpy(&conn->xerr, &saved, sizeof saved);
    if (rc == 1453)
        rc = -68;
    return rc;
}

int db_transaction_set_rollback_segment(_DB_ConnectionRecord* conn, const WCHAR* name, int on) {
    if (!conn)
        return kInvalidHandle;
    if (!on) {
        conn->rollback_segment_on = 0;
        return 0;
    }
    ociCopyW(conn->rollback_segment, DB_NAME_UNITS, ociView(name));
    conn->rollback_segment_on = 1;
    // SET TRANSACTION has to be the first statement of a transaction, so the current one is
    // committed first. The name and the switch are set before that, because the commit already
    // calls db_transaction_reset, which uses them.
    int rc = db_transaction_commit(conn);
    if (rc != kSuccess)
        return rc;
    rc = db_transaction_reset(conn);
    // The commit above has already issued the SET TRANSACTION once, so this second one can come
    // back with 1453, which db_transaction_reset maps to -68. The segment is then in place
    // already, and the code counts as success.
    return rc == -68 ? 0 : rc;
}

// ---- Errors
// --------------------------------------------------------------------------------------

DB_OCI_ERROR db_sda_oci_error(DB_SDA_DEF* sda) {
    if (!sda)
        return ociErrorOf(DB_ERR_DBMS, "");
    // The status is checked before the record, because end of data is reported with a fixed text
    // whatever the record holds. Status 0 likewise gives code 0 even if an old error is still
    // stored, so callers must set the status first.
    if (sda->status == 1403 || sda->status == 100)
        return ociErrorOf(1403, "No Data Found");
    if (sda->status == 0)
        return ociErrorOf(0, "");
    if (!sda->errhp || sda->errhp->code == 0)
        return ociErrorOf(DB_ERR_DBMS, ""); // no error record to read
    return ociErrorOf(*sda->errhp);
}
