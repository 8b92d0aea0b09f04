// Row locks: the row-lock table L<n> of a registered table, the row-locking
// mask of a stream, and the adds, removals, conflict checks and reads of
// locks a stream makes.

#include "dbrowlock_io.h"
#include "dbtext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dbdelete.h"
#include "dberror.h"
#include "dbparams.h"
#include "dbs_registry.h"
#include "dbstream.h"
#include "dbtable_util.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

// The row-lock state of a stream.
struct DB_RowLockState {
    // Cleared by a new registration or a changed mask, which makes the next DB_row_lock_init
    // derive everything again. While it is set, that call returns at once.
    int32_t initialised;
    ZE_REGINFO reg;
    std::u16string table;      // owner.table
    std::u16string adds;       // owner.A<n> (versioned)
    std::u16string deletes;    // owner.D<n> (versioned)
    std::u16string lock_table; // owner.L<n>
    std::u16string rowid_column;
    std::u16string user;
    // The one descriptor all statements here share. Preparing a new statement discards the
    // previous one together with its error.
    DB_SDA_DEF sda;
    int32_t sda_ready;
    // Result of DB_row_lock_is_enable for the registration; 0 keeps DB_row_lock_init from building
    // any lock state.
    int32_t possible;
    int32_t versioned;
    int32_t buffered;
    // The state whose rows a versioned table's statements see; -1 until one is given.
    int64_t state_id = -1;
    // Pasted as it stands between the parentheses of an IN, so it must be a ready list of state
    // ids.
    std::u16string lineage;
    // Says that the descriptor and the names exist. Unlike initialised it survives a mask change,
    // and it is what the lock calls test.
    int32_t ready;
    // Derived from the stream's mask. An add needs lock_on and a removal by ids needs unlock_on;
    // DB_row_lock_init refuses a mask that sets both.
    int32_t lock_on;
    int32_t unlock_on;
    int32_t pending_ready;
    int32_t deferred_flush;
    // Limits both the ids put into one statement and the rows taken by one fetch.
    int32_t batch;
    int32_t bind_params; // client conditions take the stream's bind parameters
    // Ids waiting for DB_row_lock_flush. The stream's rowlock_pending mirrors its size and must
    // change with it.
    std::vector<int32_t> pending;
    std::vector<int32_t> fetch_ids;
    std::vector<WCHAR> fetch_users; // batch × 32 units
};

namespace {

// Result codes, the registration flag bits and the two DBMS errors told apart here: 1, a unique
// constraint violated, and 955, a name already used. USER_UNITS is the width of a user slot in
// characters, half its bytes.
enum {
    ZE_ROW_NOT_FOUND = -22,
    ZE_LOCK_CONFLICT = -49,
    ZE_LAYER_EXISTS = -62,
    ZE_OUT_OF_SEQUENCE = -113,
    ZE_NO_ROW_ID_COLUMN = -186,
    ZE_NOT_ZEL_ROW_IDS = -169,
    ZE_INVALID_REGISTRATION_ID = -219,
    ZE_ROWLOCKING_NOT_ENABLED = -224,
    ZE_ROWLOCK_MASK_CONFLICT = -241,
    REG_ROWLOCKING = 0x20,
    REG_HAS_ROWID = 0x1,
    REG_ZEL_ROWID = 0x2,
    REG_MULTIVERSION = 0x8,
    ORA_UNIQUE = 1,
    ORA_NAME_USED = 955,
    USER_UNITS = DB_RL_USER_SLOT_BYTES / 2,
};

// DB_row_lock_init sets up the pending list and the two switches only when the mask has one of
// these bits; the remaining bits leave both switches off.
constexpr int32_t kActionBits = 0x1f;

using dbtext::Arg;
using dbtext::F;

std::u16string U(const char* s) {
    std::u16string out;
    // The step through unsigned char keeps a byte above 127 from being sign-extended into a
    // different character.
    for (; *s; ++s)
        out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return out;
}

// A registration's texts are fixed arrays: up to their terminator.
template <size_t N> std::u16string fixed(const WCHAR (&text)[N]) {
    // N bounds the scan because a text that fills its array has no terminator.
    size_t n = 0;
    while (n < N && text[n])
        ++n;
    return std::u16string(text, n);
}

// The condition text with its leading blanks removed.
std::u16string leftJustified(const WCHAR* where) {
    // Null and blank conditions both come out empty, so callers need a single test for "no
    // condition".
    if (!where)
        return std::u16string();
    while (*where == u' ' || *where == u'\t' || *where == u'\n' || *where == u'\r')
        ++where;
    return std::u16string(where);
}

// A user name goes between quotes in the statements: names are what the
// connection or the caller gives, and a quote in one is doubled.
std::u16string quoted(const std::u16string& name) {
    // A'B becomes A''B, which the DBMS reads back as the one quote inside the literal.
    std::u16string out;
    for (char16_t c : name) {
        out += c;
        if (c == u'\'')
            out += c;
    }
    return out;
}

// Ids 7 and 9 give "7,9,", and the last comma is then dropped. No ids give an empty text, which
// would not be valid inside IN (), so callers pass at least one.
std::u16string idList(const int32_t* ids, int32_t count) {
    std::u16string list;
    for (int32_t i = 0; i < count; ++i) {
        list += F("%d,", {ids[i]});
    }
    if (!list.empty())
        list.pop_back();
    return list;
}

ZE_ERRLOG* rowlockIoLogOf(_DB_StreamRecord* s) {
    return s->conn ? s->conn->error_log : nullptr;
}

void clearErrors(_DB_StreamRecord* s) {
    if (s->conn)
        db_clear_zel_error(s->conn);
    DB_stream_clear_xerr(s);
}

// The stream's descriptor made ready for a new statement with `defines`
// defines (and room for the stream's bind parameters when it binds them).
DB_SDA_DEF* freshSda(_DB_StreamRecord* s, int defines, bool binds = false) {
    // Frees the statement before it, so an error must be read from the descriptor before the next
    // call here. The pointer returned is the same each time: the state's own descriptor.
    DB_RowLockState* r = s->rowlock;
    if (r->sda_ready)
        db_sda_free(&r->sda);
    db_sda_init(s->conn, &r->sda);
    r->sda_ready = 1;
    r->sda.ndfn_cols = defines;
    if (binds)
        r->sda.nbnd_cols = db_stream_parameter_count(s);
    return &r->sda;
}

// The client's condition as a lock statement writes it. While the stream's
// bind parameters are taken (db_row_lock_bind_parameters), its markers are
// renamed as the stream's edit renames them and *binds tells the statement
// to bind this execution's values; else it stands as given. 0 or -12.
int clientCondition(_DB_StreamRecord* s, const WCHAR* where, std::u16string* out, bool* binds) {
    *binds = false;
    out->clear();
    if (!where)
        return 0;
    // A text without markers comes back unconverted and falls through to the plain copy, with
    // *binds still false. That matters because binding a name the statement lacks would fail.
    if (s->rowlock->bind_params && db_stream_parameter_count(s) > 0) {
        WCHAR* converted = nullptr;
        const int rc = db_stream_check_input_binds(s, where, &converted);
        if (rc != 0)
            return rc;
        if (converted) {
            // The copy into *out can throw when memory runs out; the destructor frees the
            // converted text on that path too.
            struct Free {
                WCHAR* p;
                ~Free() { std::free(p); }
            } owned{converted};
            *out = converted;
            *binds = true;
            return 0;
        }
    }
    *out = where;
    return 0;
}

// After a lock statement failed on a column the table lacks (904): the
// client's condition with the attributes of the table's layer's shapes
// reached (SHAPE.LEN > x), as the delete and update roads reach them, in
// *out (for a versioned table, by the feature of each row its state
// holds, read under the alias "b" of the base and adds tables); false when
// that does not apply.
bool shapeAttributesCondition(_DB_StreamRecord* s, const std::u16string& condition,
                              std::u16string* out) {
    // Must run while the failed statement still sits in the descriptor, since the decision rests
    // on its error code. sda_ready guards against reading a descriptor that was never set up.
    DB_RowLockState* r = s->rowlock;
    if (condition.empty() || !r->sda_ready || db_sda_oci_error(&r->sda).code != 904)
        return false;
    WCHAR owner[DB_OWNER_UNITS] = {0}, name[DB_TABLE_UNITS] = {0};
    if (DB_table_parse_name(s->conn, r->table.c_str(), nullptr, owner, name) != 0)
        return false;
    WCHAR target[DB_EDIT_TARGET_UNITS] = {0};
    DB_table_make_name(s->conn, owner, name, target);
    if (r->versioned
            ? !db_delete_shape_attributes_of_alias(s, owner, target, condition.c_str(), u"b", out)
            : !db_delete_shape_attributes_clause(s, owner, target, condition.c_str(), out))
        return false;
    // Reached only when there is a rewritten condition to try. The first attempt's error is
    // dropped so that it does not outlive a successful retry; on the false returns it stays for
    // the caller to report.
    DB_stream_clear_xerr(s);
    db_clear_zel_error(s->conn);
    return true;
}

// The prepared statement's markers bound to the stream's parameters when
// its condition takes them: 0, or -51 / -114 (kept on the stream).
int bindClient(_DB_StreamRecord* s, DB_SDA_DEF* sda, bool binds) {
    return binds ? db_stream_set_parameter_values(s, sda) : 0;
}

// -51 with the DBMS error on the stream.
int streamDbmsError(_DB_StreamRecord* s, DB_SDA_DEF* sda) {
    // The descriptor's own error is preferred. A code of 0 means the failure was not recorded
    // there, and the connection's last error is copied instead.
    DB_OCI_ERROR e = db_sda_oci_error(sda);
    if (e.code != 0)
        db_stream_err(s, e);
    else
        db_copy_dberrno_to_stream(s->conn, s);
    return ZE_DBMS_ERROR;
}

// A negative state means the caller gave none, and the state already held needs no work, so both
// leave the lineage untouched. A new state with a null lineage replaces the number alone.
// Unversioned tables ignore states.
bool stateChanged(DB_RowLockState* r, int64_t state_id, const WCHAR* lineage) {
    if (!r->versioned || state_id < 0 || state_id == r->state_id)
        return false;
    r->state_id = state_id;
    if (lineage)
        r->lineage = lineage;
    return true;
}

// The select of the table's business rows (see the file head).
std::u16string selectClause(DB_RowLockState* r, bool exclude_locked, const WCHAR* extra,
                            const WCHAR* from_override, const WCHAR* where_in, bool ordered) {
    // exclude_locked leaves out rows this user already holds, so locking them again inserts
    // nothing. Rows held by another user are not left out: their insert then hits the lock table's
    // unique ROW_ID, and that is how an add finds a conflict.
    const std::u16string where = leftJustified(where_in);
    const bool has_where = !where.empty();
    const bool has_extra = extra && extra[0];
    if (!r->versioned) {
        std::u16string t = has_extra ? F("SELECT %U.%U, %U", {r->table, r->rowid_column, extra})
                                     : F("SELECT %U.%U", {r->table, r->rowid_column});
        t = F("%U FROM %U",
              {t, from_override && from_override[0] ? std::u16string(from_override) : r->table});
        if (exclude_locked) {
            // With a condition w, table T, key K and lock table L7 the text becomes SELECT T.K,
            // 'U' FROM T WHERE NOT EXISTS (select ROW_ID from L7 where ROW_ID = T.K and USER_NAME
            // = 'U' AND (w)) AND (w). The first w closes the subquery, the second filters the rows
            // selected.
            t += u" WHERE";
            t = F("%U NOT EXISTS (select ROW_ID from %U where ROW_ID = %U.%U and USER_NAME = "
                  "'%U'",
                  {t, r->lock_table, r->table, r->rowid_column, quoted(r->user)});
            t = has_where ? F("%U AND (%U))", {t, where}) : t + u") ";
        }
        if (has_where) {
            t += exclude_locked ? u" AND" : u" WHERE";
            t = F("%U (%U)", {t, where});
        }
        return t;
    }
    // The delete records made in the states of the lineage. Both halves of the union join to them
    // to drop rows that this state no longer holds.
    const std::u16string deletes =
        F("SELECT %U, %U FROM %U WHERE %U IN (%U)",
          {u"ZEL_DELETES_ROW_ID", u"ZEL_STATE_ID", r->deletes, u"DELETED_AT", r->lineage});
    const std::u16string items =
        has_extra ? F("b.%U, %U", {r->rowid_column, extra}) : F("b.%U", {r->rowid_column});
    // The outer join keeps rows without a matching delete record, and IS NULL then keeps just
    // those. A base row therefore disappears as soon as one delete of the lineage names its id.
    std::u16string base =
        F("SELECT %U FROM %U b, (%U) d WHERE b.%U = d.%U(+) AND d.%U IS NULL ",
          {items, r->table, deletes, r->rowid_column, u"ZEL_DELETES_ROW_ID", u"ZEL_STATE_ID"});
    // An added row must match on its state as well. A delete record for row 5 and state 3 removes
    // the version of row 5 added in state 3, while the version added in state 4 stays.
    std::u16string adds =
        F("SELECT %U FROM %U b, (%U) d WHERE b.%U = d.%U(+) AND b.%U = d.%U(+) AND b.%U IN (%U) "
          "AND d.%U IS NULL ",
          {items, r->adds, deletes, r->rowid_column, u"ZEL_DELETES_ROW_ID", u"ZEL_STATE_ID",
           u"ZEL_STATE_ID", u"ZEL_STATE_ID", r->lineage, u"ZEL_STATE_ID"});
    if (exclude_locked) {
        // Same exclusion as in the unversioned form, but reached through the alias b, which names
        // the base table in one half and the adds table in the other. It therefore goes into both
        // halves.
        std::u16string ex = F(
            "NOT EXISTS (SELECT %U FROM %U WHERE %U = b.%U AND %U = '%U'",
            {u"ROW_ID", r->lock_table, u"ROW_ID", r->rowid_column, u"USER_NAME", quoted(r->user)});
        ex = has_where ? F("%U AND (%U))", {ex, where}) : ex + u")";
        base = F("%U AND (%U)", {base, ex});
        adds = F("%U AND (%U)", {adds, ex});
    }
    // The condition is repeated in each half because a WHERE reaches just its own side of the
    // UNION ALL. The parentheses keep an OR in it from escaping the joins.
    if (has_where) {
        base = F("%U AND (%U)", {base, where});
        adds = F("%U AND (%U)", {adds, where});
    }
    std::u16string t = F("%U UNION ALL %U", {base, adds});
    if (ordered)
        t = F("%U ORDER BY %U ASC", {t, r->rowid_column});
    return t;
}

// The conflict query: -49 and the first row id locked by another user.
int conflictWhere(_DB_StreamRecord* s, const std::u16string& condition, int32_t* failed,
                  bool binds = false) {
    // The stream user's own locks are not conflicts, hence USER_NAME != in the query. One row is
    // enough to prove a conflict, and as the query has no ORDER BY, the id reported is whichever
    // the DBMS returns first.
    DB_RowLockState* r = s->rowlock;
    // An empty condition becomes "1 = 1", so the parentheses hold a valid expression and the whole
    // lock table is searched.
    const std::u16string sql =
        F("SELECT   ROW_ID FROM     %U WHERE    USER_NAME != '%U' AND (%U) ",
          {r->lock_table, quoted(r->user), condition.empty() ? U("1 = 1") : condition});
    DB_SDA_DEF* sda = freshSda(s, 1, binds);
    int rc = db_sda_prepare_stmt(sda, sql.c_str());
    if (rc != 0) {
        ZES_print_zelerr(rowlockIoLogOf(s), 0,
                         "S_db_row_lock_conflict_where: OCI oparse error (%d).\n", rc);
        return rc;
    }
    if ((rc = bindClient(s, sda, binds)) != 0)
        return rc;
    int32_t row_id = 0;
    int16_t ind = 0;
    rc = db_sda_define_by_pos(sda, 1, &row_id, 4, oradrv::ext::INT, &ind, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_stmt(sda, 1, DB_EXEC_FETCH);
    // 1403 is the DBMS's "no data found": nobody else holds a matching row.
    if (rc == 1403)
        return 0;
    if (rc != 0) {
        ZES_print_zelerr(rowlockIoLogOf(s), 0,
                         "S_db_row_lock_conflict_where: OCI Define Error (%d).\n", rc);
        return streamDbmsError(s, sda);
    }
    if (sda->rpc < 1)
        return 0;
    // Written on a conflict alone; otherwise the caller's value stands.
    if (failed)
        *failed = row_id;
    return ZE_LOCK_CONFLICT;
}

// The ids of the chunk that exist in the stream's rows: -22 with the first
// missing one.
int checkExist(_DB_StreamRecord* s, const int32_t* ids, int32_t count, const std::u16string& cond,
               int32_t* failed) {
    // Compares the number of rows found with the number asked for, and looks for the missing id
    // only when it falls short.
    DB_RowLockState* r = s->rowlock;
    const std::u16string sql = selectClause(r, false, nullptr, nullptr, cond.c_str(), r->versioned);
    DB_SDA_DEF* sda = freshSda(s, 1);
    int rc = db_sda_prepare_stmt(sda, sql.c_str());
    if (rc != 0)
        return streamDbmsError(s, sda);
    // One slot more than the ids asked for, so the array is never empty and all expected rows fit
    // into the single fetch.
    std::vector<int32_t> found(static_cast<size_t>(count) + 1);
    std::vector<int16_t> inds(found.size());
    rc = db_sda_define_array_by_pos(sda, 1, found.data(), 4, oradrv::ext::INT, inds.data(), nullptr,
                                    4, nullptr);
    if (rc == 0)
        rc = db_sda_execute_stmt(sda, static_cast<uint32_t>(found.size()), DB_EXEC_FETCH);
    if (rc != 0 && rc != 1403)
        return streamDbmsError(s, sda);
    const int32_t got = sda->rpc;
    if (got >= count)
        return 0;
    // The first id of the chunk the found ids (in order) do not hold.
    std::vector<int32_t> sorted(found.begin(), found.begin() + got);
    std::sort(sorted.begin(), sorted.end());
    int32_t j = 0;
    // Both lists are walked once and j does not go back, so ids must be ascending. For ids 3, 5, 8
    // with 3 and 8 found, j stands on 8 when 5 is looked up, and 5 is reported. A repeated id
    // matches the same found row again and is not taken for missing.
    for (int32_t i = 0; i < count; ++i) {
        while (j < got && sorted[j] < ids[i])
            ++j;
        if (j >= got || sorted[j] != ids[i]) {
            if (failed)
                *failed = ids[i];
            return ZE_ROW_NOT_FOUND;
        }
    }
    return 0;
}

// The null user makes the removal act on the stream's own user and go through the select of
// business rows. Passing the state already held, with no lineage, leaves the version selection as
// it is.
int removeChunkOrFlush(_DB_StreamRecord* s, const std::u16string& list) {
    DB_RowLockState* r = s->rowlock;
    const std::u16string cond =
        F("%U IN (%U)", {r->versioned ? r->rowid_column : U("ROW_ID"), list});
    return DB_row_lock_remove_by_query(s, nullptr, r->state_id, nullptr, nullptr, nullptr,
                                       cond.c_str());
}

// A -51 whose DBMS error the stream has not recorded takes the connection's.
int takeConnError(_DB_StreamRecord* s, int rc) {
    // Only when the stream has no extended error yet, so a more exact one taken from the
    // descriptor is not overwritten.
    if (rc == ZE_DBMS_ERROR && s->xerr.ext_error == 0)
        db_copy_dberrno_to_stream(s->conn, s);
    return rc;
}

bool ready(_DB_StreamRecord* s) {
    return s && s->rowlock && s->rowlock->ready;
}

// Takes back the emptied state that db_row_lock_free parked before allocating a new one. Returns
// null when memory runs out.
DB_RowLockState* stateOf(_DB_StreamRecord* s) {
    if (!s->rowlock && s->rowlock_spare) {
        s->rowlock = s->rowlock_spare;
        s->rowlock_spare = nullptr;
    }
    if (!s->rowlock) {
        // The empty parentheses matter: they zero the plain integers, so flags such as ready and
        // sda_ready start at 0.
        s->rowlock = new (std::nothrow) DB_RowLockState();
        if (s->rowlock)
            s->rowlock->state_id = -1;
    }
    return s->rowlock;
}

// Shared road of the adds and removals by id. The ids either wait in the pending list or go to the
// DBMS at once in chunks; in the direct case the conflict check comes first for both actions.
int addOrRemoveByIds(_DB_StreamRecord* s, bool add, int32_t count, const int32_t* ids,
                     int64_t state_id, const WCHAR* lineage, int32_t* failed) {
    if (!s)
        return ZE_INVALID_POINTER;
    clearErrors(s);
    if (!ready(s))
        return ZE_ROWLOCKING_NOT_ENABLED;
    DB_RowLockState* r = s->rowlock;
    // The action must be one that the mask prepared in DB_row_lock_init; a lock request on an
    // unlocking stream is out of sequence, and the reverse too.
    if (add ? !r->lock_on : !r->unlock_on)
        return ZE_OUT_OF_SEQUENCE;
    if (failed)
        *failed = 0;
    if (count < 0 || (count > 0 && !ids))
        return ZE_INVALID_PARAM_VALUE;
    // Before any statement is built, because the selects take their lineage from the state.
    stateChanged(r, state_id, lineage);
    try {
        // No check is made when an id is queued; conflicts come up at the flush. With a batch of
        // 100 and an empty list, 250 ids cause two flushes and leave 50 waiting for a later one.
        if (r->buffered) {
            for (int32_t i = 0; i < count; ++i) {
                r->pending.push_back(ids[i]);
                s->rowlock_pending = static_cast<int32_t>(r->pending.size());
                if (static_cast<int32_t>(r->pending.size()) >= r->batch) {
                    const int rc = DB_row_lock_flush(s);
                    if (rc != 0)
                        return takeConnError(s, rc);
                }
            }
            return 0;
        }
        // With a batch of 100, 250 ids go out as 100, 100 and 50. A failure ends the loop without
        // undoing the chunks already written, so that is left to the caller's transaction.
        for (int32_t at = 0; at < count; at += r->batch) {
            const int32_t n = count - at < r->batch ? count - at : r->batch;
            const std::u16string list = idList(ids + at, n);
            // For a removal this turns a row locked by someone else into an error; the delete
            // itself is limited to the stream's user and would pass over such a row in silence.
            int rc = conflictWhere(s, F("%U IN (%U)", {u"ROW_ID", list}), failed);
            if (rc == 0 && add) {
                const std::u16string cond = F("%U IN (%U)", {r->rowid_column, list});
                // The insert takes its rows from a select, so an id that does not exist would
                // merely insert nothing. This check makes it an error and names the id.
                rc = checkExist(s, ids + at, n, cond, failed);
                if (rc == 0)
                    rc = db_row_lock_add_by_query(s, 0, nullptr, cond.c_str());
            } else if (rc == 0) {
                rc = removeChunkOrFlush(s, list);
            }
            if (rc != 0)
                return takeConnError(s, rc);
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

} // namespace

int db_make_row_lock_table_name(int32_t registration_id, const WCHAR* owner, WCHAR* name,
                                int capacity) {
    if (!name || capacity <= 0)
        return ZE_INVALID_POINTER;
    // Registration 7 gives "L7", or "GIS.L7" with the owner GIS.
    const std::u16string t =
        owner && owner[0] ? F("%U.L%d", {owner, registration_id}) : F("L%d", {registration_id});
    // Equal is refused too, as the terminator needs a unit: "L7" takes a capacity of 3. Nothing is
    // written to name in that case.
    if (static_cast<int>(t.size()) >= capacity)
        return ZE_INVALID_PARAM_VALUE;
    std::memcpy(name, t.c_str(), (t.size() + 1) * sizeof(WCHAR));
    return 0;
}

// Returns 1 or 0 and puts the first reason that applies into *code. The flags 0x23 pass; 0x21
// lacks the 0x2 bit and gives -169.
int DB_row_lock_is_enable(const ZE_REGINFO* reg, int* code) {
    int c = 0;
    if (!reg)
        c = ZE_INVALID_POINTER;
    else if (reg->id <= 0)
        c = ZE_INVALID_REGISTRATION_ID;
    else if (!(reg->flags & REG_ROWLOCKING))
        c = ZE_ROWLOCKING_NOT_ENABLED;
    else if (!(reg->flags & REG_HAS_ROWID))
        c = ZE_NO_ROW_ID_COLUMN;
    else if (!(reg->flags & REG_ZEL_ROWID))
        c = ZE_NOT_ZEL_ROW_IDS;
    if (code)
        *code = c;
    return c == 0 ? 1 : 0;
}

// A table that cannot have row locks is not an error here: possible becomes 0 and the call returns
// 0. DB_row_lock_init reads that later.
int DB_row_lock_set_reginfo(_DB_StreamRecord* s, const ZE_REGINFO* reg) {
    if (!s)
        return ZE_INVALID_POINTER;
    if (!reg)
        return ZE_INVALID_POINTER;
    if (reg->id < 1)
        return ZE_INVALID_REGISTRATION_ID;
    DB_RowLockState* r = stateOf(s);
    if (!r)
        return ZE_OUT_OF_SVMEM;
    try {
        r->reg = *reg;
        int code = 0;
        r->possible = DB_row_lock_is_enable(reg, &code);
        const std::u16string owner = fixed(reg->owner);
        // Without an owner the names stay bare, and the DBMS resolves them for the connected user.
        auto qualify = [&](const std::u16string& t) {
            return owner.empty() ? t : F("%U.%U", {owner, t});
        };
        if (r->possible) {
            r->table = qualify(fixed(reg->table));
            r->rowid_column = fixed(reg->rowid_column);
            r->lock_table = qualify(F("L%d", {reg->id}));
            r->versioned = (reg->flags & REG_MULTIVERSION) ? 1 : 0;
            if (r->versioned) {
                r->adds = qualify(F("A%d", {reg->id}));
                r->deletes = qualify(F("D%d", {reg->id}));
            }
        } else {
            r->versioned = 0;
            r->lock_table.clear();
            r->rowid_column.clear();
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    // The names have changed, so the next DB_row_lock_init must not return early.
    r->initialised = 0;
    return 0;
}

// Adds the requested bits to the mask the stream already has. The new mask is stored after all
// checks have passed, so a refused request changes nothing.
int DB_stream_set_rowlocking(_DB_StreamRecord* s, int32_t mask, int32_t* lock_only) {
    if (!s)
        return ZE_INVALID_POINTER;
    // Zero does not clear the mask; like a repeated mask it is a successful no-op, and *lock_only
    // is not written.
    if (mask == 0 || mask == s->rowlock_mask)
        return 0;
    if (lock_only)
        *lock_only = 0;
    if (mask >= 512 || !(mask & 0x1ff))
        return ZE_INVALID_PARAM_VALUE;
    // A single request cannot ask for opposite actions. An opposite left by an earlier request is
    // different: it is replaced below.
    if (((mask & DB_RL_LOCK_ON_FETCH) && (mask & DB_RL_UNLOCK_ON_FETCH)) ||
        ((mask & DB_RL_LOCK_ON_UPDATE) && (mask & DB_RL_UNLOCK_ON_UPDATE)))
        return ZE_ROWLOCK_MASK_CONFLICT;
    const int32_t old = s->rowlock_mask;
    // The opposite of each requested action is taken out first, so a stream that locked on fetch
    // and is now asked to unlock on fetch ends with the unlock alone.
    int32_t m = old;
    if (mask & DB_RL_LOCK_ON_FETCH)
        m &= ~DB_RL_UNLOCK_ON_FETCH;
    if (mask & DB_RL_UNLOCK_ON_FETCH)
        m &= ~DB_RL_LOCK_ON_FETCH;
    if (mask & DB_RL_LOCK_ON_UPDATE)
        m &= ~DB_RL_UNLOCK_ON_UPDATE;
    if (mask & DB_RL_UNLOCK_ON_UPDATE)
        m &= ~DB_RL_LOCK_ON_UPDATE;
    m |= mask;
    const int32_t filters = DB_RL_RETURN_MINE | DB_RL_RETURN_OTHERS | DB_RL_RETURN_UNLOCKED;
    // Refuses combinations that leave a fetch nothing it could act on: returning rows others have
    // locked, locking when the sole filter is the user's own locks, or unlocking when the sole
    // filter is unlocked rows. Comparing against all three filter bits means a second filter lifts
    // the last two refusals.
    if (((m & (DB_RL_LOCK_ON_FETCH | DB_RL_UNLOCK_ON_FETCH)) && (m & DB_RL_RETURN_OTHERS)) ||
        (m & (DB_RL_LOCK_ON_FETCH | filters)) == (DB_RL_LOCK_ON_FETCH | DB_RL_RETURN_MINE) ||
        (m & (DB_RL_UNLOCK_ON_FETCH | filters)) ==
            (DB_RL_UNLOCK_ON_FETCH | DB_RL_RETURN_UNLOCKED)) {
        s->rowlock_mask = old;
        return ZE_ROWLOCK_MASK_CONFLICT;
    }
    // Locking without returning rows makes sense just for a stream that acts on fetched rows, so a
    // fetch action must be in the merged mask.
    if (m & DB_RL_LOCK_ONLY) {
        if (!(m & (DB_RL_LOCK_ON_FETCH | DB_RL_UNLOCK_ON_FETCH))) {
            s->rowlock_mask = old;
            return ZE_INVALID_PARAM_VALUE;
        }
        if (lock_only)
            *lock_only = 1;
    }
    s->rowlock_mask = m;
    // lock_on and unlock_on were derived from the old mask; the next DB_row_lock_init derives them
    // again.
    if (s->rowlock)
        s->rowlock->initialised = 0;
    return 0;
}

int DB_stream_get_rowlocking(_DB_StreamRecord* s, int32_t* mask) {
    if (!s || !mask)
        return ZE_INVALID_POINTER;
    *mask = s->rowlock_mask;
    return 0;
}

// Safe to call repeatedly: once initialised, it returns before looking at its arguments. The
// initialised flag is set at the very end, so a call that fails part way is done again in full
// next time.
int DB_row_lock_init(_DB_StreamRecord* s, const ZE_REGINFO* reg, int32_t buffered,
                     int32_t operation_mode, int32_t batch_size, int32_t mask) {
    if (!s || !s->conn)
        return ZE_INVALID_POINTER;
    DB_RowLockState* r = stateOf(s);
    if (!r)
        return ZE_OUT_OF_SVMEM;
    if (r->initialised)
        return 0;
    // The registration is loaded again only when its id differs. Changed flags under the same id
    // need DB_row_lock_set_reginfo.
    if (reg && reg->id != r->reg.id) {
        const int rc = DB_row_lock_set_reginfo(s, reg);
        if (rc != 0)
            return rc;
    }
    int result = 0;
    try {
        if (r->possible) {
            r->buffered = buffered;
            if (operation_mode >= 0 && operation_mode <= DB_STREAM_OP_QUERY)
                s->operation_mode = operation_mode;
            // This clears initialised when the mask changes, which does no harm because the flag
            // is set after it.
            if (mask != 0) {
                const int rc = DB_stream_set_rowlocking(s, mask, nullptr);
                if (rc != 0)
                    return rc;
            }
            r->user = fixed(s->conn->session_user);
            // Done once per state. A later initialisation keeps the descriptor and the ids still
            // pending.
            if (!r->ready) {
                db_sda_init(s->conn, &r->sda);
                r->sda_ready = 1;
                r->ready = 1;
                r->pending.clear();
                s->rowlock_pending = 0;
            }
            int32_t batch = batch_size <= 0 ? DB_RL_BATCH_DEFAULT : batch_size;
            if (batch > DB_RL_BATCH_MAX)
                batch = DB_RL_BATCH_MAX;
            if (batch != r->batch) {
                // A larger batch resizes the fetch buffers and a smaller one keeps them, so they
                // hold at least batch rows, as the array defines require.
                if (batch > r->batch || r->fetch_ids.empty()) {
                    r->fetch_ids.resize(static_cast<size_t>(batch));
                    r->fetch_users.resize(static_cast<size_t>(batch) * USER_UNITS);
                }
                r->batch = batch;
            }
            const int32_t m = s->rowlock_mask;
            if (m & kActionBits) {
                r->pending.reserve(static_cast<size_t>(r->batch));
                r->pending_ready = 1;
                r->deferred_flush = buffered ? 1 : 0;
                r->lock_on =
                    (m & (DB_RL_LOCK_ON_FETCH | DB_RL_LOCK_ON_INSERT | DB_RL_LOCK_ON_UPDATE)) ? 1
                                                                                              : 0;
                r->unlock_on = (m & (DB_RL_UNLOCK_ON_FETCH | DB_RL_UNLOCK_ON_UPDATE)) ? 1 : 0;
                // DB_stream_set_rowlocking compares opposites of the same event, so a mask that
                // locks on update and unlocks on fetch gets past it. It is refused here, since a
                // stream's pending list can serve one action only.
                if (r->lock_on && r->unlock_on)
                    return ZE_ROWLOCK_MASK_CONFLICT;
            } else {
                r->lock_on = r->unlock_on = 0;
            }
        } else {
            // ready is not set on this road, so on a fresh state the lock calls answer -224 even
            // though this returned 0.
            result = r->reg.id < 1 ? ZE_INVALID_REGISTRATION_ID : 0;
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    r->initialised = 1;
    return result;
}

int DB_row_lock_add(_DB_StreamRecord* s, int32_t count, const int32_t* ids, int64_t state_id,
                    const WCHAR* lineage, int32_t* failed) {
    return addOrRemoveByIds(s, true, count, ids, state_id, lineage, failed);
}

int DB_row_lock_remove_by_ids(_DB_StreamRecord* s, int32_t count, const int32_t* ids,
                              int64_t state_id, const WCHAR* lineage, int32_t* failed) {
    return addOrRemoveByIds(s, false, count, ids, state_id, lineage, failed);
}

// Writes the queued ids in one statement. They are cleared after success or after a conflict found
// by the query check; on other failures they stay queued.
int DB_row_lock_flush(_DB_StreamRecord* s) {
    if (!s)
        return ZE_INVALID_POINTER;
    DB_RowLockState* r = s->rowlock;
    if (!r || r->pending.empty())
        return 0;
    if (!r->ready)
        return ZE_ROWLOCKING_NOT_ENABLED;
    try {
        const std::u16string list =
            idList(r->pending.data(), static_cast<int32_t>(r->pending.size()));
        // A query stream asks for conflicts first and drops the whole queue when it finds one, so
        // the same ids do not fail again at the next flush. Other modes learn of a conflicting
        // lock from the insert itself.
        if (s->operation_mode == DB_STREAM_OP_QUERY) {
            int32_t failed = 0;
            const int rc = conflictWhere(s, F("%U IN (%U)", {u"ROW_ID", list}), &failed);
            if (rc == ZE_LOCK_CONFLICT) {
                r->pending.clear();
                s->rowlock_pending = 0;
            }
            if (rc != 0)
                return rc;
        }
        int rc = 0;
        // A versioned query's rows are those of its state: the lineage of
        // its state selection (no edit of the stream gave one).
        const auto* sel = static_cast<const _DB_StateSelect*>(s->state_select);
        // Taken over when no lineage is held yet or the selected state differs from the held one.
        // Without a lineage the versioned select would contain an empty IN ().
        if (r->versioned && sel != nullptr && sel->source_lineage != nullptr &&
            sel->source_lineage[0] != 0 &&
            (r->lineage.empty() || r->state_id != sel->source_state_id)) {
            r->state_id = sel->source_state_id;
            r->lineage = sel->source_lineage;
        }
        // One switch decides for the whole queue, which is why the two may not both be set.
        if (r->lock_on) {
            const std::u16string cond = F("%U IN (%U)", {r->rowid_column, list});
            rc = db_row_lock_add_by_query(s, 0, nullptr, cond.c_str());
        } else if (r->unlock_on) {
            rc = removeChunkOrFlush(s, list);
        }
        if (rc != 0)
            return rc;
        r->pending.clear();
        s->rowlock_pending = 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

// Inserts a lock for each row the select yields, in a single statement. The second parameter is
// ignored.
int db_row_lock_add_by_query(_DB_StreamRecord* s, int32_t, const WCHAR* from_override,
                             const WCHAR* where) {
    if (!ready(s))
        return ZE_ROWLOCKING_NOT_ENABLED;
    DB_RowLockState* r = s->rowlock;
    try {
        std::u16string condition;
        bool binds = false;
        int rc = clientCondition(s, where, &condition, &binds);
        if (rc != 0)
            return rc;
        // The user name becomes a constant second column of the select, so each selected row id
        // arrives paired with its new owner.
        const std::u16string item = F("'%U'", {quoted(r->user)});
        DB_SDA_DEF* sda = nullptr;
        std::u16string joined;
        // The second attempt runs just when the first failed on an unknown column and the
        // condition could be rewritten to reach the shape attributes. binds keeps its first value,
        // so the rewritten statement is bound as well.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::u16string& cond = attempt == 0 ? condition : joined;
            const std::u16string select = selectClause(r, true, item.c_str(), from_override,
                                                       where ? cond.c_str() : nullptr, false);
            const std::u16string sql =
                F("INSERT INTO %U (%U, USER_NAME) (%U) ", {r->lock_table, u"ROW_ID", select});
            sda = freshSda(s, 0, binds);
            rc = db_sda_prepare_stmt(sda, sql.c_str());
            // A failed bind ends the call at once; the binding function has already recorded the
            // error.
            if (rc == 0 && (rc = bindClient(s, sda, binds)) != 0)
                return rc;
            if (rc == 0)
                rc = db_sda_execute_stmt(sda, 1, DB_EXEC_DEFAULT);
            // The order of these tests matters: shapeAttributesCondition reads the failed
            // statement's error and must come before the next pass replaces the descriptor.
            if (rc == 0 || attempt > 0 || !where ||
                !shapeAttributesCondition(s, condition, &joined))
                break;
        }
        if (rc != 0) {
            const DB_OCI_ERROR e = db_sda_oci_error(sda);
            // ROW_ID is unique in the lock table, so this means a selected row is locked already.
            // It is an expected outcome and is not logged, and the row's id is not known here.
            if (e.code == ORA_UNIQUE)
                return ZE_LOCK_CONFLICT;
            ZES_print_zelerr(rowlockIoLogOf(s), 0,
                             "db_row_lock_add_by_query: OCI Define Error (%d).  table = \"%U\" \n",
                             rc, r->lock_table.c_str());
            return streamDbmsError(s, sda);
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

int DB_row_lock_remove_by_query(_DB_StreamRecord* s, const WCHAR* user, int64_t state_id,
                                const WCHAR* lineage, const WCHAR* extra_select,
                                const WCHAR* from_override, const WCHAR* where_in) {
    if (!ready(s))
        return ZE_ROWLOCKING_NOT_ENABLED;
    DB_RowLockState* r = s->rowlock;
    try {
        // A null user stands for the stream's own. Whether one was given also decides below what
        // the condition applies to.
        const std::u16string who = user ? std::u16string(user) : r->user;
        std::u16string condition;
        bool binds = false;
        int rc = clientCondition(s, where_in, &condition, &binds);
        if (rc != 0)
            return rc;
        const std::u16string given = leftJustified(condition.c_str());
        DB_SDA_DEF* sda = nullptr;
        std::u16string joined;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::u16string& where = attempt == 0 ? given : joined;
            std::u16string sql;
            // With a user, an unversioned table and no extra select or source, the condition is
            // applied to the lock rows, so it may name ROW_ID. In the other cases it is applied to
            // the business rows, and the locks of the rows selected are removed.
            if (user && !(extra_select && extra_select[0]) &&
                !(from_override && from_override[0]) && !r->versioned) {
                sql = F("DELETE FROM %U WHERE USER_NAME = '%U' ", {r->lock_table, quoted(who)});
                if (!where.empty())
                    sql = F("%U AND (%U) ", {sql, where});
            } else {
                stateChanged(r, state_id, lineage);
                sql =
                    F("DELETE FROM %U WHERE USER_NAME = '%U' AND %U IN (%U)",
                      {r->lock_table, quoted(who), u"ROW_ID",
                       selectClause(r, false, extra_select, from_override, where.c_str(), false)});
            }
            sda = freshSda(s, 0, binds);
            rc = db_sda_prepare_stmt(sda, sql.c_str());
            if (rc == 0 && (rc = bindClient(s, sda, binds)) != 0)
                return rc;
            if (rc == 0)
                rc = db_sda_execute_stmt(sda, 1, DB_EXEC_DEFAULT);
            // (A condition on the lock rows themselves is not retried.)
            if (rc == 0 || attempt > 0 || (user && !r->versioned) ||
                !shapeAttributesCondition(s, given, &joined))
                break;
        }
        if (rc != 0) {
            ZES_print_zelerr(
                rowlockIoLogOf(s), 0,
                "DB_db_row_lock_remove_by_query: OCI Define Error (%d).  table = \"%U\" \n", rc,
                r->lock_table.c_str());
            return streamDbmsError(s, sda);
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

// Checks in chunks of the batch size and stops at the first chunk with a conflict. *failed is
// written only then.
int DB_row_lock_conflict_by_ids(_DB_StreamRecord* s, int32_t count, const int32_t* ids,
                                int32_t* failed) {
    if (!s)
        return ZE_INVALID_POINTER;
    clearErrors(s);
    if (!ready(s))
        return ZE_ROWLOCKING_NOT_ENABLED;
    if (count < 0 || (count > 0 && !ids))
        return ZE_INVALID_PARAM_VALUE;
    DB_RowLockState* r = s->rowlock;
    try {
        for (int32_t at = 0; at < count; at += r->batch) {
            const int32_t n = count - at < r->batch ? count - at : r->batch;
            const std::u16string cond = u"ROW_ID IN (" + idList(ids + at, n) + u")";
            const int rc = conflictWhere(s, cond, failed);
            if (rc != 0)
                return rc;
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

int DB_row_lock_conflict_by_query(_DB_StreamRecord* s, int64_t state_id, const WCHAR* lineage,
                                  const WCHAR* extra_select, const WCHAR* from_override,
                                  const WCHAR* where, int32_t* failed) {
    if (!s)
        return ZE_INVALID_POINTER;
    clearErrors(s);
    if (!ready(s))
        return ZE_ROWLOCKING_NOT_ENABLED;
    DB_RowLockState* r = s->rowlock;
    try {
        std::u16string client;
        bool binds = false;
        const int rc = clientCondition(s, where, &client, &binds);
        if (rc != 0)
            return rc;
        std::u16string cond;
        // The stream's own condition and the client's must both hold. Each gets its own
        // parentheses, so "a OR b" with "c" becomes "(a OR b) AND (c)".
        if (s->where && s->where[0]) {
            cond = F("(%U)", {s->where});
            if (!client.empty())
                cond = F("%U AND (%U)", {cond, client});
        } else if (!client.empty()) {
            cond = F("(%U)", {client});
        }
        stateChanged(r, state_id, lineage);
        const std::u16string select =
            selectClause(r, false, extra_select, from_override, cond.c_str(), false);
        int out = conflictWhere(s, F("%U IN (%U)", {u"ROW_ID", select}), failed, binds);
        std::u16string joined;
        // A retry is made only when the client's condition is the whole condition, because that is
        // the text being rewritten. A conflict is an answer, not a failure, and is not tried
        // again.
        if (out != 0 && out != ZE_LOCK_CONFLICT && (!s->where || !s->where[0]) &&
            shapeAttributesCondition(s, client, &joined)) {
            const std::u16string again = selectClause(r, false, extra_select, from_override,
                                                      F("(%U)", {joined}).c_str(), false);
            out = conflictWhere(s, F("%U IN (%U)", {u"ROW_ID", again}), failed, binds);
        }
        return out;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Stays in force until switched off or until the state is freed, which resets it. The values are
// read at each statement, so they may change between calls.
int db_row_lock_bind_parameters(_DB_StreamRecord* s, int32_t on) {
    if (!s)
        return ZE_INVALID_POINTER;
    if (!s->rowlock)
        return ZE_ROWLOCKING_NOT_ENABLED;
    s->rowlock->bind_params = on ? 1 : 0;
    return 0;
}

// On success the caller owns two separate blocks, the ids and the names, each released by one
// free. When no lock matches, it returns 0 with a count of 0 and null pointers.
int DB_row_lock_get_where(_DB_StreamRecord* s, const WCHAR* where, int32_t, int32_t want_users,
                          int32_t* count, int32_t** row_ids, WCHAR*** user_names) {
    if (!s || !count || !row_ids)
        return ZE_INVALID_POINTER;
    clearErrors(s);
    *count = 0;
    *row_ids = nullptr;
    if (user_names)
        *user_names = nullptr;
    if (!ready(s))
        return ZE_ROWLOCKING_NOT_ENABLED;
    DB_RowLockState* r = s->rowlock;
    const bool users = want_users && user_names;
    std::vector<int32_t> ids;
    std::vector<std::u16string> names;
    try {
        const std::u16string cond = leftJustified(where);
        const std::u16string sql = F("SELECT   %U FROM     %U WHERE   (%U) ORDER BY ROW_ID ASC",
                                     {users ? U("ROW_ID, USER_NAME") : U("ROW_ID"), r->lock_table,
                                      cond.empty() ? U("1 = 1") : cond});
        DB_SDA_DEF* sda = freshSda(s, users ? 2 : 1);
        int rc = db_sda_prepare_stmt(sda, sql.c_str());
        if (rc != 0) {
            ZES_print_zelerr(rowlockIoLogOf(s), 0,
                             "DB_row_lock_get_where: OCI oparse error (%d).\n", rc);
            return rc;
        }
        // Two halves of batch entries each: the first for the ids, the second for the user names.
        std::vector<int16_t> inds(static_cast<size_t>(r->batch) * 2);
        std::vector<uint16_t> lens(static_cast<size_t>(r->batch));
        rc = db_sda_define_array_by_pos(sda, 1, r->fetch_ids.data(), 4, oradrv::ext::INT,
                                        inds.data(), nullptr, 4, nullptr);
        if (rc == 0 && users)
            rc = db_sda_define_array_by_pos(sda, 2, r->fetch_users.data(), DB_RL_USER_SLOT_BYTES,
                                            oradrv::ext::STR, inds.data() + r->batch, lens.data(),
                                            DB_RL_USER_SLOT_BYTES, nullptr);
        if (rc == 0)
            rc = db_sda_execute_stmt(sda, static_cast<uint32_t>(r->batch), DB_EXEC_FETCH);
        int32_t seen = 0;
        // rpc counts rows since the execute, so each pass takes the difference. With a batch of
        // 100 and 230 locks it reads 100, 200 and 230, and the last 30 rows arrive together with
        // 1403, which is why that code still enters the loop.
        while (rc == 0 || rc == 1403) {
            const int32_t rows = sda->rpc - seen;
            for (int32_t i = 0; i < rows; ++i) {
                ids.push_back(r->fetch_ids[static_cast<size_t>(i)]);
                if (users) {
                    const WCHAR* u = &r->fetch_users[static_cast<size_t>(i) * USER_UNITS];
                    size_t n = 0;
                    // A name that fills its slot has no terminator, so the slot width bounds the
                    // scan.
                    while (n < USER_UNITS && u[n])
                        ++n;
                    names.emplace_back(u, n);
                }
            }
            seen = sda->rpc;
            // No new rows also ends the loop, so it cannot spin when the end is not signalled by
            // 1403.
            if (rc == 1403 || rows == 0)
                break;
            rc = db_sda_fetch(sda, static_cast<uint32_t>(r->batch));
        }
        if (rc != 0 && rc != 1403) {
            ZES_print_zelerr(rowlockIoLogOf(s), 0,
                             "DB_row_lock_get_where: OCI Define Error (%d).\n", rc);
            return streamDbmsError(s, sda);
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    // The results were gathered in vectors first, so the outputs are filled only once everything
    // has been fetched and allocated.
    const size_t n = ids.size();
    if (n == 0)
        return 0;
    auto* out_ids = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
    if (!out_ids)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(out_ids, ids.data(), n * sizeof(int32_t));
    if (users) {
        // One block: the pointers, then a 64-byte slot per name.
        auto* block =
            static_cast<char*>(std::calloc(1, n * sizeof(WCHAR*) + n * DB_RL_USER_SLOT_BYTES));
        if (!block) {
            std::free(out_ids);
            return ZE_OUT_OF_SVMEM;
        }
        // The pointers come first, where the block's alignment suits them. All of them point into
        // the block, so it must be freed as a whole and not name by name.
        auto** ptrs = reinterpret_cast<WCHAR**>(block);
        auto* slots = reinterpret_cast<WCHAR*>(block + n * sizeof(WCHAR*));
        for (size_t i = 0; i < n; ++i) {
            ptrs[i] = slots + i * USER_UNITS;
            // No terminator is copied; for a name shorter than its slot the zeros from calloc
            // supply it.
            std::memcpy(ptrs[i], names[i].data(), names[i].size() * sizeof(WCHAR));
        }
        *user_names = ptrs;
    }
    *row_ids = out_ids;
    *count = static_cast<int32_t>(n);
    return 0;
}

int DB_row_lock_get_by_user(_DB_StreamRecord* s, const WCHAR* user, int32_t* count,
                            int32_t** row_ids, WCHAR*** user_names) {
    if (!s || !user || !count || !row_ids)
        return ZE_INVALID_POINTER;
    if (!user[0])
        return ZE_INVALID_PARAM_VALUE;
    clearErrors(s);
    if (!ready(s))
        return ZE_ROWLOCKING_NOT_ENABLED;
    WCHAR name[USER_UNITS + 1] = {};
    // Cut to the width of a stored name and then put in upper case, as the comparison with
    // USER_NAME is exact.
    ZES_wstrncpy(name, user, USER_UNITS);
    name[USER_UNITS] = 0;
    UPPERCASE(s->conn, name, USER_UNITS + 1);
    int rc = 0;
    try {
        const std::u16string cond = F("USER_NAME = '%U'", {quoted(name)});
        // The names are not fetched, because all rows found carry the name just searched for.
        rc = DB_row_lock_get_where(s, cond.c_str(), 1, 0, count, row_ids, nullptr);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    if (rc != 0 || !user_names)
        return rc;
    *user_names = nullptr;
    const size_t n = static_cast<size_t>(*count);
    if (n == 0)
        return 0;
    // One block: count pointers, then one copy of the name they all address.
    const size_t units = ZES_wstrlen(name) + 1;
    auto* block = static_cast<char*>(std::malloc(n * sizeof(WCHAR*) + units * sizeof(WCHAR)));
    if (!block) {
        // The ids are given back too, so a failing call leaves the caller nothing to free.
        std::free(*row_ids);
        *row_ids = nullptr;
        *count = 0;
        return ZE_OUT_OF_SVMEM;
    }
    auto** ptrs = reinterpret_cast<WCHAR**>(block);
    auto* copy = reinterpret_cast<WCHAR*>(block + n * sizeof(WCHAR*));
    std::memcpy(copy, name, units * sizeof(WCHAR));
    // All entries share one copy, so changing the text through one pointer changes it for all.
    for (size_t i = 0; i < n; ++i)
        ptrs[i] = copy;
    *user_names = ptrs;
    return 0;
}

// The UNIQUE constraint is what makes a lock exclusive: a second lock on a row fails in the DBMS
// whoever asks for it. The name has no owner, so the table is made in the connected user's schema.
// As with other Oracle DDL, open work is committed.
int DB_row_lock_table_create(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (!conn || !reg)
        return ZE_INVALID_POINTER;
    try {
        const std::u16string name = F("L%d", {reg->id});
        const std::u16string sql =
            F("CREATE TABLE %U ( ROW_ID     INTEGER NOT NULL, USER_NAME  NVARCHAR2(32) NOT NULL, "
              "CONSTRAINT L%d_UK1 UNIQUE (ROW_ID))",
              {name, reg->id});
        const int rc = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
        if (rc == 0)
            return 0;
        if (rc == ORA_NAME_USED)
            return ZE_LAYER_EXISTS;
        // Negative codes other than -51 already are results of this library and pass unchanged.
        // What remains is a DBMS failure, logged and returned as -51.
        if (rc < 0 && rc != ZE_DBMS_ERROR)
            return rc;
        ZES_print_zelerr(conn->error_log, 0, "DB_row_lock_table_create: OCI Define Error (%d).\n",
                         rc);
        const std::u16string note = F(" (%U)", {name});
        dberr_append_msg(conn, note.c_str());
        return ZE_DBMS_ERROR;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_row_lock_table_drop(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (!conn || !reg)
        return ZE_INVALID_POINTER;
    // 32 units are ample for "L" and the digits of a 32-bit id.
    WCHAR name[32];
    const int rc = db_make_row_lock_table_name(reg->id, nullptr, name, 32);
    return rc != 0 ? rc : DB_table_drop(conn, name);
}

// Removes the locks of all users at once. TRUNCATE is DDL in Oracle: it commits and cannot be
// rolled back.
int DB_row_lock_table_truncate(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (!conn || !reg)
        return ZE_INVALID_POINTER;
    try {
        const std::u16string sql = F("TRUNCATE TABLE %U", {F("L%d", {reg->id})});
        const int rc = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
        if (rc == 0)
            return 0;
        // A positive DBMS code is turned into -51, while a negative result passes unchanged.
        return rc < 0 ? rc : ZE_DBMS_ERROR;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Ids still pending are discarded, not written, so DB_row_lock_flush must come first when they
// count. The stream's mask is left as it is.
void db_row_lock_free(_DB_StreamRecord* s) {
    if (!s || !s->rowlock)
        return;
    DB_RowLockState* r = s->rowlock;
    // Must come before the state is deleted or made afresh, since either loses the descriptor.
    if (r->sda_ready)
        db_sda_free(&r->sda);
    s->rowlock = nullptr;
    s->rowlock_pending = 0;
    // The stream keeps the emptied state for its next one: a query stream
    // defined again takes one at every definition.
    if (s->rowlock_spare) {
        delete r;
        return;
    }
    // Made afresh in place (one pass over the state, where an assignment
    // of a new one cleared a temporary and then copied it over).
    r->~DB_RowLockState();
    // Zeroes the flags as a new allocation would. With ready, sda_ready and initialised at 0, the
    // parked state needs a full DB_row_lock_init before it serves again.
    new (r) DB_RowLockState();
    r->state_id = -1;
    s->rowlock_spare = r;
}

void db_row_lock_release(_DB_StreamRecord* s) {
    if (!s)
        return;
    // This may park the state as the spare, so the spare is deleted after it. In the reverse order
    // the parked state would be left behind.
    db_row_lock_free(s);
    delete s->rowlock_spare;
    s->rowlock_spare = nullptr;
}
