// State and version definition writes through the version_util package.
#include "dbstate_def.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "dbcache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbmisc_io.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbutil.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelshape.h"
#include "zelsys.h"
#include "zelwstr.h"

using oradrv::ext::DAT;
using oradrv::ext::INT;
using oradrv::ext::STR;
using oradrv::ext::VNU;

namespace {

// A NUMBER bind: the VARNUM form of a 64-bit id in a 24-byte buffer.
enum { kNumberBytes = 24 };

const char kTail[] = " :sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code "
                     ":= SQLCODE; :error_string := SQLERRM; END;";

std::string block(const char* head) {
    return std::string(head) + kTail;
}

std::u16string failure(const char* procedure) {
    return dbsstate::W(
        (std::string("Error executing stored procedure zel.version_util.") + procedure).c_str());
}

void toNumber(ZE_INT64 value, unsigned char* out) {
    std::memset(out, 0, kNumberBytes);
    db_int64_to_varnumber(value, out);
}

// 0 for a NULL number (length 0) or one that does not fit.
ZE_INT64 fromNumber(const unsigned char* number) {
    int64_t value = 0;
    if (number[0] == 0 || db_varnumber_to_int64(number, &value) != 1)
        return 0;
    return value;
}

// Seconds since the epoch as a DATE of the local time, and back.
void toDate(LONG seconds, unsigned char* date) {
    struct tm t;
    std::memset(&t, 0, sizeof t);
    ZES_localtime(static_cast<time_t>(seconds), &t);
    db_zel_date_to_dbms(&t, date);
}

LONG fromDate(const unsigned char* date) {
    struct tm t;
    std::memset(&t, 0, sizeof t);
    db_dbms_to_zel_date(date, &t);
    t.tm_isdst = -1;
    return static_cast<LONG>(std::mktime(&t));
}

// A DATE that the database overwrites: out dates go in as a valid value.
void placeholderDate(unsigned char* date) {
    toDate(0, date);
}

// The parent of a new state: the last id of the record's lineage, 0 when it
// has none. -65 for a lineage that does not decode.
int lineageParent(const ZE_STATEINFO* state, ZE_INT64* parent) {
    *parent = 0;
    if (state->lineage == nullptr || state->lineage_length <= 0)
        return 0;
    const unsigned char* p = state->lineage;
    LONG bytes = 0;
    // The length prefix reads at most 5 bytes; the ids follow it.
    p = ZES_decode_varLONG_bounded(p, p + 5, &bytes);
    if (p == nullptr || bytes < 0)
        return ZE_INVALID_POINTER;
    const unsigned char* end = p + bytes;
    for (LONG i = 0; i < state->lineage_length; ++i) {
        ZE_INT64 id = 0;
        p = ZES_decode_varINT64_bounded(p, end, &id);
        if (p == nullptr)
            return ZE_INVALID_POINTER;
        *parent = id;
    }
    return 0;
}

// A text bound as UTF-16, NULL when empty.
struct StateDefTextBind {
    WCHAR value[129];
    int16_t ind;
    void set(const WCHAR* text, int room) {
        int n = 0;
        for (; text != nullptr && text[n] != 0 && n < room && n < 128; ++n)
            value[n] = text[n];
        value[n] = 0;
        ind = n == 0 ? -1 : 0;
    }
};

int bindText(DB_SDA_DEF* sda, const char* name, StateDefTextBind* t) {
    return db_sda_bind_by_name(sda, name, t->value, sizeof t->value, STR, &t->ind, nullptr);
}

int stateDefBindFailed(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda) {
    dberr(conn, db_sda_oci_error(sda));
    return ZE_DBMS_ERROR;
}

// ---- Kept blocks with an id list -----------------------------------------------------------

// The id table of a kept block, owned by its statement slot: `room`
// entries, bound with `bound` of them.
struct IdTable {
    uint32_t room;
    uint32_t bound;
    uint32_t count;
    unsigned char* values;
    int16_t* ind;
    uint16_t* len;
};

void freeIdTable(_DB_ConnectionRecord*, void* owned) {
    auto* t = static_cast<IdTable*>(owned);
    std::free(t->values);
    std::free(t->ind);
    std::free(t->len);
    std::free(t);
}

// Room for n entries of `size` bytes: 0 or -12; *moved tells whether the
// arrays moved (so that they must be bound again).
int makeRoom(IdTable* t, uint32_t n, int32_t size, bool* moved) {
    *moved = false;
    if (n <= t->room && t->values != nullptr)
        return 0;
    auto* values = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n) * size));
    auto* ind = static_cast<int16_t*>(std::malloc(n * sizeof(int16_t)));
    auto* len = static_cast<uint16_t*>(std::malloc(n * sizeof(uint16_t)));
    if (values == nullptr || ind == nullptr || len == nullptr) {
        std::free(values);
        std::free(ind);
        std::free(len);
        return ZE_OUT_OF_SVMEM;
    }
    std::free(t->values);
    std::free(t->ind);
    std::free(t->len);
    t->values = values;
    t->ind = ind;
    t->len = len;
    t->room = n;
    *moved = true;
    return 0;
}

// The scalar binds of a kept block with an id list (NUMBERs, in order).
enum { kListScalars = 2 };
struct ListBuffer {
    dbsstate::PackageResult result;
    unsigned char scalars[kListScalars][kNumberBytes];
};

struct ListCall {
    int slot;
    const char* text;
    const char* list_name;
    uint16_t element_type; // VNU ids or INT registration ids
    int32_t element_size;
    const char* scalar_names[kListScalars];
    ZE_INT64 scalar_values[kListScalars];
    int scalars;
};

int bindList(DB_SDA_DEF* sda, const ListCall* call, IdTable* t) {
    t->bound = t->count;
    return db_sda_bind_array_by_name(sda, call->list_name, t->values, call->element_size,
                                     call->element_type, t->ind, t->len, t->room, &t->count, 0,
                                     nullptr);
}

// Runs a block kept in its statement slot with an id list: prepared with
// its binds at the first use; a later call grows the list when it needs
// more room and binds it again when its count differs from the one bound
// last, so that the procedure receives exactly the call's ids.
int runListBlock(_DB_ConnectionRecord* conn, const ListCall& call, const void* ids, LONG count,
                 const std::u16string& message) {
    CachedStatementSlot* slot = &conn->cache.fixed[call.slot];
    if (slot->owned == nullptr) {
        slot->owned = std::calloc(1, sizeof(IdTable));
        if (slot->owned == nullptr)
            return ZE_OUT_OF_SVMEM;
        slot->owned_free = freeIdTable;
    }
    auto* table = static_cast<IdTable*>(slot->owned);
    bool moved = false;
    int rc = makeRoom(table, static_cast<uint32_t>(count), call.element_size, &moved);
    if (rc != 0)
        return rc;
    table->count = static_cast<uint32_t>(count);
    const bool prepared = slot->in_use != 0;
    std::u16string sql;
    try {
        sql = dbsstate::withOwner(conn, block(call.text).c_str());
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    struct Setup {
        const ListCall* call;
        IdTable* table;
    } setup{&call, table};
    void* memory = nullptr;
    rc = dbsstate::keptStatement(
        conn, call.slot, sql, sizeof(ListBuffer), call.scalars + 3, 0,
        [](DB_SDA_DEF* sda, void* room, const void* context) {
            auto* buffer = static_cast<ListBuffer*>(room);
            const auto* s = static_cast<const Setup*>(context);
            int r = db_sda_bind_by_name(sda, ":sql_code", &buffer->result.sql_code,
                                        sizeof buffer->result.sql_code, INT, nullptr, nullptr);
            if (r == 0)
                r = db_sda_bind_by_name(sda, ":error_string", buffer->result.error,
                                        sizeof buffer->result.error, STR, &buffer->result.error_ind,
                                        &buffer->result.error_len);
            for (int i = 0; i < s->call->scalars && r == 0; ++i)
                r = db_sda_bind_by_name(sda, s->call->scalar_names[i], buffer->scalars[i],
                                        kNumberBytes, VNU, nullptr, nullptr);
            if (r == 0)
                r = bindList(sda, s->call, s->table);
            return r;
        },
        &setup, &memory);
    if (rc != 0)
        return rc;
    DB_SDA_DEF* sda = &slot->sda;
    if (prepared && (moved || table->bound != table->count) && bindList(sda, &call, table) != 0) {
        rc = stateDefBindFailed(conn, sda);
        dbsstate::keptStatementDone(conn, call.slot, true);
        return rc;
    }
    auto* buffer = static_cast<ListBuffer*>(memory);
    for (int i = 0; i < call.scalars; ++i)
        toNumber(call.scalar_values[i], buffer->scalars[i]);
    for (LONG i = 0; i < count; ++i) {
        unsigned char* value = table->values + static_cast<size_t>(i) * call.element_size;
        if (call.element_type == VNU) {
            toNumber(static_cast<const ZE_INT64*>(ids)[i], value);
        } else {
            const int32_t id = static_cast<const LONG*>(ids)[i];
            std::memcpy(value, &id, sizeof id);
        }
        table->ind[i] = 0;
        table->len[i] = static_cast<uint16_t>(call.element_size);
    }
    bool failed = false;
    rc = dbsstate::executeBlockSda(sda, &buffer->result, message, &failed);
    dbsstate::keptStatementDone(conn, call.slot, failed);
    if (rc == 0)
        db_transaction_reset(conn);
    return rc;
}

// ---- Kept blocks of a state --------------------------------------------------------------------

// Creates a state (insert or new edit): the new id, lineage name and time.
int newState(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state, bool edit,
             ZE_INT64* new_state_id, ZE_INT64* new_lineage_name, LONG* creation_time) {
    if (conn == nullptr || state == nullptr || new_state_id == nullptr ||
        new_lineage_name == nullptr || creation_time == nullptr)
        return ZE_INVALID_POINTER;
    ZE_INT64 parent = 0;
    int rc = lineageParent(state, &parent);
    if (rc != 0)
        return rc;
    unsigned char parent_number[kNumberBytes], lineage[kNumberBytes];
    unsigned char new_id[kNumberBytes] = {0}, new_lineage[kNumberBytes] = {0};
    unsigned char when[7];
    toNumber(parent, parent_number);
    toNumber(state->lineage_name, lineage);
    placeholderDate(when);
    if (edit) {
        static const char kEdit[] =
            "BEGIN /* VelZEL plsql */ %U.version_util.new_edit_state "
            "(:parent_state_id,:new_state_id,:new_lineage_name, :new_state_time); :sql_code := "
            "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
            ":error_string := SQLERRM; END;";
        dbsstate::KeptValue values[] = {
            {":parent_state_id", parent_number, kNumberBytes, VNU},
            {":new_state_id", new_id, kNumberBytes, VNU, new_id},
            {":new_lineage_name", new_lineage, kNumberBytes, VNU, new_lineage},
            {":new_state_time", when, 7, DAT, when}};
        rc = dbsstate::runKeptBlock(conn, DB_CUR_NEW_EDIT_STATE, kEdit, failure("new_edit"), values,
                                    4);
        if (rc != 0)
            return rc;
        // The caller opens the next user transaction.
        conn->user_transaction = 0;
    } else {
        int32_t open_or_closed = state->closing_time != 0 ? 2 : 1;
        dbsstate::Stmt st(conn);
        dbsstate::PackageResult res;
        rc = dbsstate::prepareBlock(
            st,
            dbsstate::withOwner(conn, block("BEGIN /* VelZEL plsql */ "
                                            "%U.version_util.insert_state (:parent_state_id,"
                                            ":parent_lineage_name,:open_or_closed,:new_state_id,"
                                            ":new_lineage_name,  :new_state_time);")
                                          .c_str()),
            6, &res);
        if (rc != 0)
            return rc;
        DB_SDA_DEF* sda = &st.sda;
        if (db_sda_bind_by_name(sda, ":parent_state_id", parent_number, kNumberBytes, VNU, nullptr,
                                nullptr) != 0 ||
            db_sda_bind_by_name(sda, ":parent_lineage_name", lineage, kNumberBytes, VNU, nullptr,
                                nullptr) != 0 ||
            db_sda_bind_by_name(sda, ":open_or_closed", &open_or_closed, 4, INT, nullptr,
                                nullptr) != 0 ||
            db_sda_bind_by_name(sda, ":new_state_id", new_id, kNumberBytes, VNU, nullptr,
                                nullptr) != 0 ||
            db_sda_bind_by_name(sda, ":new_lineage_name", new_lineage, kNumberBytes, VNU, nullptr,
                                nullptr) != 0 ||
            db_sda_bind_by_name(sda, ":new_state_time", when, 7, DAT, nullptr, nullptr) != 0)
            return stateDefBindFailed(conn, sda);
        rc = dbsstate::executeBlock(st, &res, failure("insert_state"));
        if (rc != 0)
            return rc;
        db_transaction_reset(conn);
    }
    *new_state_id = fromNumber(new_id);
    *new_lineage_name = fromNumber(new_lineage);
    *creation_time = fromDate(when);
    return 0;
}

// The non-kept call blocks: prepared, bound by `bind`, run and released.
template <typename Bind>
int runBlock(_DB_ConnectionRecord* conn, const std::string& text, int binds, const char* procedure,
             Bind bind, bool reset = true) {
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    int rc = 0;
    try {
        rc = dbsstate::prepareBlock(st, dbsstate::withOwner(conn, text.c_str()), binds, &res);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    if (rc != 0)
        return rc;
    if (bind(&st.sda) != 0)
        return stateDefBindFailed(conn, &st.sda);
    rc = dbsstate::executeBlock(st, &res, failure(procedure));
    if (rc == 0 && reset)
        db_transaction_reset(conn);
    return rc;
}

// "owner.name" of a version.
void fullName(StateDefTextBind* t, const WCHAR* owner, const WCHAR* name) {
    WCHAR both[100];
    ZES_wsprintf(both, "%U.%U", owner != nullptr ? owner : u"", name != nullptr ? name : u"");
    t->set(both, 97);
}

int obsolete(_DB_ConnectionRecord* conn, const char* name) {
    if (conn != nullptr && conn->error_log != nullptr)
        ZES_print_zelerr(conn->error_log, 0, "Obsolete function %s() called!\n", name);
    return ZE_FAILURE;
}

} // namespace

// ---- States ------------------------------------------------------------------------------------

int DB_sp_states_def_insert(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                            ZE_INT64* new_state_id, ZE_INT64* new_lineage_name,
                            LONG* creation_time) {
    return newState(conn, state, false, new_state_id, new_lineage_name, creation_time);
}

int DB_sp_states_new_edit(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                          ZE_INT64* new_state_id, ZE_INT64* new_lineage_name, LONG* creation_time) {
    return newState(conn, state, true, new_state_id, new_lineage_name, creation_time);
}

int DB_sp_states_def_delete(_DB_ConnectionRecord* conn, const ZE_INT64* state_ids, LONG count) {
    if (conn == nullptr || (count > 0 && state_ids == nullptr) || count < 0)
        return ZE_INVALID_POINTER;
    if (count == 0)
        return 0; // nothing to delete
    ListCall call{DB_CUR_DELETE_STATE_LIST,
                  "BEGIN /* VelZEL plsql */%U.version_util.delete_states (:state_list);",
                  ":state_list",
                  VNU,
                  kNumberBytes,
                  {},
                  {},
                  0};
    return runListBlock(conn, call, state_ids, count, failure("delete_states"));
}

int DB_sp_states_def_update(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state, LONG* time) {
    if (conn == nullptr || state == nullptr || time == nullptr)
        return ZE_INVALID_POINTER;
    const bool close = state->closing_time != 0;
    static const char kOpen[] =
        "BEGIN /* VelZEL plsql */ %U.version_util.open_state (:state_id,:closing_time); "
        ":sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
        ":error_string := SQLERRM; END;";
    static const char kClose[] =
        "BEGIN /* VelZEL plsql */ %U.version_util.close_state (:state_id,:closing_time); "
        ":sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
        ":error_string := SQLERRM; END;";
    unsigned char id[kNumberBytes], when[7];
    toNumber(state->state_id, id);
    placeholderDate(when);
    dbsstate::KeptValue values[] = {{":state_id", id, kNumberBytes, VNU},
                                    {":closing_time", when, 7, DAT, when}};
    int rc = dbsstate::runKeptBlock(conn, close ? DB_CUR_CLOSE_STATE : DB_CUR_OPEN_STATE,
                                    close ? kClose : kOpen,
                                    failure(close ? "close_state" : "open_state"), values, 2);
    if (rc != 0)
        return rc;
    db_transaction_reset(conn);
    *time = fromDate(when);
    return 0;
}

int DB_sp_states_def_trim_lineage(_DB_ConnectionRecord* conn, const ZE_INT64* state_ids, LONG count,
                                  ZE_INT64 high_state_id, ZE_INT64 low_state_id) {
    if (conn == nullptr || (count > 0 && state_ids == nullptr) || count < 0)
        return ZE_INVALID_POINTER;
    if (count == 0)
        return ZE_INVALID_PARAM_VALUE; // a trim removes at least the low state
    ListCall call{DB_CUR_TRIM_STATE,
                  "BEGIN /* VelZEL plsql */ %U.version_util.trim_state "
                  "(:high_state_id,:low_state_id,:delete_list);",
                  ":delete_list",
                  VNU,
                  kNumberBytes,
                  {":high_state_id", ":low_state_id"},
                  {high_state_id, low_state_id},
                  2};
    return runListBlock(conn, call, state_ids, count, failure("trim_state"));
}

int DB_state_range_delete_ok(_DB_ConnectionRecord* conn, ZE_INT64 start_id, ZE_INT64 end_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    unsigned char start[kNumberBytes], end[kNumberBytes];
    toNumber(start_id, start);
    toNumber(end_id, end);
    return runBlock(
        conn,
        block("BEGIN /* VelZEL plsql */ %U.version_util.range_delete_ok (:start_id,:end_id);"), 2,
        "range_delete_ok",
        [&](DB_SDA_DEF* sda) {
            int r =
                db_sda_bind_by_name(sda, ":start_id", start, kNumberBytes, VNU, nullptr, nullptr);
            return r != 0 ? r
                          : db_sda_bind_by_name(sda, ":end_id", end, kNumberBytes, VNU, nullptr,
                                                nullptr);
        },
        false);
}

int DB_sp_del_mvtables_mod_base_save(_DB_ConnectionRecord* conn, const LONG* registration_ids,
                                     LONG count, ZE_INT64 high_state_id, ZE_INT64 lineage_name) {
    if (conn == nullptr || (count > 0 && registration_ids == nullptr) || count < 0)
        return ZE_INVALID_POINTER;
    if (count == 0)
        return 0; // no table was saved
    ListCall call{DB_CUR_DEL_MVMOD_BASE,
                  "BEGIN /* VelZEL plsql */ "
                  "%U.version_util.del_mvmod_base_save(:reg_id_list,:high_id,:lineage_name);",
                  ":reg_id_list",
                  INT,
                  4,
                  {":high_id", ":lineage_name"},
                  {high_state_id, lineage_name},
                  2};
    return runListBlock(conn, call, registration_ids, count, failure("del_mvmod_base_save"));
}

// ---- Versions -------------------------------------------------------------------------------

int DB_sp_versions_def_insert(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version,
                              LONG unique_name, WCHAR* name_out, LONG in_transaction) {
    if (conn == nullptr || version == nullptr || name_out == nullptr)
        return ZE_INVALID_POINTER;
    std::string text =
        std::string("DECLARE version  %U.version_util.version_record_t; BEGIN /* VelZEL plsql */ "
                    "version.name := :name; version.version_id := :version_id; version.status := "
                    ":status; version.state_id := :state_id; version.description := "
                    ":description; version.parent_name := :parent_name; version.parent_owner := "
                    ":parent_owner; version.parent_version_id := :parent_version_id; "
                    "%U.version_util.insert_version") +
        (in_transaction ? "_in_trans " : " ") + "(version,:name_rule,:new_version_name);" + kTail;
    StateDefTextBind name{}, description{}, parent_name{}, parent_owner{};
    name.set(version->name, 64);
    description.set(version->description, 64);
    parent_name.set(version->parent_name, 64);
    parent_owner.set(version->parent_owner, 32);
    int32_t status = version->access, id = version->id, parent_id = version->parent_id;
    int16_t parent_id_ind = parent_id == 0 ? -1 : 0;
    int32_t rule = unique_name ? 1 : 2;
    unsigned char state[kNumberBytes];
    toNumber(version->state_id, state);
    WCHAR stored[65] = {0};
    int16_t stored_ind = -1;
    uint16_t stored_len = 128;
    int rc = runBlock(conn, text, 10, "insert_version", [&](DB_SDA_DEF* sda) {
        int r = bindText(sda, ":name", &name);
        if (r == 0)
            r = db_sda_bind_by_name(sda, ":status", &status, 4, INT, nullptr, nullptr);
        if (r == 0)
            r = db_sda_bind_by_name(sda, ":version_id", &id, 4, INT, nullptr, nullptr);
        if (r == 0)
            r = db_sda_bind_by_name(sda, ":state_id", state, kNumberBytes, VNU, nullptr, nullptr);
        if (r == 0)
            r = bindText(sda, ":description", &description);
        if (r == 0)
            r = bindText(sda, ":parent_name", &parent_name);
        if (r == 0)
            r = bindText(sda, ":parent_owner", &parent_owner);
        if (r == 0)
            r = db_sda_bind_by_name(sda, ":parent_version_id", &parent_id, 4, INT, &parent_id_ind,
                                    nullptr);
        if (r == 0)
            r = db_sda_bind_by_name(sda, ":name_rule", &rule, 4, INT, nullptr, nullptr);
        if (r == 0)
            r = db_sda_bind_by_name(sda, ":new_version_name", stored, 128, STR, &stored_ind,
                                    &stored_len);
        return r;
    });
    if (rc != 0)
        return rc;
    // The stored name, ended at its returned length (63 units and the
    // terminator at most).
    size_t n = stored_ind == -1 ? 0 : stored_len / sizeof(WCHAR);
    if (n > 63)
        n = 63;
    size_t k = 0;
    while (k < n && stored[k] != 0)
        ++k;
    std::memcpy(name_out, stored, k * sizeof(WCHAR));
    name_out[k] = 0;
    return 0;
}

int DB_sp_versions_def_update(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version) {
    if (conn == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    StateDefTextBind name{}, owner{}, description{};
    name.set(version->name, 64);
    owner.set(version->owner, 32);
    description.set(version->description, 64);
    int32_t status = version->access;
    return runBlock(
        conn,
        block("DECLARE version  %U.version_util.version_record_t; BEGIN /* VelZEL plsql */ "
              "version.name := :name; version.owner := :owner; version.status := :status; "
              "version.description := :description; %U.version_util.update_version (version);"),
        4, "update_version", [&](DB_SDA_DEF* sda) {
            int r = bindText(sda, ":name", &name);
            if (r == 0)
                r = bindText(sda, ":owner", &owner);
            if (r == 0)
                r = db_sda_bind_by_name(sda, ":status", &status, 4, INT, nullptr, nullptr);
            if (r == 0)
                r = bindText(sda, ":description", &description);
            return r;
        });
}

int DB_sp_versions_def_change_state(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version,
                                    ZE_INT64 new_state_id, LONG in_transaction) {
    if (conn == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    std::string text =
        std::string("BEGIN /* VelZEL plsql */ %U.version_util.change_version_state") +
        (in_transaction ? "_in_trans " : " ") + "(:name,:old_state_id,:new_state_id);" + kTail;
    StateDefTextBind name{};
    fullName(&name, version->owner, version->name);
    unsigned char old_state[kNumberBytes], new_state[kNumberBytes];
    toNumber(version->state_id, old_state);
    toNumber(new_state_id, new_state);
    return runBlock(conn, text, 3, "change_version_state", [&](DB_SDA_DEF* sda) {
        int r = bindText(sda, ":name", &name);
        if (r == 0)
            r = db_sda_bind_by_name(sda, ":old_state_id", old_state, kNumberBytes, VNU, nullptr,
                                    nullptr);
        if (r == 0)
            r = db_sda_bind_by_name(sda, ":new_state_id", new_state, kNumberBytes, VNU, nullptr,
                                    nullptr);
        return r;
    });
}

int DB_sp_versions_def_delete(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name) {
    if (conn == nullptr || owner == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    StateDefTextBind full{};
    fullName(&full, owner, name);
    return runBlock(conn, block("BEGIN /* VelZEL plsql */ %U.version_util.delete_version (:name);"),
                    1, "delete_version",
                    [&](DB_SDA_DEF* sda) { return bindText(sda, ":name", &full); });
}

int DB_sp_versions_def_rename(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* old_name,
                              const WCHAR* new_name) {
    if (conn == nullptr || owner == nullptr || old_name == nullptr || new_name == nullptr)
        return ZE_INVALID_POINTER;
    StateDefTextBind o{}, from{}, to{};
    o.set(owner, 32);
    from.set(old_name, 64);
    to.set(new_name, 128); // a name too long is the package's to refuse
    return runBlock(conn,
                    block("BEGIN /* VelZEL plsql */ %U.version_util.rename_version "
                          "(:owner,:old_name,:new_name);"),
                    3, "rename_version", [&](DB_SDA_DEF* sda) {
                        int r = bindText(sda, ":owner", &o);
                        if (r == 0)
                            r = bindText(sda, ":old_name", &from);
                        if (r == 0)
                            r = bindText(sda, ":new_name", &to);
                        return r;
                    });
}

// ---- Plain inserts
// --------------------------------------------------------------------------------

namespace {

// A prepare that fails: -69 when the session is gone, else its status after
// the line in the error log.
int prepareFailed(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, int rc, const char* line) {
    const int code = db_sda_oci_error(sda).code;
    if (code == 3114 || code == 1092) {
        conn->xerr.zel_error = -69;
        return -69;
    }
    if (conn->error_log != nullptr)
        ZES_print_zelerr(conn->error_log, 0, "%s", line);
    return rc;
}

struct Sda {
    DB_SDA_DEF sda;
    explicit Sda(_DB_ConnectionRecord* conn, int binds) {
        std::memset(&sda, 0, sizeof sda);
        db_sda_init(conn, &sda);
        sda.nbnd_cols = binds;
    }
    ~Sda() { db_sda_free(&sda); }
    Sda(const Sda&) = delete;
    Sda& operator=(const Sda&) = delete;
};

} // namespace

int DB_states_def_insert(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state) {
    if (conn == nullptr || state == nullptr)
        return ZE_INVALID_POINTER;
    LONG now = 0;
    int rc = DB_dbms_current_time(conn, &now);
    if (rc != 0)
        return rc;
    unsigned char created[7], closed[7];
    toDate(now, created);
    toDate(now, closed);
    int16_t closed_ind = state->closing_time == 0 ? -1 : 0;
    unsigned char id[kNumberBytes], parent[kNumberBytes], lineage[kNumberBytes];
    toNumber(state->state_id, id);
    toNumber(0, parent);
    toNumber(state->lineage_name, lineage);
    StateDefTextBind owner{};
    owner.set(state->owner, 32);
    const std::u16string sql = dbsstate::withOwner(
        conn, "INSERT INTO %U.states (state_id,                       owner,                       "
              "creation_time,                       closing_time,                       "
              "parent_state_id,                       lineage_name)               VALUES "
              "(:state_id,                       :owner,                       :creation_time,     "
              "                  :closing_time,                       :parent_state_id,          "
              "             :lineage_name)");
    Sda st(conn, 6);
    if ((rc = db_sda_prepare_stmt(&st.sda, sql.c_str())) != 0)
        return prepareFailed(conn, &st.sda, rc, "DB_state_def_insert OCI oparse error.\n");
    if (db_sda_bind_by_name(&st.sda, ":state_id", id, kNumberBytes, VNU, nullptr, nullptr) != 0 ||
        bindText(&st.sda, ":owner", &owner) != 0 ||
        db_sda_bind_by_name(&st.sda, ":creation_time", created, 7, DAT, nullptr, nullptr) != 0 ||
        db_sda_bind_by_name(&st.sda, ":closing_time", closed, 7, DAT, &closed_ind, nullptr) != 0 ||
        db_sda_bind_by_name(&st.sda, ":parent_state_id", parent, kNumberBytes, VNU, nullptr,
                            nullptr) != 0 ||
        db_sda_bind_by_name(&st.sda, ":lineage_name", lineage, kNumberBytes, VNU, nullptr,
                            nullptr) != 0)
        return stateDefBindFailed(conn, &st.sda);
    rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0) {
        const DB_OCI_ERROR error = db_sda_oci_error(&st.sda);
        if (conn->error_log != nullptr) {
            char when[32] = {0};
            const time_t t = static_cast<time_t>(now);
            struct tm local;
            std::memset(&local, 0, sizeof local);
            ZES_localtime(t, &local);
            std::strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y\n", &local);
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_state_def_insert() OCI Exec error (%d).\nstate_id       = "
                             "%lld\nowner          = \"%U\"\ncreation_time  = %sclosing_time   = "
                             "%sparent_state   = %lld\n",
                             error.code, static_cast<long long>(state->state_id), owner.value, when,
                             when, 0LL);
        }
        dberr(conn, error);
        return ZE_DBMS_ERROR;
    }
    return db_transaction_commit(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

int DB_versions_def_insert(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version,
                           LONG unique_name, WCHAR* name_out, void*) {
    if (conn == nullptr || version == nullptr || name_out == nullptr)
        return ZE_INVALID_POINTER;
    const std::u16string sql = dbsstate::withOwner(
        conn, "INSERT INTO %U.versions (name,                         owner,                      "
              "   version_id,                         status,                         state_id,  "
              "                       description,                         parent_name,          "
              "               parent_owner,                         parent_version_id,           "
              "              creation_time)                 VALUES (:name,                     "
              "    :owner,                         :version_id,                         :status, "
              "                        :state_id,                         :description,          "
              "               :parent_name,                         :parent_owner,               "
              "          :parent_version_id,                         SYSDATE)");
    Sda st(conn, 9);
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0)
        return prepareFailed(conn, &st.sda, rc, "DB_version_def_insert OCI oparse error.\n");
    // The name goes in through the caller's buffer, which receives the name
    // stored.
    ZES_wstrncpy(name_out, version->name, 63);
    name_out[63] = 0;
    const size_t base = ZES_wstrlen(name_out);
    StateDefTextBind owner{}, description{}, parent_name{}, parent_owner{};
    owner.set(version->owner, 32);
    description.set(version->description, 64);
    parent_name.set(version->parent_name, 64);
    parent_owner.set(version->parent_owner, 32);
    int32_t id = version->id, parent_id = version->parent_id;
    uint32_t status = static_cast<uint32_t>(version->access);
    int16_t parent_id_ind = parent_id == 0 ? -1 : 0;
    unsigned char state[kNumberBytes];
    toNumber(version->state_id, state);
    if (db_sda_bind_by_name(&st.sda, ":name", name_out, 64 * sizeof(WCHAR), STR, nullptr,
                            nullptr) != 0 ||
        bindText(&st.sda, ":owner", &owner) != 0 ||
        db_sda_bind_by_name(&st.sda, ":version_id", &id, 4, INT, nullptr, nullptr) != 0 ||
        db_sda_bind_by_name(&st.sda, ":status", &status, 4, oradrv::ext::UIN, nullptr, nullptr) !=
            0 ||
        db_sda_bind_by_name(&st.sda, ":state_id", state, kNumberBytes, VNU, nullptr, nullptr) !=
            0 ||
        bindText(&st.sda, ":description", &description) != 0 ||
        bindText(&st.sda, ":parent_name", &parent_name) != 0 ||
        bindText(&st.sda, ":parent_owner", &parent_owner) != 0 ||
        db_sda_bind_by_name(&st.sda, ":parent_version_id", &parent_id, 4, INT, &parent_id_ind,
                            nullptr) != 0)
        return stateDefBindFailed(conn, &st.sda);
    for (int retry = 0;; ++retry) {
        rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT);
        if (rc == 0)
            break;
        const DB_OCI_ERROR error = db_sda_oci_error(&st.sda);
        if (error.code == 1 && unique_name) {
            if (retry == 256)
                return -177; // Version already exists
            // The n-th retry's suffix: 01 to 99, 0a to 9f (the letters a to
            // f after each decimal digit), a0 to ff, and 00 last. A name
            // without room for two more characters keeps its first 61.
            const int n = retry + 1;
            char suffix[12];
            if (n < 100)
                std::snprintf(suffix, sizeof suffix, "%02d", n);
            else if (n < 160)
                std::snprintf(suffix, sizeof suffix, "%02x",
                              10 + 16 * ((n - 100) / 6) + (n - 100) % 6);
            else if (n < 256)
                std::snprintf(suffix, sizeof suffix, "%02x", n);
            else
                std::snprintf(suffix, sizeof suffix, "00");
            const size_t at = base < 61 ? base : 61;
            name_out[at] = static_cast<WCHAR>(suffix[0]);
            name_out[at + 1] = static_cast<WCHAR>(suffix[1]);
            name_out[at + 2] = 0;
            continue;
        }
        if (conn->error_log != nullptr)
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_version_def_insert() OCI Exec error (%d).\nversion_name   = "
                             "\"%U\"\nowner          = \"%U\"\nstatus         = %x\nstate_id     "
                             "  = %lld\ndescription =  = \"%U\"\n",
                             error.code, name_out, owner.value, status,
                             static_cast<long long>(version->state_id), description.value);
        dberr(conn, error);
        return ZE_DBMS_ERROR;
    }
    return db_transaction_commit(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

// ---- Older entries
// -------------------------------------------------------------------------------

int DB_states_def_delete(_DB_ConnectionRecord* conn, ...) {
    return obsolete(conn, "DB_states_def_delete");
}
int DB_states_def_trim_lineage(_DB_ConnectionRecord* conn, ...) {
    return obsolete(conn, "DB_states_def_trim_lineage");
}
int DB_states_def_update(_DB_ConnectionRecord* conn, ...) {
    return obsolete(conn, "DB_states_def_update");
}
int DB_versions_def_change_state(_DB_ConnectionRecord* conn, ...) {
    return obsolete(conn, "DB_versions_def_change_state");
}
int DB_versions_def_delete(_DB_ConnectionRecord* conn, ...) {
    return obsolete(conn, "DB_versions_def_delete");
}
int DB_versions_def_rename(_DB_ConnectionRecord* conn, ...) {
    return obsolete(conn, "DB_versions_def_rename");
}
int DB_versions_def_update(_DB_ConnectionRecord* conn, ...) {
    return obsolete(conn, "DB_versions_def_update");
}
