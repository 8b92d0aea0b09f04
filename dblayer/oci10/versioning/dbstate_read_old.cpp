// State reads of the older layouts, for the lineage upgrade: the parentage
// of every state, and the states with the lineages that an older release
// kept (a STATE_LINEAGES keyed by state id, or the lineage inside each
// STATES row as LONG RAW or as a LOB).
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dberror.h"
#include "dbobject.h"
#include "dbs_state_block.h"
#include "dbstate_read.h"
#include "dbstate_read_int.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelshape.h"

using oradrv::ext::BLOB;
using oradrv::ext::DAT;
using oradrv::ext::LBI;
using oradrv::ext::STR;
using oradrv::ext::VNU;

namespace dbstread {

// A stored lineage of up to 256 bytes arrives with its row. A longer one costs a second read: by
// ROWID in the LONG RAW form, by further LOB bytes in the other.
enum {
    kRowLineageBytes = 256,
    kRowIdUnits = 18,
    // The largest stored lineage read back (bytes): far above what a state
    // tree holds, below a size whose allocation a damaged length could ask.
    kMaxLineageBytes = 64 * 1024 * 1024,
};

// One pass over the parent links. rows_fetched is the statement's running total, rows_left what
// remains of the current batch, and row_index the next row to hand out. All zero is the closed
// state.
struct ParentageScan {
    int32_t open, at_end, rows_left, row_index, rows_fetched;
    DB_SDA_DEF sda;
    int32_t sda_live;
    uint8_t (*ids)[DB_VARNUM_SLOT];     // 100 each, allocated at the start
    uint8_t (*parents)[DB_VARNUM_SLOT]; // and freed at the end
};

// One batch, a column per array, into which the array fetch writes directly. Its address must stay
// put while the statement lives, because the defines hold pointers into it.
struct OldRows {
    uint8_t state_id[kRows][DB_VARNUM_SLOT];
    WCHAR owner[kRows][kOwnerUnits];
    uint8_t creation_time[kRows][kDateBytes];
    uint8_t closing_time[kRows][kDateBytes];
    int16_t closing_ind[kRows];
    uint8_t lineage_length[kRows][DB_VARNUM_SLOT];
    uint8_t lineage[kRows][kRowLineageBytes];
    // One indicator per row, -1 for a NULL lineage. Both forms use it, while the length and return
    // code below are defined for the LONG RAW form alone.
    int16_t lineage_ind[kRows];
    uint16_t lineage_len[kRows];
    // Oracle's return code for each row's lineage. 1406 means the value was cut to the row's 256
    // bytes, which is how the LONG RAW form notices a long lineage.
    uint16_t lineage_rcode[kRows];
    WCHAR rowid[kRows][kRowIdUnits];
};

// The two forms differ in the select list, in what column 6 is defined as, and in how a lineage
// beyond 256 bytes is completed. The rest of the scan is shared.
enum OldReader { kLongRawReader = 0, kLobReader = 1 };

// The state of a row-lineage scan, used for either form. Closing returns it to all zero, so a
// start can follow a normal end or a failure alike.
struct OldScan {
    int32_t open, at_end, rows_left, row_index, rows_fetched;
    DB_SDA_DEF sda;
    int32_t sda_live;
    OldRows* rows;
    OCILobLocator** lobs; // the LOB reader's 100 locators
    // The LONG RAW reader's re-read of a long lineage by ROWID.
    DB_SDA_DEF reread;
    // Set once the re-read statement is prepared. It is then reused for every long lineage of the
    // scan and freed with the scan's own statement.
    int32_t reread_prepared;
    // The re-read's bind points here, so copying another ROWID into it is enough to aim the next
    // execute at another row.
    WCHAR reread_rowid[kRowIdUnits];
    // The lineage of the row when it is longer than the row's area.
    unsigned char* buffer;
    // The capacity of the buffer, not the length of the lineage in it. It grows to the longest
    // lineage met and does not shrink during a scan.
    int32_t buffer_size;
    int32_t buffer_owned;
};

// The two scans have separate records, so both may be open on a connection at once, and closing
// one leaves the other's position alone.
struct OldScans {
    ParentageScan parentage;
    OldScan old;
};

namespace {

// The reader that the last start of a row-lineage scan succeeded with; one
// for the process, as the upgrade runs one scan at a time.
OldReader g_old_reader = kLongRawReader;

// Makes the record on first use, and returns null without memory. The braces zero it, which the
// close functions rely on: they read the flags and pointers even of a scan that was never started.
OldScans* oldScans(_DB_ConnectionRecord* conn) {
    DB_StateReads* r = reads(conn);
    if (r == nullptr)
        return nullptr;
    if (r->old_scans == nullptr)
        r->old_scans = new (std::nothrow) OldScans{};
    return r->old_scans;
}

// A positive code is Oracle's, so its error is stored on the connection. A negative one is the
// engine's own and is not recorded here. The statement area must still be live, since the error is
// read from it.
int32_t stateReadOldRecordFailure(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, int rc) {
    DB_OCI_ERROR e = db_sda_oci_error(sda);
    if (rc > 0)
        dberr(conn, e);
    return e.code;
}

// Serves both scan records, which share field names but no base type.
template <class Scan> void takeBatch(Scan* s, DB_SDA_DEF* sda, int rc) {
    // The count is cumulative over the statement, so the batch size is the difference from the
    // last total. With 250 rows the totals are 100, 200 and 250, giving batches of 100, 100 and
    // 50.
    const int32_t total = db_sda_get_rpc(sda);
    s->rows_left = total - s->rows_fetched;
    s->rows_fetched = total;
    s->row_index = 0;
    // A short batch is already the last, which saves a fetch. With exactly 200 rows the second
    // batch is full, so a third fetch runs, brings 0 rows and sets the flag.
    if (rc == 1403 || s->rows_left < kRows)
        s->at_end = 1;
}

// ---- Parentage -----------------------------------------------------------------------------

void closeParentage(ParentageScan* s) {
    // Also used on a scan that failed halfway through its start: the flag tells whether there is a
    // statement to free, and free accepts null arrays.
    if (s->sda_live)
        db_sda_free(&s->sda);
    s->sda_live = 0;
    std::free(s->ids);
    std::free(s->parents);
    s->ids = s->parents = nullptr;
    s->open = s->at_end = 0;
    s->rows_left = s->row_index = s->rows_fetched = 0;
}

// The error is recorded first because closing frees the statement area that holds it. The caller
// gets -51 whatever the Oracle code was.
int parentageFailed(_DB_ConnectionRecord* conn, ParentageScan* s, int rc) {
    stateReadOldRecordFailure(conn, &s->sda, rc);
    closeParentage(s);
    return ZE_DBMS_ERROR;
}

// ---- Row lineages ------------------------------------------------------------------------

// Frees the scan's statement and its LONG RAW re-read.
void freeStatements(OldScan* s) {
    // The two statements have separate flags because the re-read is prepared only when a truncated
    // lineage turns up.
    if (s->sda_live)
        db_sda_free(&s->sda);
    s->sda_live = 0;
    if (s->reread_prepared)
        db_sda_free(&s->reread);
    s->reread_prepared = 0;
}

// Releases everything and returns the record to its closed state. The statement goes before the
// locators and rows, as its defines point at them. Any lineage handed out earlier is dangling
// after this.
void closeOld(OldScan* s) {
    freeStatements(s);
    if (s->lobs != nullptr)
        db_oci_LOB_free_descriptors(s->lobs, kRows);
    s->lobs = nullptr;
    std::free(s->rows);
    s->rows = nullptr;
    if (s->buffer_owned)
        std::free(s->buffer);
    s->buffer = nullptr;
    s->buffer_size = s->buffer_owned = 0;
    s->open = s->at_end = 0;
    s->rows_left = s->row_index = s->rows_fetched = 0;
}

// Whether the record's lineage is the scan's (its buffer or a row's area).
bool heldByScan(const OldScan* s, const unsigned char* lineage) {
    if (lineage == nullptr)
        return false;
    if (lineage == s->buffer)
        return true;
    if (s->rows == nullptr)
        return false;
    // A short lineage points into the block of 100 areas of 256 bytes, so a pointer within those
    // 25600 bytes belongs to the scan, whichever row it came from.
    const unsigned char* first = &s->rows->lineage[0][0];
    return lineage >= first && lineage < first + sizeof s->rows->lineage;
}

// The scan closed; a lineage of it that the record still points at goes.
void closeOldFor(OldScan* s, ZE_STATEINFO* state) {
    // The test has to come before the close, which clears the very addresses it compares with. A
    // lineage that the caller allocated itself is left in place.
    if (state != nullptr && heldByScan(s, state->lineage))
        state->lineage = nullptr;
    closeOld(s);
}

// The statement area is passed in because the failure may be the main statement's or the
// re-read's. Its error must be taken before the close frees both.
int oldFailed(_DB_ConnectionRecord* conn, OldScan* s, DB_SDA_DEF* sda, int rc) {
    stateReadOldRecordFailure(conn, sda, rc);
    closeOld(s);
    return ZE_DBMS_ERROR;
}

// The scan's lineage buffer holding at least `bytes`: 0 or -12.
int growBuffer(OldScan* s, int32_t bytes) {
    if (s->buffer != nullptr && s->buffer_size >= bytes)
        return 0;
    // The block may move, so a lineage handed out from the old one is no longer valid. If this
    // fails the old block stays with the scan and is freed when the scan closes.
    auto* grown = static_cast<unsigned char*>(std::realloc(s->buffer, static_cast<size_t>(bytes)));
    if (grown == nullptr)
        return ZE_OUT_OF_SVMEM;
    s->buffer = grown;
    s->buffer_size = bytes;
    s->buffer_owned = 1;
    return 0;
}

// The whole size of an encoded lineage from its first bytes: its byte count
// and the count's own size; 0 when the bytes do not start a lineage.
int32_t wholeSize(const unsigned char* bytes, size_t have) {
    LONG body = 0;
    const unsigned char* after = ZES_decode_varLONG_bounded(bytes, bytes + have, &body);
    if (after == nullptr || body < 0)
        return 0;
    // The count covers the bytes after itself, so its own size is added: a count of 300 stored in
    // 2 bytes gives 302. The sum is made in 64 bits so that a huge count cannot wrap before the
    // limit is tested.
    const int64_t whole = static_cast<int64_t>(body) + (after - bytes);
    // Too large is reported as 0, like an undecodable count. Both callers treat a size no larger
    // than what they already have as an unreadable lineage, so 0 needs no test of its own.
    return whole > kMaxLineageBytes ? 0 : static_cast<int32_t>(whole);
}

// Clears the record first, so its lineage is null until the caller of this function sets one. The
// previous pointer is dropped without a free because it belonged to the scan.
void fillOld(const OldRows& r, int i, ZE_STATEINFO* state) {
    std::memset(state, 0, sizeof *state);
    std::memcpy(state->tag, "StA", 4);
    state->state_id = toInt64(r.state_id[i]);
    size_t n = 0;
    // Copies at most 31 units and leaves room for the terminator, even if the fetched name fills
    // all 32.
    for (; n + 1 < kOwnerUnits && r.owner[i][n] != 0; ++n)
        state->owner[n] = r.owner[i][n];
    state->owner[n] = 0;
    state->creation_time = toSeconds(r.creation_time[i]);
    // A state that is still open has a NULL closing time, indicator -1, and comes back as 0.
    state->closing_time = r.closing_ind[i] == -1 ? 0 : toSeconds(r.closing_time[i]);
    // Taken from the row's own column, not measured from the encoded lineage, so it is filled even
    // when the lineage is NULL.
    state->lineage_length = static_cast<LONG>(toInt64(r.lineage_length[i]));
}

// Starts a row-lineage scan in one form: 0 (the first row is not read yet),
// the prepare's code, -12, -51.
int startOld(_DB_ConnectionRecord* conn, OldScan* s, OldReader form, const WCHAR* where) {
    // A start on an open scan abandons it. The row block and the lineage buffer are kept for
    // reuse; the statements are not, since the form or the where clause may differ.
    if (s->open) {
        freeStatements(s);
        s->open = 0;
    }
    // The other form's locators go; this form's are made again.
    if (s->lobs != nullptr)
        db_oci_LOB_free_descriptors(s->lobs, kRows);
    s->lobs = nullptr;
    if (s->rows == nullptr &&
        (s->rows = static_cast<OldRows*>(std::calloc(1, sizeof(OldRows)))) == nullptr)
        return ZE_OUT_OF_SVMEM;
    // A reused block still holds the last scan's rows, including indicators and return codes that
    // would be taken for this scan's.
    std::memset(s->rows, 0, sizeof *s->rows);
    // The locators must exist before the defines below, which hand Oracle the array of them as the
    // target of column 6.
    if (form == kLobReader) {
        int rc = db_oci_LOB_alloc_descriptors(conn, &s->lobs, kRows);
        if (rc != 0) {
            closeOld(s);
            return rc < 0 ? rc : ZE_OUT_OF_SVMEM;
        }
    }
    s->at_end = 0;
    s->rows_left = s->row_index = s->rows_fetched = 0;
    std::u16string sql;
    try {
        sql = dbsstate::withOwner(conn, form == kLobReader
                                            ? "SELECT state_id,owner,creation_time,closing_time,"
                                              "       lineage_length,lineage FROM %U.states "
                                            : "SELECT state_id,owner,creation_time,closing_time,"
                                              "       lineage_length,lineage,ROWID FROM "
                                              "%U.states ");
        // The clause is appended as it stands, without the word WHERE, and the statement has no
        // binds, so any values must be written into the text.
        if (where != nullptr)
            sql += u"WHERE " + std::u16string(where);
        else
            sql += u"   ";
    } catch (const std::bad_alloc&) {
        closeOld(s);
        return ZE_OUT_OF_SVMEM;
    }
    // The LONG RAW form selects ROWID as a seventh column, needed to find the row again; a LOB is
    // completed through its locator instead.
    int rc = prepareStatement(conn, &s->sda, sql.c_str(), form == kLobReader ? 6 : 7, 0);
    if (rc != 0) {
        closeOld(s);
        return rc;
    }
    // Set only after a successful prepare. A failed one has already freed the area, and closeOld
    // would otherwise free it a second time.
    s->sda_live = 1;
    OldRows& r = *s->rows;
    rc = db_sda_define_array_by_pos(&s->sda, 1, r.state_id, DB_VARNUM_SLOT, VNU, nullptr, nullptr,
                                    DB_VARNUM_SLOT, nullptr);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(&s->sda, 2, r.owner, sizeof r.owner[0], STR, nullptr,
                                        nullptr, sizeof r.owner[0], nullptr);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(&s->sda, 3, r.creation_time, kDateBytes, DAT, nullptr,
                                        nullptr, kDateBytes, nullptr);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(&s->sda, 4, r.closing_time, kDateBytes, DAT, r.closing_ind,
                                        nullptr, kDateBytes, nullptr);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(&s->sda, 5, r.lineage_length, DB_VARNUM_SLOT, VNU, nullptr,
                                        nullptr, DB_VARNUM_SLOT, nullptr);
    // Column 6 decides whether the form fits the table. A mismatch surfaces as an error in the
    // defines or the first fetch, and db_old_state_scan then tries the other form.
    if (rc == 0 && form == kLobReader)
        rc = db_sda_define_array_by_pos(&s->sda, 6, s->lobs, sizeof(OCILobLocator*), BLOB,
                                        r.lineage_ind, nullptr, sizeof(OCILobLocator*), nullptr);
    if (rc == 0 && form == kLongRawReader)
        rc = db_sda_define_array_by_pos(&s->sda, 6, r.lineage, kRowLineageBytes, LBI, r.lineage_ind,
                                        r.lineage_len, kRowLineageBytes, r.lineage_rcode);
    if (rc == 0 && form == kLongRawReader)
        rc = db_sda_define_array_by_pos(&s->sda, 7, r.rowid, sizeof r.rowid[0], STR, nullptr,
                                        nullptr, sizeof r.rowid[0], nullptr);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&s->sda));
        closeOld(s);
        return ZE_DBMS_ERROR;
    }
    rc = db_sda_execute_and_fetch(&s->sda, kRows);
    // 1403 is Oracle's "no data found". Here it means that fewer than 100 rows were left, and
    // those that did arrive still count.
    if (rc != 0 && rc != 1403)
        return oldFailed(conn, s, &s->sda, rc);
    takeBatch(s, &s->sda, rc);
    s->open = 1;
    return 0;
}

// The rest of a LONG RAW lineage, read again by the row's ROWID into the
// scan's buffer.
int rereadLongRaw(_DB_ConnectionRecord* conn, OldScan* s, int i, int32_t whole) {
    // Prepared at the first long lineage and kept, so a scan with many of them pays for one
    // prepare.
    if (!s->reread_prepared) {
        std::u16string sql;
        try {
            sql = dbsstate::withOwner(conn, "SELECT lineage FROM %U.states WHERE ROWID = :row_id");
        } catch (const std::bad_alloc&) {
            return ZE_OUT_OF_SVMEM;
        }
        int rc = prepareStatement(conn, &s->reread, sql.c_str(), 1, 1);
        if (rc != 0)
            return rc;
        // Set before the bind, so that closeOld frees the statement if the bind fails.
        s->reread_prepared = 1;
        if (db_sda_bind_by_name(&s->reread, ":row_id", s->reread_rowid, sizeof s->reread_rowid, STR,
                                nullptr, nullptr) != 0) {
            dberr(conn, db_sda_oci_error(&s->reread));
            closeOld(s);
            return ZE_DBMS_ERROR;
        }
    }
    if (growBuffer(s, whole) != 0) {
        closeOld(s);
        return ZE_OUT_OF_SVMEM;
    }
    uint16_t got = 0;
    int16_t ind = 0;
    // Defined again for each row, because growBuffer may have moved the buffer and the size
    // differs from lineage to lineage.
    if (db_sda_define_by_pos(&s->reread, 1, s->buffer, whole, LBI, &ind, &got, nullptr) != 0) {
        dberr(conn, db_sda_oci_error(&s->reread));
        closeOld(s);
        return ZE_DBMS_ERROR;
    }
    // Must come before the execute, which reads the bound ROWID at that moment.
    std::memcpy(s->reread_rowid, s->rows->rowid[i], sizeof s->reread_rowid);
    int rc = db_sda_execute_and_fetch(&s->reread, 1);
    if (rc != 0)
        return oldFailed(conn, s, &s->reread, rc == 1403 ? 1403 : rc);
    return 0;
}

// The rest of a LOB lineage after the first bytes.
int readLob(_DB_ConnectionRecord* conn, OldScan* s, int i, uint32_t have, ZE_STATEINFO* state) {
    // The encoded count says how long the lineage is, and the LOB's length is only checked against
    // it. A longer LOB is accepted; a shorter one, or a count that cannot be decoded, is an error.
    const int32_t whole = wholeSize(s->rows->lineage[i], have);
    uint32_t length = 0;
    if (whole <= static_cast<int32_t>(have) ||
        db_oci_LOB_get_length(conn, s->lobs[i], &length) != 0 ||
        static_cast<int64_t>(length) < whole) {
        ZES_print_zelerr(conn->error_log, 0,
                         "S_old_state_scan81::Cannot read (lineage) LOB of (%d) Bytes\n",
                         static_cast<int>(whole - static_cast<int32_t>(have)));
        return ZE_DBMS_ERROR;
    }
    if (growBuffer(s, whole) != 0)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(s->buffer, s->rows->lineage[i], have);
    // Continues where the first read stopped. LOB offsets start at 1, so with 256 bytes in hand
    // and a whole of 1000 this reads 744 bytes from offset 257 to position 256 of the buffer.
    uint32_t amount = static_cast<uint32_t>(whole) - have;
    int rc = db_sda_LOB_read(&s->sda, s->lobs[i], s->buffer + have, amount, have + 1, &amount,
                             ZE_BLOB_TYPE);
    // 99 is OCI's "need data": the LOB goes on past the piece asked for. That is no failure here,
    // since only the encoded lineage is wanted.
    if (rc != 0 && rc != 99) {
        ZES_print_zelerr(conn->error_log, 0, "S_old_state_scan81::OCILobRead error (%d)\n", rc);
        dberr(conn, db_sda_oci_error(&s->sda));
        return ZE_DBMS_ERROR;
    }
    // The call leaves the number of bytes read in amount, so a read that ended early is caught
    // before a partial lineage is handed out.
    if (amount < static_cast<uint32_t>(whole) - have) {
        ZES_print_zelerr(conn->error_log, 0,
                         "S_old_state_scan81::Cannot read (lineage) LOB of (%d) Bytes\n",
                         static_cast<int>(static_cast<uint32_t>(whole) - have - amount));
        return ZE_DBMS_ERROR;
    }
    state->lineage = s->buffer;
    return 0;
}

// The next row of the row-lineage scan in the form that opened it.
int nextOld(_DB_ConnectionRecord* conn, OldScan* s, OldReader form, ZE_STATEINFO* state) {
    if (!s->open)
        return kOutOfContext;
    // The current batch is used up. The next one overwrites the row areas, which is why a lineage
    // from an earlier call must be copied to be kept.
    if (s->rows_left == 0) {
        if (!s->at_end) {
            std::memset(s->rows, 0, sizeof *s->rows);
            int rc = db_sda_fetch(&s->sda, kRows);
            if (rc != 0 && rc != 1403)
                return oldFailed(conn, s, &s->sda, rc);
            takeBatch(s, &s->sda, rc);
        }
        // Reached at once when the last batch was short, without another fetch. Closing also
        // resets the open flag, so a further call returns -14 rather than -4 again.
        if (s->rows_left == 0 && s->at_end) {
            closeOldFor(s, state);
            return kFinished;
        }
    }
    // Checked before the position moves, so a call without a record skips no row.
    if (state == nullptr)
        return ZE_INVALID_POINTER;
    const int i = s->row_index++;
    --s->rows_left;
    OldRows& r = *s->rows;
    fillOld(r, i, state);
    // A NULL lineage is not an error: the state is returned with a null pointer, which the caller
    // must allow for.
    if (r.lineage_ind[i] == -1)
        return 0; // no lineage stored
    if (form == kLobReader) {
        uint32_t amount = 0;
        // Asks for at most 256 bytes. 0 means the whole LOB fitted and the row area can be handed
        // out as it is; 99 means there is more, and readLob fetches the rest.
        int rc = db_sda_LOB_read(&s->sda, s->lobs[i], r.lineage[i], kRowLineageBytes, 1, &amount,
                                 ZE_BLOB_TYPE);
        if (rc == 0) {
            state->lineage = r.lineage[i];
            return 0;
        }
        if (rc == 99)
            return readLob(conn, s, i, amount, state);
        // A failed read ends the scan.
        if (rc > 0) {
            // Positive codes become -51 with Oracle's error recorded, while negative ones are
            // engine codes already and pass through unchanged.
            ZES_print_zelerr(conn->error_log, 0, "S_old_state_scan81::OCILobRead error (%d)\n", rc);
            dberr(conn, db_sda_oci_error(&s->sda));
            rc = ZE_DBMS_ERROR;
        }
        closeOld(s);
        return rc;
    }
    // The first 256 bytes were kept, enough to decode the full size from the count. The re-read
    // then fetches the lineage from its beginning, not just the missing tail.
    if (r.lineage_rcode[i] == 1406) {
        const int32_t whole = wholeSize(r.lineage[i], kRowLineageBytes);
        if (whole <= kRowLineageBytes) {
            ZES_print_zelerr(conn->error_log, 0,
                             "S_old_state_scan801: the stored lineage of state %lld cannot be "
                             "read\n",
                             static_cast<long long>(state->state_id));
            closeOld(s);
            return ZE_DBMS_ERROR;
        }
        int rc = rereadLongRaw(conn, s, i, whole);
        if (rc != 0)
            return rc;
        state->lineage = s->buffer;
        return 0;
    }
    // It fitted, so the record points straight into the row's area and nothing is copied.
    state->lineage = r.lineage[i];
    return 0;
}

} // namespace

void freeOldScans(_DB_ConnectionRecord*, DB_StateReads* r) {
    if (r->old_scans == nullptr)
        return;
    // Both closes run whether or not a scan is open: a finished start may have left memory behind,
    // and deleting the record frees none of what its pointers refer to.
    closeParentage(&r->old_scans->parentage);
    closeOld(&r->old_scans->old);
    delete r->old_scans;
    r->old_scans = nullptr;
}

} // namespace dbstread

using namespace dbstread;

int db_state_parentage_scan(_DB_ConnectionRecord* conn, int32_t scan_type, int64_t* state_id,
                            int64_t* parent_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // Only a start creates the record. Ending a scan on a connection that never had one allocates
    // nothing and returns 0, and asking for a row gives -14.
    OldScans* o = scan_type == DB_STATE_SCAN_START
                      ? oldScans(conn)
                      : (conn->state_reads != nullptr ? conn->state_reads->old_scans : nullptr);
    if (scan_type == DB_STATE_SCAN_END) {
        if (o != nullptr && o->parentage.open)
            closeParentage(&o->parentage);
        return 0;
    }
    if (o == nullptr)
        return scan_type == DB_STATE_SCAN_START ? ZE_OUT_OF_SVMEM : kOutOfContext;
    ParentageScan* s = &o->parentage;
    if (scan_type == DB_STATE_SCAN_START) {
        if (state_id == nullptr || parent_id == nullptr)
            return ZE_INVALID_POINTER;
        // A start while a scan is open begins again from the first state.
        closeParentage(s);
        s->ids = static_cast<uint8_t(*)[DB_VARNUM_SLOT]>(std::calloc(kRows, DB_VARNUM_SLOT));
        s->parents = static_cast<uint8_t(*)[DB_VARNUM_SLOT]>(std::calloc(kRows, DB_VARNUM_SLOT));
        if (s->ids == nullptr || s->parents == nullptr) {
            closeParentage(s);
            return ZE_OUT_OF_SVMEM;
        }
        std::u16string sql;
        try {
            sql = dbsstate::withOwner(
                conn, "SELECT state_id,parent_state_id FROM %U.states ORDER BY state_id");
        } catch (const std::bad_alloc&) {
            closeParentage(s);
            return ZE_OUT_OF_SVMEM;
        }
        // No where clause and no binds: the upgrade wants every state, and the order by id is the
        // one promised to the caller.
        int rc = prepareStatement(conn, &s->sda, sql.c_str(), 2, 0);
        if (rc != 0) {
            closeParentage(s);
            return rc;
        }
        s->sda_live = 1;
        if (db_sda_define_array_by_pos(&s->sda, 1, s->ids, DB_VARNUM_SLOT, VNU, nullptr, nullptr,
                                       DB_VARNUM_SLOT, nullptr) != 0 ||
            db_sda_define_array_by_pos(&s->sda, 2, s->parents, DB_VARNUM_SLOT, VNU, nullptr,
                                       nullptr, DB_VARNUM_SLOT, nullptr) != 0) {
            dberr(conn, db_sda_oci_error(&s->sda));
            closeParentage(s);
            return ZE_DBMS_ERROR;
        }
        rc = db_sda_execute_and_fetch(&s->sda, kRows);
        if (rc != 0 && rc != 1403)
            return parentageFailed(conn, s, rc);
        takeBatch(s, &s->sda, rc);
        // The start goes on to return the first pair itself. On an empty table it therefore
        // returns -4 straight away, with the scan closed again.
        s->open = 1;
    } else if (scan_type != DB_STATE_SCAN_NEXT) {
        return ZE_INVALID_PARAM_VALUE;
    }
    if (!s->open)
        return kOutOfContext;
    // Tested before a fetch or a step, so the position is unchanged and the same pair comes with
    // the next valid call.
    if (state_id == nullptr || parent_id == nullptr)
        return ZE_INVALID_POINTER;
    if (s->rows_left == 0) {
        if (!s->at_end) {
            std::memset(s->ids, 0, kRows * DB_VARNUM_SLOT);
            std::memset(s->parents, 0, kRows * DB_VARNUM_SLOT);
            int rc = db_sda_fetch(&s->sda, kRows);
            if (rc != 0 && rc != 1403)
                return parentageFailed(conn, s, rc);
            takeBatch(s, &s->sda, rc);
        }
        if (s->rows_left == 0 && s->at_end) {
            closeParentage(s);
            return kFinished;
        }
    }
    const int i = s->row_index++;
    --s->rows_left;
    *state_id = toInt64(s->ids[i]);
    *parent_id = toInt64(s->parents[i]);
    return 0;
}

int db_old_state_scan(_DB_ConnectionRecord* conn, int32_t scan_type, const WCHAR* where,
                      int32_t old_lineages_table, ZE_STATEINFO* state) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // This layout goes through the current scan with its old-layout flag, so its statement and
    // buffers live in that scan's record and not in the one used below.
    if (old_lineages_table) {
        int rc = stateScan(conn, scan_type, where, 1, 1, state);
        // A state without a lineage in the table is passed over instead of ending the scan. Every
        // retry asks for the next row, even after a start, which would otherwise begin again at
        // the same state.
        while (rc == DB_STATE_NOT_FOUND)
            rc = stateScan(conn, DB_STATE_SCAN_NEXT, where, 1, 1, state);
        return rc;
    }
    OldScans* o = scan_type == DB_STATE_SCAN_START
                      ? oldScans(conn)
                      : (conn->state_reads != nullptr ? conn->state_reads->old_scans : nullptr);
    if (scan_type == DB_STATE_SCAN_END) {
        // The caller should pass its record here too, so that a lineage still pointing into the
        // scan is cleared and not left dangling.
        if (o != nullptr && o->old.open)
            closeOldFor(&o->old, state);
        return 0;
    }
    if (o == nullptr)
        return scan_type == DB_STATE_SCAN_START ? ZE_OUT_OF_SVMEM : kOutOfContext;
    if (scan_type == DB_STATE_SCAN_START) {
        if (state == nullptr)
            return ZE_INVALID_POINTER;
        // The caller's record may be uninitialised at a start. Clearing the pointer keeps a stray
        // value from being compared with the scan's memory or left behind when there are no rows.
        state->lineage = nullptr;
        g_old_reader = kLongRawReader;
        // The column's type is found by trying: LONG RAW first, then LOB after any failure. If
        // both fail, the code returned is the LOB attempt's.
        int rc = startOld(conn, &o->old, kLongRawReader, where);
        if (rc != 0) {
            rc = startOld(conn, &o->old, kLobReader, where);
            if (rc != 0)
                return rc;
            // Later calls carry no form of their own and read it from here, so it must match the
            // statement that was opened.
            g_old_reader = kLobReader;
        }
    } else if (scan_type != DB_STATE_SCAN_NEXT) {
        return ZE_INVALID_PARAM_VALUE;
    }
    return nextOld(conn, &o->old, g_old_reader, state);
}
