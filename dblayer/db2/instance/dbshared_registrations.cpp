// The registrations of the shared state: look-ups by id and by name, the
// generators of a registration that is made, altered or goes away, and the
// lists of registrations by id, by flags and by the states that edited them.
#include <cstring>
#include <vector>

#include "dbconn.h"
#include "dbname.h"
#include "dbrasbnd_io.h"
#include "dbrascol_io.h"
#include "dbraster_io.h"
#include "dbregistry.h"
#include "dbregistry_io_rowid.h"
#include "dbregistry_scan.h"
#include "dbs_generator.h"
#include "dbshared.h"
#include "zeldb_instance.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

// Generators are looked up by a name that includes the database, so a registration without one
// takes the connection's current database. The out buffer needs DB_NAME_OUT_UNITS.
void regGeneratorTable(SharedStateHandle* h, const ZE_REGINFO& reg, WCHAR* out) {
    db_make_id_table_name(reg.id,
                          reg.database[0] != 0 ? reg.database : h->connection->current_database,
                          reg.owner, out);
}

// Decides whether this connection may create or delete a generator or read the table's highest
// ids; the comparison ignores case.
bool regOwnedByUser(SharedStateHandle* h, const ZE_REGINFO& reg) {
    return ZES_wstrcasecmp(reg.owner, h->connection->current_user) == 0;
}

// Brings the raster and the band generator in line with the registration's raster column. A
// look-up answer of -226 ends it with 0 before a generator is touched. It stops at the first
// failure, so the raster generator may have changed when the band step fails.
int regRasterGenerators(SharedStateHandle* h, const ZE_REGINFO& reg) {
    ZE_RASCOLINFO column;
    std::memset(&column, 0, sizeof column);
    WCHAR table[DB_NAME_OUT_UNITS];
    ZES_wsprintf(table, "%U.%U", reg.owner, reg.table);
    int rc = DB_rastercolumn_get_info_by_name(h->connection, nullptr, table, nullptr, reg.owner,
                                              &column);
    if (rc == -226)
        return 0;
    if (rc != 0 && rc != -25)
        return rc;
    WCHAR generator[DB_NAME_OUT_UNITS];
    regGeneratorTable(h, reg, generator);
    for (const int32_t type : {int32_t(DB_ID_TYPE_RASTER), int32_t(DB_ID_TYPE_BAND)}) {
        // A count of 0 takes no id: the call fills range.first with the id the next draw would
        // give, or answers -37 when there is no generator.
        DBS_GeneratorRange range{h->connection, type, generator, 0, 0, 0};
        rc = DBS_generator_get_range(&range);
        const bool raster = type == DB_ID_TYPE_RASTER;
        if (rc == -37) {
            // For a user who is not the owner the missing generator is passed over without an
            // error; the row-id step of SM_shared_registration_set returns -37 in the same case.
            if (!regOwnedByUser(h, reg))
                continue;
            LONG highest = 0;
            rc = raster ? DB_raster_get_max_id(h->connection, column.id, &highest)
                        : DB_rasterband_get_max_id(h->connection, column.id, &highest);
            if (rc != 0)
                return rc;
            // The new generator starts above the ids in use. With a highest raster id of 41 the
            // start is 42, or 100 if the column's minimum id is 100. Band ids ignore the minimum,
            // so there a highest of 41 gives 42.
            int64_t first = int64_t(highest) + 1;
            if (raster && column.minimum_id > first)
                first = column.minimum_id;
            rc = DBS_generator_create(h->connection, type, &reg, int32_t(first));
            if (rc != 0 && rc != -62)
                return rc;
        } else if (rc == 0) {
            // The start is moved upwards and not back: a generator already at or above the minimum
            // id keeps its place, since lowering it would give out used ids again.
            if (raster && range.first < reg.minimum_id) {
                rc = DBS_generator_set_nextval(h->connection, type, reg.id, reg.minimum_id);
                if (rc != 0 && rc != 100)
                    return rc;
            }
        } else {
            return rc;
        }
    }
    return 0;
}

} // namespace

// The look-up's own code goes back to the caller unchanged.
int SM_shared_registration_get(SharedStateHandle* h, int32_t registration_id,
                               ZE_REGINFO* registration_out) {
    if (h == nullptr || registration_out == nullptr)
        return ZE_INVALID_POINTER;
    return DBS_registration_get_by_id(h->connection, registration_id, registration_out);
}

int SM_registration_find(SharedStateHandle* h, const WCHAR* database, const WCHAR* owner,
                         const WCHAR* table, ZE_REGINFO* registration_out) {
    if (h == nullptr || owner == nullptr || table == nullptr || registration_out == nullptr)
        return ZE_INVALID_POINTER;
    // Null and an empty string both mean the connection's current database.
    const WCHAR* in =
        database != nullptr && database[0] != 0 ? database : h->connection->current_database;
    return S_query_registry_table_by_name(h->connection, in, owner, table, registration_out);
}

// Generators come first and the touch last, so the registry is marked as changed after both steps
// have succeeded. A failure returns at once and does not undo what an earlier step did to its
// generator.
int SM_shared_registration_set(SharedStateHandle* h, int32_t registration_id,
                               const ZE_REGINFO* registration) {
    if (h == nullptr || registration == nullptr)
        return ZE_INVALID_POINTER;
    // Works on a copy so that the id passed in replaces the one in the record without changing the
    // caller's data.
    ZE_REGINFO reg = *registration;
    reg.id = registration_id;
    // 1. Engine-maintained row ids: the generator made when missing (by the
    //    table's owner), raised to the minimum id.
    if ((reg.flags & 0x2) != 0) {
        WCHAR table[DB_NAME_OUT_UNITS];
        regGeneratorTable(h, reg, table);
        DBS_GeneratorRange range{h->connection, DB_ID_TYPE_ROW, table, 0, 0, 0};
        int rc = DBS_generator_get_range(&range);
        if (rc == -37) {
            // Without a generator no row ids can be drawn, so a user who may not create it gets
            // the -37 back.
            if (!regOwnedByUser(h, reg))
                return rc;
            uint32_t highest = 0;
            rc = DB_registered_table_get_max_rowid(h->connection, &reg, &highest);
            if (rc != 0)
                return rc;
            // Starts at the larger of highest + 1 and the minimum id: 57 in use with a minimum of
            // 1000 gives 1000, while 5000 in use gives 5001. A highest of 0 gives 1 unless the
            // minimum is larger.
            int64_t first = static_cast<int64_t>(highest) + 1;
            if (first < reg.minimum_id)
                first = reg.minimum_id;
            rc = DBS_generator_create(h->connection, DB_ID_TYPE_ROW, &reg,
                                      static_cast<int32_t>(first));
            if (rc != 0 && rc != -62)
                return rc;
        } else if (rc == 0) {
            // The generator may have served another row-id column before
            // (a layer's, which the registration now replaces): it goes on
            // above the ids the table holds in its row-id column now.
            int64_t floor = reg.minimum_id;
            // The table is read just for its owner and when a row-id column is named; otherwise
            // the minimum id alone is the floor.
            if (regOwnedByUser(h, reg) && reg.rowid_column[0] != 0) {
                uint32_t highest = 0;
                rc = DB_registered_table_get_max_rowid(h->connection, &reg, &highest);
                if (rc != 0)
                    return rc;
                // Widened to 64 bits before the addition, because a uint32_t at its largest value
                // would wrap to 0.
                if (static_cast<int64_t>(highest) + 1 > floor)
                    floor = static_cast<int64_t>(highest) + 1;
            }
            // Generator values are 32-bit signed. A highest id of 2147483647 makes the floor
            // 2147483648, which the cast further down could not hold.
            if (floor > INT32_MAX)
                return ZE_DBMS_ERROR;
            // With the generator at 500 and 800 as the highest id in the table, the floor is 801
            // and the generator moves there. At 900 it would stay, and the blocks held by this
            // server with it.
            if (range.first < floor) {
                rc = DBS_generator_set_nextval(h->connection, DB_ID_TYPE_ROW, reg.id,
                                               static_cast<int32_t>(floor));
                if (rc != 0 && rc != 100)
                    return rc;
                // A block this server drew below the new start is no use.
                for (SM_RegistrationRange* e = h->registrations; e != nullptr; e = e->next_entry)
                    if (e->registration_id == reg.id && e->has_range && e->next < floor) {
                        // Emptying the block makes the entry draw afresh from the raised
                        // generator. The entry itself stays in the list, and a block whose next id
                        // is at or above the floor is kept.
                        e->has_range = 0;
                        e->left = 0;
                    }
            }
        } else {
            return rc;
        }
    }
    // 2. The raster column's raster and band ids: generators made when
    //    missing (by the owner, above the ids in use), raster ids raised to
    //    the minimum id.
    if ((reg.flags & 0x40) != 0) {
        const int rc = regRasterGenerators(h, reg);
        if (rc != 0)
            return rc;
    }
    // 3. The registry changed.
    return SM_shared_registration_touch(h, 0);
}

// Deletes the row-id generator if the registration can still be read, has the flag 0x2 and belongs
// to the current user. Otherwise that step is skipped and the registry is still touched.
int SM_shared_registration_clear(SharedStateHandle* h, int32_t registration_id) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    if (DBS_registration_get_by_id(h->connection, registration_id, &reg) == 0 &&
        (reg.flags & 0x2) != 0 && regOwnedByUser(h, reg)) {
        const int rc = DBS_generator_delete(h->connection, DB_ID_TYPE_ROW, reg.id);
        // -37 means there was no generator to delete, which is the wanted end state.
        if (rc != 0 && rc != -37)
            return rc;
    }
    return SM_shared_registration_touch(h, 0);
}

// ---- Registration lists ----------------------------------------------------------------

namespace {

// The registrations a scan gives that keep holds, in a new buffer of the
// server's allocator (one record more than the count), or none for an
// empty list.
template <class Next, class Keep>
int regCollect(Next next, Keep keep, ZE_REGINFO** list_out, int32_t* count_out) {
    *list_out = nullptr;
    *count_out = 0;
    // The number of matches is known only at the end of the scan, so they are gathered here and
    // copied into one buffer afterwards.
    std::vector<ZE_REGINFO> found;
    ZE_REGINFO scratch;
    std::memset(&scratch, 0, sizeof scratch);
    // 1 starts the scan and 0 asks for the next record; the same scratch record is filled each
    // time and copied when kept.
    int rc = next(1, &scratch);
    while (rc == 0) {
        if (keep(scratch))
            found.push_back(scratch);
        rc = next(0, &scratch);
    }
    // DB_REGSCAN_END is the normal end. With another code the records found so far are dropped and
    // the outputs stay null and 0.
    if (rc != DB_REGSCAN_END)
        return rc;
    // An empty result is a success with a null list, so callers must go by the count.
    if (found.empty())
        return 0;
    // Three matches give room for four records, the fourth all zero. The outputs are set after the
    // copy, so a failed allocation also leaves them null and 0. On success the buffer passes to
    // the caller.
    const size_t size = (found.size() + 1) * sizeof(ZE_REGINFO);
    auto* list = static_cast<ZE_REGINFO*>(ZES_buffer_alloc(size));
    if (list == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memset(list, 0, size);
    std::memcpy(list, found.data(), found.size() * sizeof(ZE_REGINFO));
    *list_out = list;
    *count_out = static_cast<int32_t>(found.size());
    return 0;
}

} // namespace

// A null bitmap lists every registration the scan gives.
int SM_registration_get_list(SharedStateHandle* h, ZES_BITMAP* bitmap, ZE_REGINFO** list_out,
                             int32_t* count_out) {
    if (h == nullptr || list_out == nullptr || count_out == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = h->connection;
    // Ids outside the bitmap are left out before the bit is tested: id 9 tests bit 8 and needs a
    // bitmap of at least 9 bits, and an id below 1 has no bit.
    return regCollect(
        [conn](int restart, ZE_REGINFO* r) { return DB_registration_scan(conn, restart, r); },
        [bitmap](const ZE_REGINFO& r) {
            // Bit n stands for registration n + 1, as the modified-table
            // lists set it.
            return bitmap == nullptr || (r.id >= 1 && r.id - 1 < ZES_Bitmap_MaxBits(bitmap) &&
                                         ZES_Bitmap_Test(bitmap, r.id - 1, nullptr) != 0);
        },
        list_out, count_out);
}

// A non-zero all_bits asks for registrations with the whole mask set, and 0 for those with none of
// it set. For mask 0x6, flags 0x6 match the first form, flags 0x1 the second, and flags 0x2
// neither. A mask of 0 matches everything in both forms.
int SM_registration_get_masked_list(SharedStateHandle* h, int32_t mask, int all_bits,
                                    ZE_REGINFO** list_out, int32_t* count_out) {
    if (h == nullptr || list_out == nullptr || count_out == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = h->connection;
    return regCollect(
        [conn](int restart, ZE_REGINFO* r) { return DB_registration_scan(conn, restart, r); },
        [mask, all_bits](const ZE_REGINFO& r) {
            return all_bits ? (r.flags & mask) == mask : (r.flags & mask) == 0;
        },
        list_out, count_out);
}

// The selection by states and lineage is made by the scan itself, so the filter handed to
// regCollect accepts each record.
int SM_registration_get_modified_list(SharedStateHandle* h, int64_t low_state_id,
                                      int64_t high_state_id, int64_t lineage_name,
                                      ZE_REGINFO** list_out, int32_t* count_out) {
    if (h == nullptr || list_out == nullptr || count_out == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = h->connection;
    return regCollect(
        [=](int restart, ZE_REGINFO* r) {
            return db_registration_modified_scan(conn, restart, low_state_id, high_state_id,
                                                 lineage_name, r);
        },
        [](const ZE_REGINFO&) { return true; }, list_out, count_out);
}
