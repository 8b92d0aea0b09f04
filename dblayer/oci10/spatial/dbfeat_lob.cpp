// Row ids and LOB locators of well-known-binary features: the feature rows
// of a WKB layer are written with an empty BLOB and hand back their row
// ids ("RETURNING ROWID INTO :row_id", through a dynamic out-bind); the
// BLOBs' locators are then selected FOR UPDATE by those row ids, in one
// statement for a whole batch, and each feature's WKB is written into its
// locator.

#include <cstdlib>
#include <cstring>
#include <string>

#include "OraDriver.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbfeat.h"
#include "dbfeat_int.h"
#include "dbobject.h"
#include "dbstream.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelrecords.h"

namespace ext = oradrv::ext;

namespace {

enum { kRowIdBytes = 36 };

// The out-bind callback: row `iter` of the execute returns its row id into
// the writer's buffer of that row.
int32_t rowIdOut(void* ctx, DB_OCI_BIND* bind, uint32_t iter, uint32_t index, void** buffer,
                 uint32_t** length, uint8_t* piece, void** indicator, uint16_t** rcode) {
    (void)bind;
    // The context is the writer, not its arrays, so each call takes the current addresses and
    // arrays regrown between two executes need no new bind.
    auto* f = static_cast<DB_FeatureEdit*>(ctx);
    // An iteration has a buffer for one returned row; a second row, or one past the capacity, ends
    // in an error instead of a write outside the arrays.
    if (!f || index != 0 || int32_t(iter) >= f->lob_capacity)
        return DB_ERR_NO_MEMORY;
    // OCI reads the buffer's room from this length and then stores the returned length in it, so
    // it is set anew for each row.
    f->ret_len[iter] = kRowIdBytes;
    f->ret_ind[iter] = 0;
    std::memset(f->ret_ids[iter], 0, sizeof f->ret_ids[iter]);
    *buffer = f->ret_ids[iter];
    *length = &f->ret_len[iter];
    *piece = DB_ONE_PIECE;
    *indicator = &f->ret_ind[iter];
    *rcode = nullptr;
    return 0;
}

// A nonzero tag marks a descriptor in use. Clearing it makes a second call skip the free, and
// loc_ready at 0 makes the next select prepare, define and bind again.
void freeLocators(DB_FeatureEdit* f) {
    if (f->loc_sda.tag[0] != 0)
        db_sda_free(&f->loc_sda);
    std::memset(&f->loc_sda, 0, sizeof f->loc_sda);
    f->loc_ready = 0;
}

} // namespace

// Capacity only grows, and growing replaces the arrays with zeroed ones without keeping their
// contents. It therefore belongs before db_feature_lob_expect and the batch's execute, not between
// that execute and the select of the locators.
int db_feature_lob_reserve(_DB_StreamRecord* stream, int32_t rows) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || rows < 1)
        return ZE_INVALID_POINTER;
    if (rows <= f->lob_capacity)
        return 0;
    // The prepared select holds the addresses of these arrays in its defines and binds, so it goes
    // before they do.
    freeLocators(f);
    db_oci_LOB_free_descriptors(f->locators, f->lob_capacity);
    f->locators = nullptr;
    const size_t n = size_t(rows);
    auto grow = [n](auto*& p, size_t bytes) {
        std::free(p);
        p = static_cast<std::remove_reference_t<decltype(p)>>(std::calloc(n, bytes));
        return p != nullptr;
    };
    // Capacity stays 0 until everything is allocated. After a failed grow each array pointer is
    // null or a live block, the range checks refuse any row, and the next call starts over.
    f->lob_capacity = 0;
    if (!grow(f->ret_ids, sizeof *f->ret_ids) || !grow(f->ret_len, sizeof *f->ret_len) ||
        !grow(f->ret_ind, sizeof *f->ret_ind) || !grow(f->ph_ids, sizeof *f->ph_ids) ||
        !grow(f->ph_len, sizeof *f->ph_len) || !grow(f->ph_ind, sizeof *f->ph_ind) ||
        !grow(f->loc_fids, sizeof *f->loc_fids) || !grow(f->loc_fid_ind, sizeof *f->loc_fid_ind) ||
        !grow(f->loc_ind, sizeof *f->loc_ind))
        return DB_ERR_NO_MEMORY;
    const int rc = db_oci_LOB_alloc_descriptors(stream->conn, &f->locators, rows);
    if (rc != 0)
        return rc;
    f->lob_capacity = rows;
    return 0;
}

// The pointers are freed but not reset, so the writer's LOB arrays must not be used after this
// call.
void db_feature_lob_free(DB_FeatureEdit* f) {
    freeLocators(f);
    db_oci_LOB_free_descriptors(f->locators, f->lob_capacity);
    std::free(f->ret_ids);
    std::free(f->ret_len);
    std::free(f->ret_ind);
    std::free(f->ph_ids);
    std::free(f->ph_len);
    std::free(f->ph_ind);
    std::free(f->loc_fids);
    std::free(f->loc_fid_ind);
    std::free(f->loc_ind);
}

int S_LOB_bind_returning_rowids(_DB_StreamRecord* stream, DB_SDA_DEF* sda) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !sda)
        return ZE_INVALID_POINTER;
    sda->dyn_ctx = f;
    sda->dyn_ctx_set = 1;
    if (db_sda_bind_at_execute(sda, ":row_id", nullptr, kRowIdBytes, ext::CHR, 1, nullptr,
                               rowIdOut) != 0)
        return db_feature_failed(stream, sda,
                                 "S_LOB_bind_returning_rowids: OCI Bind At Execute Error (%d)\n");
    return 0;
}

// Runs before the execute: a row that returns nothing keeps -1, so a row id left by an earlier
// batch is not taken for its own.
void db_feature_lob_expect(_DB_StreamRecord* stream, int32_t rows) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    for (int32_t i = 0; f && i < rows && i < f->lob_capacity; ++i)
        f->ret_ind[i] = -1;
}

int db_LOB_get_feat_descriptors(_DB_StreamRecord* stream, int32_t n, int32_t* fetched) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !fetched || n < 1 || n > f->lob_capacity)
        return ZE_INVALID_POINTER;
    *fetched = 0;
    // The select names as many row ids as the writer can hold; the ones a
    // batch leaves over are NULL.
    const int32_t count = f->lob_capacity;
    // The statement is reused while the capacity stands, whatever the batch size. With a capacity
    // of 100 and n = 3, three placeholders carry row ids and 97 are NULL, which match no row.
    if (!f->loc_ready || f->loc_count != count) {
        freeLocators(f);
        std::u16string sql =
            u"SELECT fid,points FROM " + std::u16string(f->ftable) + u" WHERE ROWID IN (";
        for (int32_t i = 0; i < count; ++i)
            sql += u" :r" + oradrv::toUtf16(std::to_string(i)) + u",";
        // The last comma becomes the closing bracket: for a count of 2, " :r0, :r1," turns into "
        // :r0, :r1)". There is always one to replace, since n, and so count, is at least 1.
        sql.back() = u')';
        // Feature-id order lets db_feature_lob_write walk its rows forward, and Oracle requires
        // the row to be locked before its LOB is written through the locator.
        sql += u" ORDER BY fid FOR UPDATE";
        int rc = db_feature_prepare(stream, &f->loc_sda, count, 2, sql);
        if (rc != 0)
            return rc;
        f->loc_ready = 1;
        f->loc_count = count;
        char name[16];
        rc = db_sda_define_array_by_pos(&f->loc_sda, 1, f->loc_fids, 4, ext::INT, f->loc_fid_ind,
                                        nullptr, 4, nullptr);
        if (rc == 0)
            rc = db_sda_define_array_by_pos(&f->loc_sda, 2, f->locators, sizeof(OCILobLocator*),
                                            ext::BLOB, f->loc_ind, nullptr, sizeof(OCILobLocator*),
                                            nullptr);
        for (int32_t i = 0; i < count && rc == 0; ++i) {
            std::snprintf(name, sizeof name, ":r%d", int(i));
            // Bound once by address; later executions only change what ph_ids, ph_len and ph_ind
            // contain.
            rc = db_sda_bind_by_name(&f->loc_sda, name, f->ph_ids[i], kRowIdBytes, ext::CHR,
                                     &f->ph_ind[i], &f->ph_len[i]);
        }
        if (rc != 0) {
            rc = db_feature_failed(stream, &f->loc_sda,
                                   "db_LOB_get_feat_descriptors OCI Error (%d)\n");
            freeLocators(f);
            return rc;
        }
    }
    // The row ids the last execute returned, copied once and cleared.
    for (int32_t i = 0; i < count; ++i) {
        const bool given = i < n && f->ret_ind[i] == 0;
        std::memset(f->ph_ids[i], 0, sizeof f->ph_ids[i]);
        if (given) {
            std::memcpy(f->ph_ids[i], f->ret_ids[i], sizeof f->ph_ids[i]);
            f->ph_len[i] = static_cast<uint16_t>(f->ret_len[i]);
            std::memset(f->ret_ids[i], 0, sizeof f->ret_ids[i]);
            f->ret_ind[i] = -1;
        } else {
            f->ph_len[i] = 0;
        }
        f->ph_ind[i] = given ? 0 : -1;
    }
    const int rc = db_sda_execute_and_fetch(&f->loc_sda, uint32_t(count));
    // 1403 is Oracle's "no data found": the fetch asks for count rows and meets it when fewer
    // exist, as with a partly filled batch. Rows that did arrive are counted in rpc.
    if (rc != 0 && rc != 1403) {
        const int code =
            db_feature_failed(stream, &f->loc_sda, "db_LOB_get_feat_descriptors OCI Error (%d)\n");
        freeLocators(f);
        return code;
    }
    *fetched = f->loc_sda.rpc;
    if (*fetched == 0) {
        ZES_print_zelerr(stream->conn->error_log, 0,
                         "db_LOB_get_feat_descriptors::No locators retuned on fetch.\n");
        freeLocators(f);
        return 1403;
    }
    return 0;
}

int db_feature_lob_write(_DB_StreamRecord* stream, int32_t n, const DB_FeatureRow* rows,
                         const uint8_t* points, const int32_t* lengths, const char* who) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !rows || !points || !lengths)
        return ZE_INVALID_POINTER;
    int32_t fetched = 0;
    int rc = db_LOB_get_feat_descriptors(stream, n, &fetched);
    if (rc != 0)
        return rc;
    // Locators come in feature-id order; the rows' WKB follow each other.
    int32_t row = 0;
    int64_t at = 0;
    for (int32_t k = 0; k < fetched; ++k) {
        // The offset grows by each row passed over. With fids 9 and 7 and lengths 10 and 20, the
        // locator of 7 comes first and is found at row 1, offset 10; the search for 9 then reaches
        // the end and restarts at row 0, offset 0.
        while (row < n && rows[row].fid != f->loc_fids[k]) {
            at += lengths[row];
            ++row;
        }
        if (row == n) { // not in buffer order: look from the start
            row = 0;
            at = 0;
            while (row < n && rows[row].fid != f->loc_fids[k])
                at += lengths[row++];
            // A feature id absent from the rows is skipped; row stays at n, so the next locator is
            // searched from the start.
            if (row == n)
                continue;
        }
        uint32_t amount = uint32_t(lengths[row]);
        // LOB offsets count from 1. A row of zero length is passed over, leaving its BLOB as
        // selected.
        if (amount > 0 && db_sda_LOB_write(&f->loc_sda, f->locators[k], points + at, amount, 1,
                                           &amount, ZE_BLOB_TYPE) != 0) {
            // The error is copied out of the descriptor before freeLocators clears it.
            const DB_OCI_ERROR err = db_sda_oci_error(&f->loc_sda);
            ZES_print_zelerr(stream->conn->error_log, 0, who, static_cast<int>(err.code));
            db_stream_err(stream, err);
            freeLocators(f);
            return DB_ERR_DBMS;
        }
    }
    return 0;
}
