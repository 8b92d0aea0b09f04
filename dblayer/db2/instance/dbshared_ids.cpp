// Row-id ranges of the shared instance state: blocks drawn from a
// registration's generator, kept in the server's handle while ids are
// left, and given back when they are not used up.
#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dbname.h"
#include "dbs_generator.h"
#include "dbshared.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// Ids are served from a list of ranges in the handle, one entry a registration, and the generator
// in the database is asked only when an entry has nothing left. An entry with has_range set holds
// the ids from next up to next + left - 1. Returned ids are joined to that range where they touch
// it, and SM_registrations_give_back hands the rest back and empties the list.
enum { kBlock = 400, kNoServer = -220 };

SM_RegistrationRange* cachedRange(SharedStateHandle* h, int32_t registration_id) {
    for (SM_RegistrationRange* e = h->registrations; e != nullptr; e = e->next_entry)
        if (e->registration_id == registration_id)
            return e;
    return nullptr;
}

// The registration's names through the server's callback.
int readRegistration(SharedStateHandle* h, int32_t registration_id, SM_RegistrationRange* out) {
    _DB_ConnectionRecord* conn = h->connection;
    // Without the server's callback the names cannot be read, so no generator table can be named.
    if (conn->server_link.CB_registration_get_by_id == nullptr)
        return kNoServer;
    typedef int (*ById)(void* ctx, LONG id, ZE_REGINFO* reg);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    auto by_id = reinterpret_cast<ById>(conn->server_link.CB_registration_get_by_id);
    int rc = by_id(conn->server_link.server_ctx, registration_id, &reg);
    if (rc != 0)
        return rc;
    // Zeroing also leaves has_range and next_entry clear, so takeRange can copy the result
    // straight into a new list entry.
    std::memset(out, 0, sizeof *out);
    out->registration_id = registration_id;
    ZES_wstrncpy(out->database, reg.database, 31);
    ZES_wstrncpy(out->owner, reg.owner, 31);
    return 0;
}

void generatorTable(SharedStateHandle* h, const SM_RegistrationRange& r, WCHAR* out) {
    // An empty database name falls back to the connection's current database.
    db_make_id_table_name(r.registration_id,
                          r.database[0] != 0 ? r.database : h->connection->current_database,
                          r.owner, out);
}

int giveBack(SharedStateHandle* h, const SM_RegistrationRange& r, int32_t first, int32_t number) {
    WCHAR table[DB_NAME_OUT_UNITS];
    generatorTable(h, r, table);
    return DBS_generator_return_range(h->connection, DB_ID_TYPE_ROW, table, number, first);
}

// count row ids of the registration into *first and *number (see
// SM_registration_get_rowid_range).
int takeRange(SharedStateHandle* h, int32_t registration_id, int32_t count, int32_t* first,
              int32_t* number) {
    SM_RegistrationRange* e = cachedRange(h, registration_id);
    if (e != nullptr && e->has_range) {
        *first = e->next;
        // Compared unsigned, a negative count exceeds what is left and takes the whole rest, so
        // next never moves backwards. A rest smaller than count is handed out as it is: with 5
        // left and 10 wanted, *number is 5.
        if (static_cast<uint32_t>(count) < static_cast<uint32_t>(e->left)) {
            *number = count;
            e->next += count;
            e->left -= count;
        } else {
            *number = e->left;
            e->has_range = 0;
            e->left = 0;
        }
        return 0;
    }
    SM_RegistrationRange read;
    int rc = readRegistration(h, registration_id, &read);
    if (rc != 0)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS];
    generatorTable(h, read, table);
    // A small request still draws a full block, so later calls can be served without the database.
    DBS_GeneratorRange range{
        h->connection, DB_ID_TYPE_ROW, table, count > kBlock ? count : kBlock, 0, 0};
    rc = DBS_generator_get_range(&range);
    if (rc != 0)
        return rc;
    *first = range.first;
    // Nothing would remain to be kept, so the list is not touched.
    if (static_cast<uint32_t>(count) >= static_cast<uint32_t>(range.obtained)) {
        *number = range.obtained;
        return 0;
    }
    if (e == nullptr) {
        e = static_cast<SM_RegistrationRange*>(std::malloc(sizeof *e));
        // Without memory for an entry the caller gets the whole block, so none of the drawn ids
        // are lost.
        if (e == nullptr) {
            *number = range.obtained;
            return 0;
        }
        *e = read;
        e->next_entry = h->registrations;
        h->registrations = e;
    }
    // For example, 10 ids from a block of 400 starting at 801 leave next = 811 and left = 390.
    e->has_range = 1;
    e->next = range.first + count;
    e->left = range.obtained - count;
    *number = count;
    return 0;
}

} // namespace

int SM_registration_get_rowid_range(SharedStateHandle* h, int32_t registration_id, int32_t count,
                                    int, int, uint32_t* first_out, int32_t* number) {
    if (first_out == nullptr)
        return ZE_INVALID_POINTER;
    int32_t first = 0;
    // On failure first is still 0 and is written out, so callers must check the return code before
    // using the ids.
    const int rc = takeRange(h, registration_id, count, &first, number);
    *first_out = static_cast<uint32_t>(first);
    return rc;
}

int SM_registration_return_rowid_range(SharedStateHandle* h, int32_t registration_id,
                                       uint32_t first_in, int32_t number) {
    const int32_t first = static_cast<int32_t>(first_in);
    if (number == 0)
        return 0;
    SM_RegistrationRange* e = cachedRange(h, registration_id);
    // With no entry there are no cached names to build the generator table from, so they are read
    // first and the ids go straight back.
    if (e == nullptr) {
        SM_RegistrationRange read;
        int rc = readRegistration(h, registration_id, &read);
        return rc != 0 ? rc : giveBack(h, read, first, number);
    }
    // A used-up entry takes over the returned ids, without a database call.
    if (!e->has_range) {
        e->has_range = 1;
        e->next = first;
        e->left = number;
        return 0;
    }
    // The returned ids end just below the cached ones: 801 to 810 put before next = 811 make next
    // 801 again.
    if (first + number == e->next) {
        e->next = first;
        e->left += number;
        return 0;
    }
    // The returned ids start right after the last cached one, so only the count grows.
    if (e->next + e->left == first) {
        e->left += number;
        return 0;
    }
    // The entry keeps the higher range; the lower goes back.
    if (first > e->next) {
        // The old range is saved before the entry is overwritten, as giveBack needs it afterwards.
        const int32_t lower = e->next, lower_count = e->left;
        e->next = first;
        e->left = number;
        return giveBack(h, *e, lower, lower_count);
    }
    return giveBack(h, *e, first, number);
}

void SM_registrations_give_back(SharedStateHandle* h) {
    while (h->registrations != nullptr) {
        SM_RegistrationRange* e = h->registrations;
        // The result of giveBack is ignored, so a failure does not keep the remaining entries from
        // being returned and freed.
        if (e->has_range && e->left > 0)
            giveBack(h, *e, e->next, e->left);
        // The entry is unlinked before it is freed, since its next_entry cannot be read
        // afterwards.
        h->registrations = e->next_entry;
        std::free(e);
    }
}
