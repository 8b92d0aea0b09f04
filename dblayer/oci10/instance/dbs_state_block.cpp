/*
 * Runs PL/SQL blocks that report their outcome through two bound out values, a code and an error
 * text, and turns that outcome into an engine code plus the connection's extended error. A block
 * either runs from a scoped Stmt, through prepareBlock and then executeBlock, or stays prepared in
 * one of the connection's fixed slots, through runKeptBlock. The kept path calls keptStatement,
 * executeBlockSda and keptStatementDone in that order and shares the slot and the cursor count in
 * conn->cache. Both paths meet in executeBlockSda, which hands a non-zero code to packageFailure.
 */
#include "dbs_state_block.h"

#include <cstdlib>
#include <new>

#include "dbcache.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace dbsstate {

// A '%' without a following 'U' is copied as it stands. With the owner ZEL, "%U.zel_util" gives
// "ZEL.zel_util". Building the string can throw std::bad_alloc, which callers have to handle.
std::u16string withOwner(_DB_ConnectionRecord* conn, const char* text) {
    std::u16string out;
    std::u16string owner = W(conn->instance_owner);
    for (const char* p = text; *p != 0; ++p) {
        if (p[0] == '%' && p[1] == 'U') {
            out += owner;
            ++p;
        } else
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    }
    return out;
}

namespace {

// Both binds point into result, so it must stay at the same address for as long as the statement
// is executed.
int bindResult(DB_SDA_DEF* sda, PackageResult* result) {
    int rc = db_sda_bind_by_name(sda, ":sql_code", &result->sql_code, sizeof result->sql_code,
                                 oradrv::ext::INT, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(sda, ":error_string", result->error, sizeof result->error,
                                 oradrv::ext::STR, &result->error_ind, &result->error_len);
    return rc;
}

// The buffer a kept block binds: its out values, then its in values.
struct KeptBuffer {
    PackageResult result;
    alignas(8) unsigned char values[kKeptValues][kKeptValueBytes];
};

// A slot closed with its statement and buffer (and counted out of the
// budget when it was prepared).
void releaseSlot(_DB_ConnectionRecord* conn, CachedStatementSlot* slot) {
    // Only a slot that was fully prepared has been counted, and in_use has to be read before the
    // slot is freed.
    if (slot->in_use)
        --conn->cache.cursors_used;
    db_cache_slot_free(conn, slot);
}

} // namespace

int prepareBlock(Stmt& st, const std::u16string& text, int binds, PackageResult* result) {
    std::memset(result, 0, sizeof *result);
    result->error_len = sizeof result->error;
    // Two more than the caller's own binds, for :sql_code and :error_string.
    st.sda.nbnd_cols = binds + 2;
    int rc = db_sda_prepare_stmt(&st.sda, text.c_str());
    if (rc != 0)
        return rc;
    if (bindResult(&st.sda, result) != 0) {
        dberr(st.sda.conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    return 0;
}

int packageFailure(_DB_ConnectionRecord* conn, const PackageResult& result,
                   const std::u16string& message) {
    ZE_ERRORW& x = conn->xerr;
    std::memset(&x, 0, sizeof x);
    // Both bounds are exclusive: -20037 becomes -37, while -20000, -20999 or -942 give
    // ZE_DBMS_ERROR with the raw code kept in ext_error.
    if (result.sql_code > -20999 && result.sql_code < -20000) {
        x.zel_error = result.sql_code + 20000;
        x.ext_error = 0;
    } else {
        x.zel_error = ZE_DBMS_ERROR;
        x.ext_error = result.sql_code;
    }
    ZES_wstrncpy(x.err_msg1, message.c_str(), ZE_ERR_MSG1_LEN - 1);
    // An indicator of -1 means the text came back null; message 2 then stays empty from the
    // memset.
    if (result.error_ind != -1) {
        // error_len counts bytes, so 80 bytes are 40 units. The count is limited to the buffer,
        // then to the first zero unit, then to the room in err_msg2 less its terminator.
        size_t units = result.error_len / sizeof(WCHAR);
        size_t room = sizeof result.error / sizeof(WCHAR);
        if (units > room)
            units = room;
        size_t n = 0;
        while (n < units && result.error[n] != 0)
            ++n;
        if (n > ZE_ERR_MSG2_LEN - 1)
            n = ZE_ERR_MSG2_LEN - 1;
        std::memcpy(x.err_msg2, result.error, n * sizeof(WCHAR));
        x.err_msg2[n] = 0;
    }
    return x.zel_error;
}

int executeBlockSda(DB_SDA_DEF* sda, PackageResult* result, const std::u16string& message,
                    bool* statement_failed) {
    if (statement_failed != nullptr)
        *statement_failed = false;
    // A kept block reuses this area, so the last run's outcome is cleared and error_len is set
    // back to the full capacity, which a run replaces with the returned length.
    result->sql_code = 0;
    result->error[0] = 0;
    result->error_ind = 0;
    result->error_len = sizeof result->error;
    int rc = db_sda_execute_stmt(sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0) {
        dberr(sda->conn, db_sda_oci_error(sda));
        // Only a failed execution sets the flag. An error reported through :sql_code leaves it
        // false, so a kept slot need not be closed for it.
        if (statement_failed != nullptr)
            *statement_failed = true;
        return ZE_DBMS_ERROR;
    }
    if (result->sql_code == 0)
        return 0;
    return packageFailure(sda->conn, *result, message);
}

int executeBlock(Stmt& st, PackageResult* result, const std::u16string& message) {
    return executeBlockSda(&st.sda, result, message, nullptr);
}

// Names, types and sizes are bound only when the slot is prepared; later calls just copy bytes by
// position. Calls for one index therefore need the same text and the same values in the same order
// and sizes.
int runKeptBlock(_DB_ConnectionRecord* conn, int index, const char* text,
                 const std::u16string& message, const KeptValue* values, int count) {
    if (conn == nullptr || text == nullptr || index < 0 || index >= DB_CUR_COUNT || count < 0 ||
        count > kKeptValues)
        return ZE_INVALID_PARAM_VALUE;
    for (int i = 0; i < count; ++i)
        if (values[i].value == nullptr || values[i].size < 0 || values[i].size > kKeptValueBytes)
            return ZE_INVALID_PARAM_VALUE;
    std::u16string sql;
    try {
        sql = withOwner(conn, text);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    // The setup is a plain function pointer, so the lambda cannot capture and receives the values
    // through this struct.
    struct Binds {
        const KeptValue* values;
        int count;
    } binds{values, count};
    void* memory = nullptr;
    int rc = keptStatement(
        conn, index, sql, sizeof(KeptBuffer), count + 2, 0,
        [](DB_SDA_DEF* sda, void* room, const void* context) {
            auto* buffer = static_cast<KeptBuffer*>(room);
            const auto* b = static_cast<const Binds*>(context);
            int r = bindResult(sda, &buffer->result);
            for (int i = 0; i < b->count && r == 0; ++i)
                r = db_sda_bind_by_name(sda, b->values[i].name, buffer->values[i],
                                        b->values[i].size, b->values[i].type, nullptr, nullptr);
            return r;
        },
        &binds, &memory);
    if (rc != 0)
        return rc;
    auto* buffer = static_cast<KeptBuffer*>(memory);
    for (int i = 0; i < count; ++i) {
        // Clearing the whole cell keeps the tail of an earlier value from showing behind a shorter
        // one.
        std::memset(buffer->values[i], 0, kKeptValueBytes);
        std::memcpy(buffer->values[i], values[i].value, static_cast<size_t>(values[i].size));
    }
    bool failed = false;
    rc = executeBlockSda(&conn->cache.fixed[index].sda, &buffer->result, message, &failed);
    // Copied before keptStatementDone, which may free the buffer. A package error still delivers
    // the out values; a failed statement does not.
    for (int i = 0; i < count && !failed; ++i)
        if (values[i].out != nullptr)
            std::memcpy(values[i].out, buffer->values[i], static_cast<size_t>(values[i].size));
    keptStatementDone(conn, index, failed);
    return rc;
}

// sql, bytes and setup matter only while the slot is unprepared; a prepared slot is reused without
// comparing the text.
int keptStatement(_DB_ConnectionRecord* conn, int index, const std::u16string& sql, size_t bytes,
                  int binds, int defines,
                  int (*setup)(DB_SDA_DEF* sda, void* buffer, const void* context),
                  const void* context, void** buffer_out) {
    if (conn == nullptr || index < 0 || index >= DB_CUR_COUNT || buffer_out == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    *buffer_out = nullptr;
    CachedStatementSlot* slot = &conn->cache.fixed[index];
    if (slot->in_use) {
        if (conn->stmt_trace != nullptr)
            ++conn->stmt_trace->cache_hits;
    } else {
        if (slot->bind_buffer == nullptr) {
            slot->bind_buffer = std::calloc(1, bytes);
            if (slot->bind_buffer == nullptr)
                return ZE_OUT_OF_SVMEM;
        }
        db_sda_init(conn, &slot->sda);
        slot->sda.nbnd_cols = binds;
        slot->sda.ndfn_cols = defines;
        int rc = db_sda_prepare_stmt(&slot->sda, sql.c_str());
        if (rc != 0) {
            // The slot is not yet counted in cursors_used, so it is freed directly instead of
            // through releaseSlot.
            db_cache_slot_free(conn, slot);
            return rc;
        }
        if (setup != nullptr && setup(&slot->sda, slot->bind_buffer, context) != 0) {
            dberr(conn, db_sda_oci_error(&slot->sda));
            db_cache_slot_free(conn, slot);
            return ZE_DBMS_ERROR;
        }
        slot->in_use = 1;
        slot->hits = 0;
        ++conn->cache.cursors_used;
        if (conn->stmt_trace != nullptr) {
            ++conn->stmt_trace->cache_misses;
            slot->traced_text = ZES_wstrdup(sql.c_str());
            if (slot->traced_text == nullptr) {
                // By now the slot is in use and counted, so the count has to be taken back as
                // well.
                releaseSlot(conn, slot);
                return ZE_OUT_OF_SVMEM;
            }
        }
    }
    ++slot->hits;
    *buffer_out = slot->bind_buffer;
    return 0;
}

// Ends each successful keptStatement. The buffer must not be touched afterwards, since either
// branch may close the slot.
void keptStatementDone(_DB_ConnectionRecord* conn, int index, bool failed) {
    if (conn == nullptr || index < 0 || index >= DB_CUR_COUNT)
        return;
    CachedStatementSlot* slot = &conn->cache.fixed[index];
    if (failed)
        releaseSlot(conn, slot);
    else
        db_cache_check_max_cursors(conn, slot);
}

} // namespace dbsstate
