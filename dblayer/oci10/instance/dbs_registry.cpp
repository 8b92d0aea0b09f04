// Registration lookups and the row-id exchange.
#include "dbs_registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbcache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_sequence.h"
#include "dbs_state_block.h"
#include "dbsqltext.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// Looks up table registrations and hands out runs of row ids. Both lookups share one buffer layout
// and one routine, each with a statement kept in its own slot. Row ids come from a sequence per
// registration, and unused runs travel between sessions through a database pipe per registration:
// sendRun puts a run in, S_get_rowid_range_from_pipe takes one out, and
// DBS_registration_get_rowid_range tries the pipe before it draws from the sequence. A run is a
// first id and a count, and whoever takes it from the pipe is its only holder.
const char* const kColumns =
    "registration_id,table_name,owner,       rowid_column,description,object_flags,       "
    "registration_date,config_keyword,       minimum_id,imv_view_name FROM  %U.table_registry ";

// Fetch image of the ten columns, in select order. Text members have one unit more than the
// longest text, for the terminator. ind[i] belongs to column i + 1, so the keyword is ind[7] and
// minimum_id is ind[8].
struct RegRow {
    int32_t id;
    WCHAR table[161];
    WCHAR owner[33];
    WCHAR rowid_column[33];
    WCHAR description[65];
    int32_t flags;
    int32_t date;
    WCHAR keyword[33];
    int32_t minimum_id;
    WCHAR view[161];
    int16_t ind[10];
};

// Passes a null for a NULL column, so the buffer's content is not consulted in that case.
void copyText(WCHAR* out, size_t room, const WCHAR* in, int16_t ind) {
    db_copy_text(out, room, ind == -1 ? nullptr : in);
}

// A lookup's buffer, kept with its statement: the fetched row image and
// the bound values.
struct LookupBuffer {
    RegRow row;
    int32_t id;
    WCHAR owner[DB_NAME_UNITS + 3];
    WCHAR table[DB_TABLE_UNITS + 1];
};

// Sets up a lookup's statement: the ten columns defined and the id (or,
// *by_id false, the owner and table name) bound into the slot's buffer.
int setupLookup(DB_SDA_DEF* sda, void* buffer, const void* by_id_flag) {
    // The flag is read only during the setup; it need not outlive the keptStatement call that
    // passes it.
    const bool by_id = *static_cast<const bool*>(by_id_flag);
    auto* b = static_cast<LookupBuffer*>(buffer);
    RegRow& row = b->row;
    int rc = 0;
    // Must list the columns in the order of kColumns, since the position in this table becomes the
    // define position.
    struct {
        void* buf;
        int32_t size;
        uint16_t type;
    } cols[] = {{&row.id, 4, oradrv::ext::INT},
                {row.table, sizeof row.table, oradrv::ext::STR},
                {row.owner, sizeof row.owner, oradrv::ext::STR},
                {row.rowid_column, sizeof row.rowid_column, oradrv::ext::STR},
                {row.description, sizeof row.description, oradrv::ext::STR},
                {&row.flags, 4, oradrv::ext::INT},
                {&row.date, 4, oradrv::ext::INT},
                {row.keyword, sizeof row.keyword, oradrv::ext::STR},
                {&row.minimum_id, 4, oradrv::ext::INT},
                {row.view, sizeof row.view, oradrv::ext::STR}};
    for (int i = 0; i < 10 && rc == 0; ++i)
        rc = db_sda_define_by_pos(sda, i + 1, cols[i].buf, cols[i].size, cols[i].type, &row.ind[i],
                                  nullptr, nullptr);
    if (rc == 0 && by_id)
        rc = db_sda_bind_by_name(sda, ":id", &b->id, 4, oradrv::ext::INT, nullptr, nullptr);
    // The statement text has either :id or this pair, never both, so binding the wrong set would
    // fail on an unknown name.
    if (rc == 0 && !by_id) {
        rc = db_sda_bind_by_name(sda, ":owner", b->owner, sizeof b->owner, oradrv::ext::STR,
                                 nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(sda, ":table_name", b->table, sizeof b->table,
                                     oradrv::ext::STR, nullptr, nullptr);
    }
    return rc;
}

// A lookup by id (id given) or by owner and table name, its statement kept
// in the connection's slot for the connection's life (the cursor budget
// may close it after a use; a failing statement is prepared again at the
// next call).
int lookup(_DB_ConnectionRecord* conn, int slot_index, const std::u16string& sql, const int32_t* id,
           const WCHAR* owner, const WCHAR* table, ZE_REGINFO* reg) {
    // Cleared first: a caller that gets an error sees a zeroed record without the tag set at the
    // end.
    std::memset(reg, 0, sizeof *reg);
    const bool by_id = id != nullptr;
    void* memory = nullptr;
    // 2 is the larger bind count of the two lookups; the one by id uses a single bind. The
    // addresses bound by the setup lie in the slot's memory, so the calls below only fill in
    // values.
    int rc = dbsstate::keptStatement(conn, slot_index, sql, sizeof(LookupBuffer), 2, 10,
                                     setupLookup, &by_id, &memory);
    if (rc != 0)
        return rc;
    CachedStatementSlot* slot = &conn->cache.fixed[slot_index];
    auto* b = static_cast<LookupBuffer*>(memory);
    // A reused statement still holds the previous registration's row. flags and date are copied
    // without checking for NULL and rely on this zeroing.
    std::memset(&b->row, 0, sizeof b->row);
    if (id != nullptr)
        b->id = *id;
    // An owner implies a table name; S_query_registry_table_by_name checks both. The copies stop
    // one unit short of the buffers, so the zeroed last unit terminates a name that fills the
    // rest.
    if (owner != nullptr) {
        std::memset(b->owner, 0, sizeof b->owner);
        std::memset(b->table, 0, sizeof b->table);
        ZES_wstrncpy(b->owner, owner, DB_NAME_UNITS + 2);
        ZES_wstrncpy(b->table, table, DB_TABLE_UNITS);
    }
    rc = db_sda_execute_and_fetch(&slot->sda, 1);
    // No row is a normal answer: the statement is still good and stays subject to the cursor
    // budget only.
    if (rc == 1403) {
        db_cache_check_max_cursors(conn, slot);
        return DB_REG_NOT_REGISTERED;
    }
    if (rc != 0 && rc != 1406) {
        // The error is read before the slot is freed, because it comes from the slot's own
        // statement. The counter is lowered together with the release so that it keeps matching
        // the open cursors.
        DB_OCI_ERROR e = db_sda_oci_error(&slot->sda);
        --conn->cache.cursors_used;
        db_cache_slot_free(conn, slot);
        if (e.code == 942)
            return ZE_TABLE_NOEXIST;
        if (id != nullptr)
            ZES_print_zelerr(conn->error_log, 0,
                             "Error in S_query_registry_table_by_id(), SQL: %U\n", sql.c_str());
        else
            ZES_print_zelerr(conn->error_log, 0, "Error in S_query_registry_table_by_name() \n");
        dberr(conn, e);
        return ZE_DBMS_ERROR;
    }
    const RegRow& row = b->row;
    // Four bytes: the three letters and their terminator. Only a record filled from a row carries
    // them.
    std::memcpy(reg->tag, "ReG", 4);
    reg->id = row.id;
    copyText(reg->table, 160, row.table, row.ind[1]);
    copyText(reg->owner, 32, row.owner, row.ind[2]);
    copyText(reg->rowid_column, 32, row.rowid_column, row.ind[3]);
    copyText(reg->description, 64, row.description, row.ind[4]);
    reg->flags = row.flags;
    reg->registration_date = row.date;
    copyText(reg->config_keyword, 32, row.keyword, row.ind[7]);
    // A NULL minimum means that ids start at 1.
    reg->minimum_id = row.ind[8] == -1 ? 1 : row.minimum_id;
    copyText(reg->view_name, 160, row.view, row.ind[9]);
    // Must come last: it may close the statement to meet the cursor budget, and row still refers
    // to the slot's memory until here.
    db_cache_check_max_cursors(conn, slot);
    return 0;
}

// One pipe per registration: id 57 gives "VelZEL_IdPipe57". Sessions of the same Oracle instance
// that use this name share the runs in it; pipes live in memory, so runs left in one are gone
// after a database restart.
std::u16string pipeName(int32_t registration_id) {
    char name[40];
    std::snprintf(name, sizeof name, "VelZEL_IdPipe%d", registration_id);
    return dbsstate::W(name);
}

const char kPipeMessage[] = "Error executing PL/SQL block to access Row ID pipe";

// Runs a pipe block on the registration's row-id pipe with the run start,
// the run count and the pipe call's status bound (in and out), kept in its
// slot.
int pipeBlock(_DB_ConnectionRecord* conn, int slot, int32_t registration_id, const char* block,
              int64_t* s, int32_t* c, int32_t* status) {
    std::u16string name = pipeName(registration_id);
    WCHAR pipe[65] = {0};
    ZES_wstrncpy(pipe, name.c_str(), 64);
    // The start is bound in 8 bytes because row ids are unsigned 32-bit and those above 2147483647
    // would not fit a signed 4-byte value. The pipe name is the only value not read back.
    const dbsstate::KeptValue values[] = {{":id_start", s, 8, oradrv::ext::INT, s},
                                          {":id_count", c, 4, oradrv::ext::INT, c},
                                          {":pipe_name", pipe, sizeof pipe, oradrv::ext::STR},
                                          {":pipe_result", status, 4, oradrv::ext::INT, status}};
    return dbsstate::runKeptBlock(conn, slot, block, dbsstate::W(kPipeMessage), values, 4);
}

// Puts the run start .. start + count - 1 into the pipe. The block resets the session's message
// buffer first, since packing appends to whatever is there, and packs start before count, the
// order in which the receiver unpacks them. The send waits up to 4 seconds for room.
int sendRun(_DB_ConnectionRecord* conn, int32_t registration_id, uint32_t start, int32_t count) {
    int64_t s = start;
    int32_t c = count, status = 0;
    int rc = pipeBlock(
        conn, DB_CUR_ROWID_RANGE_RETURN_TO_PIPE, registration_id,
        "DECLARE pipe_result  INTEGER; temporary    INTEGER; BEGIN /* VelZEL plsql */ "
        "DBMS_PIPE.RESET_BUFFER; temporary := :id_start; DBMS_PIPE.PACK_MESSAGE (temporary); "
        "temporary := :id_count; DBMS_PIPE.PACK_MESSAGE (temporary); pipe_result := "
        "DBMS_PIPE.SEND_MESSAGE (:pipe_name,4); :pipe_result := pipe_result;:sql_code := "
        "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
        ":error_string := SQLERRM; END;",
        &s, &c, &status);
    if (rc != 0)
        return rc;
    // A send that times out raises no exception, so the block itself reports success and only this
    // status tells that the run was not stored. It is recorded on the connection as the external
    // error.
    if (status != 0) {
        ZE_ERRORW& x = conn->xerr;
        std::memset(&x, 0, sizeof x);
        x.zel_error = ZE_DBMS_ERROR;
        x.ext_error = status;
        char text[160];
        std::snprintf(text, sizeof text, "Error code (%d) on send to pipe VelZEL_IdPipe%d", status,
                      registration_id);
        ZES_wstrncpy(x.err_msg1, dbsstate::W(text).c_str(), ZE_ERR_MSG1_LEN - 1);
        ZES_print_zelerr(conn->error_log, 0, "%s\n", text);
        return ZE_DBMS_ERROR;
    }
    return 0;
}

// Decides whether this session may create the missing sequence. If the current user can't be read,
// the answer is no.
bool ownsTable(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (DB_instance_get_current_user(conn, user) != 0)
        return false;
    return ZES_wstrcasecmp(user, reg->owner) == 0;
}

} // namespace

int DBS_registration_get_by_id(_DB_ConnectionRecord* conn, int32_t registration_id,
                               ZE_REGINFO* reg) {
    if (reg == nullptr)
        return ZE_INVALID_POINTER;
    try {
        // The text depends only on the instance owner; the id travels as a bind, so the kept
        // statement serves any registration.
        std::u16string sql = dbsstate::withOwner(conn, "SELECT /* OVIN VLM_7 */ ") +
                             dbsstate::withOwner(conn, kColumns) + u"WHERE registration_id = :id";
        int32_t id = registration_id;
        return lookup(conn, DB_CUR_TABLE_REGISTRY_BY_ID, sql, &id, nullptr, nullptr, reg);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// The names are compared in SQL exactly as given, so they must already have the case stored in the
// registry. The parameters here are table, then owner, while lookup takes them the other way
// round.
int S_query_registry_table_by_name(_DB_ConnectionRecord* conn, const WCHAR* table,
                                   const WCHAR* owner, ZE_REGINFO* reg) {
    if (reg == nullptr || table == nullptr || owner == nullptr)
        return ZE_INVALID_POINTER;
    try {
        std::u16string sql = dbsstate::withOwner(conn, "SELECT /* OVIN VLM_6 */ ") +
                             dbsstate::withOwner(conn, kColumns) +
                             u"WHERE owner = :owner AND table_name = :table_name";
        return lookup(conn, DB_CUR_TABLE_REGISTRY_BY_NAME, sql, nullptr, owner, table, reg);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DBS_registration_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* qualified_name,
                                 ZE_REGINFO* reg) {
    if (reg == nullptr || qualified_name == nullptr)
        return ZE_INVALID_POINTER;
    // The database part is parsed out but plays no role in the search.
    WCHAR database[DB_NAME_OUT_UNITS], owner[DB_OWNER_UNITS + 1], table[DB_TABLE_UNITS + 1];
    int rc = DB_table_parse_name(conn, qualified_name, database, owner, table);
    if (rc != 0)
        return rc;
    return S_query_registry_table_by_name(conn, table, owner, reg);
}

// Takes one run out of the pipe without waiting (timeout 0). Receiving removes the message, so the
// ids now belong to this caller, even if it passed null for an output. The block's exception
// handler resets the message buffer, so that a half-unpacked message does not stay behind for the
// session's next pipe call.
int S_get_rowid_range_from_pipe(_DB_ConnectionRecord* conn, int32_t registration_id,
                                uint32_t* start_out, int32_t* count_out) {
    try {
        int64_t s = 0;
        int32_t c = 0, status = 0;
        int rc = pipeBlock(
            conn, DB_CUR_ROWID_RANGE_FROM_PIPE, registration_id,
            "DECLARE pipe_result  INTEGER; temporary    INTEGER; BEGIN /* VelZEL plsql */ "
            "pipe_result := DBMS_PIPE.RECEIVE_MESSAGE (:pipe_name,0); :pipe_result := "
            "pipe_result;IF pipe_result = 0 THEN DBMS_PIPE.UNPACK_MESSAGE (temporary); "
            ":id_start := temporary; DBMS_PIPE.UNPACK_MESSAGE (temporary); :id_count := "
            "temporary; END IF;:sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS "
            "THEN DBMS_PIPE.RESET_BUFFER; :sql_code := SQLCODE; :error_string := SQLERRM; "
            "END;",
            &s, &c, &status);
        if (rc != 0)
            return rc;
        // Any non-zero receive status is reported as an empty pipe, and the outputs are left
        // untouched.
        if (status != 0)
            return DB_REG_PIPE_EMPTY;
        if (start_out != nullptr)
            *start_out = static_cast<uint32_t>(s);
        if (count_out != nullptr)
            *count_out = c;
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Gives back ids that were drawn but not used, so that the next request can have them. The run is
// sent as given, without a check of its range.
int DBS_registration_return_rowid_range(_DB_ConnectionRecord* conn, int32_t registration_id,
                                        uint32_t start, int32_t count) {
    try {
        return sendRun(conn, registration_id, start, count);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Takes runs out and drops them until the pipe is empty. The ids are discarded for good, and runs
// that other sessions send meanwhile are dropped as well.
int DBS_registration_clear_rowids(_DB_ConnectionRecord* conn, int32_t registration_id) {
    for (;;) {
        uint32_t s = 0;
        int32_t c = 0;
        int rc = S_get_rowid_range_from_pipe(conn, registration_id, &s, &c);
        if (rc == DB_REG_PIPE_EMPTY)
            return 0;
        if (rc != 0)
            return rc;
    }
}

// Returns one contiguous run, which may be shorter or longer than wanted, so the caller must go by
// count_out and ask again if it needs more. Each draw from the sequence is taken to own block ids
// from its value on; block must therefore equal the sequence's increment, or neighbouring draws
// would overlap.
int DBS_registration_get_rowid_range(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int32_t wanted, int32_t block, uint32_t* start_out,
                                     int32_t* count_out) {
    if (reg == nullptr || start_out == nullptr || count_out == nullptr)
        return ZE_INVALID_POINTER;
    if (wanted <= 0 || block <= 0)
        return ZE_INVALID_PARAM_VALUE;
    const int64_t m = reg->minimum_id > 0 ? reg->minimum_id : 1;
    // Runs that other servers gave back come first.
    for (;;) {
        uint32_t s = 0;
        int32_t c = 0;
        int rc = S_get_rowid_range_from_pipe(conn, reg->id, &s, &c);
        if (rc == DB_REG_PIPE_EMPTY)
            break;
        if (rc != 0)
            return rc;
        // end is exclusive, and 64-bit values keep the sum from wrapping near the top of the
        // 32-bit range.
        int64_t start = s, end = start + c;
        if (end < m)
            continue;
        // Ids below the registration's minimum are cut off: with minimum 100, the run 90 + 20 ids
        // becomes 100 + 10 ids.
        if (start < m)
            start = m;
        // Drops a run that ends exactly at the minimum, such as 80 + 20 ids with minimum 100, and
        // one sent with a count of 0.
        if (end - start <= 0)
            continue;
        *start_out = static_cast<uint32_t>(start);
        *count_out = static_cast<int32_t>(end - start);
        return 0;
    }
    // Fresh blocks of the sequence.
    WCHAR sequence[DBS_SEQUENCE_NAME_UNITS] = {0};
    int rc = DBS_registered_table_make_sequence_name(conn, reg->owner, reg->id, sequence);
    if (rc != 0)
        return rc;
    // Rounds up to whole blocks: 40 ids in blocks of 16 take (40 + 15) / 16 = 3 draws, that is 48
    // ids.
    int32_t draws = (wanted + block - 1) / block;
    int64_t run_start = 0, run_count = 0;
    bool created = false;
    for (int32_t i = 0; i < draws; ++i) {
        uint32_t v = 0;
        rc = DBS_sequence_get_nextval(conn, sequence, &v);
        // The sequence is made at its first use. The created flag limits this to one attempt, so a
        // sequence that still can't be found ends in an error instead of a loop.
        if (rc == DBS_SEQUENCE_NOT_FOUND && !created && run_count == 0) {
            if (!ownsTable(conn, reg))
                return DBS_SEQUENCE_NOT_FOUND;
            int32_t max_id = 0;
            // The table may already hold rows, so the sequence has to start above the largest id
            // in use: with a maximum of 500 and minimum 1 it starts at 501.
            if (reg->rowid_column[0] != 0) {
                std::u16string table = std::u16string(reg->owner) + u"." + reg->table;
                rc = DBS_table_get_max_id(conn, table.c_str(), reg->rowid_column, &max_id);
                if (rc != 0)
                    return rc;
            }
            int64_t first = static_cast<int64_t>(max_id) + 1 > m ? max_id + 1 : m;
            // Tables flagged for single row ids step by 1 without a cache, others by 16.
            // DBS_registration_set_increment uses the same two steps and must agree with this.
            bool single = (reg->flags & DB_REG_SINGLE_ROWID) != 0;
            rc = DBS_sequence_create(conn, sequence, static_cast<uint32_t>(first), single ? 1 : 16,
                                     2147483647, 0,
                                     single ? DBS_SEQUENCE_NOCACHE : DBS_SEQUENCE_DEFAULT_CACHE);
            // "Exists" means that another session created it in the meantime; drawing from that
            // one is just as good.
            if (rc != 0 && rc != DBS_SEQUENCE_EXISTS)
                return rc;
            created = true;
            --i; // the failed draw does not count
            continue;
        }
        if (rc != 0) {
            // The ids collected so far go back to the pipe. The result of that send is ignored,
            // because the draw's error is the one to report.
            if (run_count > 0)
                sendRun(conn, reg->id, static_cast<uint32_t>(run_start),
                        static_cast<int32_t>(run_count));
            return rc;
        }
        // Draws are joined only while they are adjacent. With blocks of 16, draws of 101 and 117
        // give the run 101 to 132; if the next draw is 149, another session took 133, so 149 to
        // 164 goes to the pipe and the loop stops with 32 ids.
        if (run_count == 0) {
            run_start = v;
            run_count = block;
        } else if (v == run_start + run_count) {
            run_count += block;
        } else {
            rc = sendRun(conn, reg->id, v, block);
            if (rc != 0) {
                // The stray block could not be stored; the main run is sent back as well, since
                // the caller gets an error and no ids.
                sendRun(conn, reg->id, static_cast<uint32_t>(run_start),
                        static_cast<int32_t>(run_count));
                return rc;
            }
            break;
        }
    }
    *start_out = static_cast<uint32_t>(run_start);
    *count_out = static_cast<int32_t>(run_count);
    return 0;
}

// Moves the sequence up to the registration's minimum by drawing values and dropping those below
// it; each draw is a call to the database, so a distant minimum takes many. The usable rest of the
// last block goes to the pipe.
int DBS_registration_set_minimum_rowid(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (reg == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR sequence[DBS_SEQUENCE_NAME_UNITS] = {0};
    int rc = DBS_registered_table_make_sequence_name(conn, reg->owner, reg->id, sequence);
    if (rc != 0)
        return rc;
    int32_t increment = 0;
    if ((rc = DBS_sequence_get_increment(conn, sequence, &increment)) != 0)
        return rc;
    if (increment <= 0)
        increment = 1;
    const int64_t m = reg->minimum_id > 0 ? reg->minimum_id : 1;
    int64_t last = 0;
    do {
        uint32_t v = 0;
        if ((rc = DBS_sequence_get_nextval(conn, sequence, &v)) != 0)
            return rc;
        // last is the final id of the block just drawn. With increment 16, minimum 100 and a
        // sequence starting at 1, the draws run 1, 17, up to 97, whose block ends at 112; the run
        // sent is 100 with 13 ids.
        last = static_cast<int64_t>(v) + increment - 1;
    } while (last < m);
    try {
        return sendRun(conn, reg->id, static_cast<uint32_t>(m), static_cast<int32_t>(last - m + 1));
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Sets the sequence's step to what the table's flag asks for. Going to single ids needs extra
// work, because the last value drawn under the old step stands for a whole block, while the new
// step would walk through that same block id by id.
int DBS_registration_set_increment(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (reg == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR sequence[DBS_SEQUENCE_NAME_UNITS] = {0};
    int rc = DBS_registered_table_make_sequence_name(conn, reg->owner, reg->id, sequence);
    if (rc != 0)
        return rc;
    const bool single = (reg->flags & DB_REG_SINGLE_ROWID) != 0;
    int32_t old = 0;
    uint32_t v = 0;
    try {
        if (single) {
            if ((rc = DBS_sequence_get_increment(conn, sequence, &old)) != 0)
                return rc;
            // This draw must precede the change, while its value still stands for old ids. The
            // block goes to the pipe: with old 16 and a draw of 33, ids 33 to 48 are sent.
            if (old != 1) {
                if ((rc = DBS_sequence_get_nextval(conn, sequence, &v)) != 0)
                    return rc;
                if ((rc = sendRun(conn, reg->id, v, old)) != 0)
                    return rc;
            }
        }
        if ((rc = DBS_sequence_set_increment(conn, sequence, single ? 1 : 16)) != 0)
            return rc;
        // Draws past the ids just sent, which would otherwise be handed out twice: in the example,
        // until the value is 49 or more.
        if (single && old != 1) {
            uint32_t w = 0;
            do {
                if ((rc = DBS_sequence_get_nextval(conn, sequence, &w)) != 0)
                    return rc;
            } while (static_cast<int64_t>(w) < static_cast<int64_t>(v) + old);
            // The value that ended the loop is a fresh id already taken from the sequence, so it
            // is sent as a run of one instead of being lost.
            return sendRun(conn, reg->id, w, 1);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}
