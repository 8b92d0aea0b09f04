// Typed value operations of the channel: release rule, intercept entry and
// the transport's operation, in that order.
#include <cstdio>

#include "zelalloc.h"
#include "zelchanl.h"
#include "zelintercept.h"
#include "zeltransport.h"

namespace {

// The read and write directions of the intercept log.
const char kChR[] = "R";
const char kChW[] = "W";

// A write: log first (a failed write is logged too, on the kinds whose values
// are logged), then the transport's operation.
#define ZE_CH_WRITE(ch, op, logcall, ...)                                                          \
    do {                                                                                           \
        const ZES_TRANSPORT* t_ = CH_transport(ch);                                                \
        if (t_ == nullptr || t_->ops->op == nullptr)                                               \
            return -1;                                                                             \
        if (t_->ops->logged)                                                                       \
            if (FILE* f_ = CH_intercept_file(ch, ZE_INTERCEPT_WRITE))                              \
                logcall;                                                                           \
        return t_->ops->op(t_->self, __VA_ARGS__);                                                 \
    } while (0)

// A read: the transport's operation, then log what was read.
#define ZE_CH_READ(ch, op, logcall, ...)                                                           \
    do {                                                                                           \
        const ZES_TRANSPORT* t_ = CH_transport(ch);                                                \
        if (t_ == nullptr || t_->ops->op == nullptr)                                               \
            return -1;                                                                             \
        int rc_ = t_->ops->op(t_->self, __VA_ARGS__);                                              \
        if (rc_ == 0 && t_->ops->logged)                                                           \
            if (FILE* f_ = CH_intercept_file(ch, ZE_INTERCEPT_READ))                               \
                logcall;                                                                           \
        return rc_;                                                                                \
    } while (0)

// The form of texts and records the peer reads.
int chvForm(ZES_CHANNEL* ch) {
    // The 3.0 test comes first, so such a channel gets ZES_FORM_30 whatever CH_use_older_form
    // would answer.
    if (CH_check_zel30_protocol(ch))
        return ZES_FORM_30;
    return CH_use_older_form(ch) ? ZES_FORM_OLDER : ZES_FORM_CURRENT;
}
// Texts have two forms only. The 3.0 protocol is not asked about here, so on one channel a string
// and a column definition can travel in different forms.
int chvTextForm(ZES_CHANNEL* ch) {
    return CH_use_older_form(ch) ? ZES_FORM_OLDER : ZES_FORM_CURRENT;
}

} // namespace

// Sets the pattern for the reads below. The null test must come before the macro, since the log
// call dereferences value, and it returns -1 with nothing taken from the stream. After that the
// result is the transport's own code, or -1 when there is no transport or it lacks this operation.
// A failed read leaves no log entry.
int CH_read_long(ZES_CHANNEL* ch, LONG* value) {
    if (value == nullptr)
        return -1;
    ZE_CH_READ(ch, read_long, INTERCEPT_long(f_, *value, kChR), value);
}
// The macro returns on every path, so nothing may be placed after it. An entry in the log shows
// that the write was attempted, not that it succeeded.
int CH_write_long(ZES_CHANNEL* ch, LONG value) {
    ZE_CH_WRITE(ch, write_long, INTERCEPT_long(f_, value, kChW), value);
}
// The second macro argument names a member of the transport's operation table, and f_ is a
// variable that exists only inside the macro, so the log call must use exactly that name.
int CH_read_ulong(ZES_CHANNEL* ch, ULONG* value) {
    if (value == nullptr)
        return -1;
    ZE_CH_READ(ch, read_ulong, INTERCEPT_ulong(f_, *value, kChR), value);
}
int CH_write_ulong(ZES_CHANNEL* ch, ULONG value) {
    ZE_CH_WRITE(ch, write_ulong, INTERCEPT_ulong(f_, value, kChW), value);
}
int CH_read_short(ZES_CHANNEL* ch, SHORT* value) {
    if (value == nullptr)
        return -1;
    ZE_CH_READ(ch, read_short, INTERCEPT_short(f_, *value, kChR), value);
}
int CH_write_short(ZES_CHANNEL* ch, SHORT value) {
    ZE_CH_WRITE(ch, write_short, INTERCEPT_short(f_, value, kChW), value);
}
// A 64-bit value has its own transport operation and leaves a single log entry; it is not put
// together from two LONG reads.
int CH_read_int64(ZES_CHANNEL* ch, ZE_INT64* value) {
    if (value == nullptr)
        return -1;
    ZE_CH_READ(ch, read_int64, INTERCEPT_int64(f_, *value, kChR), value);
}
int CH_write_int64(ZES_CHANNEL* ch, ZE_INT64 value) {
    ZE_CH_WRITE(ch, write_int64, INTERCEPT_int64(f_, value, kChW), value);
}
// FLOAT and LFLOAT keep separate operations and log lines. The log shows six decimals for this one
// and twelve for LFLOAT.
int CH_read_float(ZES_CHANNEL* ch, FLOAT* value) {
    if (value == nullptr)
        return -1;
    ZE_CH_READ(ch, read_float, INTERCEPT_float(f_, *value, kChR), value);
}
int CH_write_float(ZES_CHANNEL* ch, FLOAT value) {
    ZE_CH_WRITE(ch, write_float, INTERCEPT_float(f_, value, kChW), value);
}
int CH_read_lfloat(ZES_CHANNEL* ch, LFLOAT* value) {
    if (value == nullptr)
        return -1;
    ZE_CH_READ(ch, read_lfloat, INTERCEPT_lfloat(f_, *value, kChR), value);
}
int CH_write_lfloat(ZES_CHANNEL* ch, LFLOAT value) {
    ZE_CH_WRITE(ch, write_lfloat, INTERCEPT_lfloat(f_, value, kChW), value);
}
// The log call would accept a null envelope, but the transport is not asked to: the test keeps
// null from reaching it.
int CH_read_envp(ZES_CHANNEL* ch, ZE_ENVELOPE* envelope) {
    if (envelope == nullptr)
        return -1;
    ZE_CH_READ(ch, read_envp, INTERCEPT_envp(f_, envelope, kChR), envelope);
}
int CH_write_envp(ZES_CHANNEL* ch, const ZE_ENVELOPE* envelope) {
    if (envelope == nullptr)
        return -1;
    ZE_CH_WRITE(ch, write_envp, INTERCEPT_envp(f_, envelope, kChW), envelope);
}
// The caller must know the count beforehand, as it goes in by value and does not come back. A
// count of 0 may come with null ids; it still reaches the transport, and the log prints an empty
// list.
int CH_read_fid_array(ZES_CHANNEL* ch, LONG* ids, LONG count) {
    if (count < 0 || (count > 0 && ids == nullptr))
        return -1;
    ZE_CH_READ(ch, read_fid_array, INTERCEPT_fid_array(f_, ids, count, kChR), ids, count);
}
// A call refused by this test leaves no log entry, whereas a write that fails in the transport
// does, because the macro logs first.
int CH_write_fid_array(ZES_CHANNEL* ch, const LONG* ids, LONG count) {
    if (count < 0 || (count > 0 && ids == nullptr))
        return -1;
    ZE_CH_WRITE(ch, write_fid_array, INTERCEPT_fid_array(f_, ids, count, kChW), ids, count);
}
// The count is in elements, not bytes, and follows the same rule as the id arrays.
int CH_read_lfloat_array(ZES_CHANNEL* ch, LFLOAT* values, LONG count) {
    if (count < 0 || (count > 0 && values == nullptr))
        return -1;
    ZE_CH_READ(ch, read_lfloat_array, INTERCEPT_lfloat_array(f_, values, count, kChR), values,
               count);
}
int CH_write_lfloat_array(ZES_CHANNEL* ch, const LFLOAT* values, LONG count) {
    if (count < 0 || (count > 0 && values == nullptr))
        return -1;
    ZE_CH_WRITE(ch, write_lfloat_array, INTERCEPT_lfloat_array(f_, values, count, kChW), values,
                count);
}
// Here the count comes back through the pointer, and capacity is the room the caller has. With
// capacity 0 values may be null, and the log then shows the count without numbers. The log walks
// *count elements, which is why it must wait for a successful read.
int CH_read_short_array(ZES_CHANNEL* ch, SHORT* count, SHORT* values, int capacity) {
    if (count == nullptr || (capacity > 0 && values == nullptr))
        return -1;
    ZE_CH_READ(ch, read_short_array, INTERCEPT_short_array(f_, *count, values, kChR), count, values,
               capacity);
}
// An empty array may come with null values and is still logged and sent, so the peer gets its
// count.
int CH_write_short_array(ZES_CHANNEL* ch, SHORT count, const SHORT* values) {
    if (count > 0 && values == nullptr)
        return -1;
    ZE_CH_WRITE(ch, write_short_array, INTERCEPT_short_array(f_, count, values, kChW), count,
                values);
}
// Hands the buffer and length on without a test of its own, so the caller must make the buffer at
// least length bytes long, as criReadLineages does by allocating exactly that. The log shows the
// first 25 bytes at most.
int CH_read_block(ZES_CHANNEL* ch, void* bytes, LONG length) {
    ZE_CH_READ(ch, read_block, INTERCEPT_block(f_, bytes, length, kChR), bytes, length);
}
int CH_write_block(ZES_CHANNEL* ch, const void* bytes, LONG length) {
    ZE_CH_WRITE(ch, write_block, INTERCEPT_block(f_, bytes, length, kChW), bytes, length);
}
// The log formats a copy of the date, so the caller's struct stays as the transport filled it.
int CH_read_date(ZES_CHANNEL* ch, struct tm* date) {
    if (date == nullptr)
        return -1;
    ZE_CH_READ(ch, read_date, INTERCEPT_date(f_, date, kChR), date);
}
int CH_write_date(ZES_CHANNEL* ch, const struct tm* date) {
    if (date == nullptr)
        return -1;
    ZE_CH_WRITE(ch, write_date, INTERCEPT_date(f_, date, kChW), date);
}
// No capacity goes along, so uuid must already have room for whatever the transport's read_uuid
// stores.
int CH_read_uuid(ZES_CHANNEL* ch, WCHAR* uuid) {
    if (uuid == nullptr)
        return -1;
    ZE_CH_READ(ch, read_uuid, INTERCEPT_uuid(f_, uuid, kChR), uuid);
}
int CH_write_uuid(ZES_CHANNEL* ch, const WCHAR* uuid) {
    if (uuid == nullptr)
        return -1;
    ZE_CH_WRITE(ch, write_uuid, INTERCEPT_uuid(f_, uuid, kChW), uuid);
}
// Both length and last are required, because the log dereferences them after the read. data is not
// tested here, and the log shows a null one as <null>.
int CH_read_blob_seg(ZES_CHANNEL* ch, void* data, LONG capacity, LONG* length, LONG* last) {
    if (length == nullptr || last == nullptr)
        return -1;
    ZE_CH_READ(ch, read_blob_seg, INTERCEPT_blob_seg(f_, data, *length, *last, kChR), data,
               capacity, length, last);
}
int CH_write_blob_seg(ZES_CHANNEL* ch, const void* data, LONG length, LONG last) {
    ZE_CH_WRITE(ch, write_blob_seg, INTERCEPT_blob_seg(f_, data, length, last, kChW), data, length,
                last);
}
// Both results are optional for the log: one that is not given counts as 0, so it prints [0] for
// the total and No for the flush. The pointers themselves go on to the transport unchanged.
int CH_read_blob_end(ZES_CHANNEL* ch, LONG* total, LONG* flush) {
    ZE_CH_READ(ch, read_blob_end,
               INTERCEPT_blob_end(f_, total ? *total : 0, flush ? *flush : 0, kChR), total, flush);
}
int CH_write_blob_end(ZES_CHANNEL* ch, LONG total, LONG flush) {
    ZE_CH_WRITE(ch, write_blob_end, INTERCEPT_blob_end(f_, total, flush, kChW), total, flush);
}

// ---- Texts ----------------------------------------------------------------------

int CH_read_string(ZES_CHANNEL* ch, WCHAR* text, size_t capacity) {
    // Capacity 0 is refused, as not even a terminator would fit. ch is tested because chvTextForm
    // asks it for the form.
    if (text == nullptr || capacity == 0 || ch == nullptr)
        return -1;
    ZE_CH_READ(ch, read_string, INTERCEPT_string(f_, text, kChR), text, capacity, chvTextForm(ch));
}
// A null text is not refused: the log shows it as (null), and the transport receives the null
// pointer.
int CH_write_string(ZES_CHANNEL* ch, const WCHAR* text) {
    if (ch == nullptr)
        return -1;
    ZE_CH_WRITE(ch, write_string, INTERCEPT_string(f_, text, kChW), text, chvTextForm(ch));
}
// The transport stores the text's address in *text, and the log prints what it then points to, or
// (null) if that is null.
int CH_read_dynamic_string(ZES_CHANNEL* ch, WCHAR** text) {
    if (text == nullptr || ch == nullptr)
        return -1;
    ZE_CH_READ(ch, read_dynamic_string, INTERCEPT_dynamic_string(f_, *text, kChR), text,
               chvTextForm(ch));
}
int CH_write_dynamic_string(ZES_CHANNEL* ch, const WCHAR* text) {
    if (ch == nullptr)
        return -1;
    ZE_CH_WRITE(ch, write_dynamic_string, INTERCEPT_dynamic_string(f_, text, kChW), text,
                chvTextForm(ch));
}
// Narrow strings have a single form, so none is passed and the channel is not asked for one.
int CH_read_astring(ZES_CHANNEL* ch, char* text, size_t capacity) {
    if (text == nullptr || capacity == 0)
        return -1;
    ZE_CH_READ(ch, read_astring, INTERCEPT_astring(f_, text, kChR), text, capacity);
}
int CH_write_astring(ZES_CHANNEL* ch, const char* text) {
    ZE_CH_WRITE(ch, write_astring, INTERCEPT_astring(f_, text, kChW), text);
}
int CH_read_dynamic_astring(ZES_CHANNEL* ch, char** text) {
    if (text == nullptr)
        return -1;
    ZE_CH_READ(ch, read_dynamic_astring, INTERCEPT_dynamic_astring(f_, *text, kChR), text);
}
int CH_write_dynamic_astring(ZES_CHANNEL* ch, const char* text) {
    ZE_CH_WRITE(ch, write_dynamic_astring, INTERCEPT_dynamic_astring(f_, text, kChW), text);
}

int CH_read_nstring(ZES_CHANNEL* ch, WCHAR* text, size_t capacity) {
    if (text == nullptr || capacity == 0)
        return -1;
    // An older-form channel has a separate transport operation, logged with a hex dump of the
    // text. The macro returns, so the line after this block serves the other channels, and a null
    // ch, which gets -1 there.
    if (ch != nullptr && CH_use_older_form(ch)) {
        ZE_CH_READ(ch, read_older_nstring, INTERCEPT_nstring(f_, text, kChR), text, capacity);
    }
    return CH_read_string(ch, text, capacity);
}
int CH_write_nstring(ZES_CHANNEL* ch, const WCHAR* text) {
    // The choice must match the one in CH_read_nstring, or the two ends would disagree on the
    // layout. Other channels send an ordinary string, logged under NString rather than Nstring.
    if (ch != nullptr && CH_use_older_form(ch)) {
        ZE_CH_WRITE(ch, write_older_nstring, INTERCEPT_nstring(f_, text, kChW), text);
    }
    return CH_write_string(ch, text);
}

// ---- Release records ---------------------------------------------------------------

int CH_read_release(ZES_CHANNEL* ch, ZE_RELEASEW* release) {
    if (release == nullptr)
        return -1;
    // A 3.0 channel is handed over before the macro starts, so the record is read and logged once.
    if (CH_check_zel30_protocol(ch))
        return CH_read_release_30(ch, release);
    ZE_CH_READ(ch, read_release, INTERCEPT_release(f_, release, kChR), release, ZES_FORM_CURRENT);
}
// Sends the current form without asking the channel about its protocol. The caller has to choose
// between this and CH_write_release_83.
int CH_write_release(ZES_CHANNEL* ch, const ZE_RELEASEW* release) {
    if (release == nullptr)
        return -1;
    ZE_CH_WRITE(ch, write_release, INTERCEPT_release(f_, release, kChW), release, ZES_FORM_CURRENT);
}
// Differs from CH_read_release in asking for the older form. On a 3.0 channel both end in the same
// 3.0 read.
int CH_read_release_83(ZES_CHANNEL* ch, ZE_RELEASEW* release) {
    if (release == nullptr)
        return -1;
    if (CH_check_zel30_protocol(ch))
        return CH_read_release_30(ch, release);
    ZE_CH_READ(ch, read_release, INTERCEPT_release(f_, release, kChR), release, ZES_FORM_OLDER);
}
int CH_write_release_83(ZES_CHANNEL* ch, const ZE_RELEASEW* release) {
    if (release == nullptr)
        return -1;
    ZE_CH_WRITE(ch, write_release, INTERCEPT_release(f_, release, kChW), release, ZES_FORM_OLDER);
}
int CH_read_release_30(ZES_CHANNEL* ch, ZE_RELEASEW* release) {
    if (release == nullptr)
        return -1;
    ZE_CH_READ(ch, read_release, INTERCEPT_release(f_, release, kChR), release, ZES_FORM_30);
}

// ---- SQL construct, column definitions, input descriptions, keysets -------------------

int CH_read_construct(ZES_CHANNEL* ch, ZE_SQL_CONSTRUCTW* construct) {
    // The form may be ZES_FORM_30 here, which it cannot be for plain texts. Finding it takes the
    // channel, hence the test of ch.
    if (construct == nullptr || ch == nullptr)
        return -1;
    ZE_CH_READ(ch, read_construct, INTERCEPT_construct(f_, construct, kChR), construct,
               chvForm(ch));
}
// A null construct is let through: the log then prints its title alone, and the transport receives
// the null pointer.
int CH_write_construct(ZES_CHANNEL* ch, const ZE_SQL_CONSTRUCTW* construct) {
    if (ch == nullptr)
        return -1;
    ZE_CH_WRITE(ch, write_construct, INTERCEPT_construct(f_, construct, kChW), construct,
                chvForm(ch));
}
// The transport supplies both the number of definitions and the array, whose address it stores in
// *defs. The log then lists them from there.
int CH_read_column_def(ZES_CHANNEL* ch, SHORT* count, ZE_COLUMN_DEFW** defs) {
    if (count == nullptr || defs == nullptr || ch == nullptr)
        return -1;
    ZE_CH_READ(ch, read_column_def, INTERCEPT_column_def(f_, *count, *defs, kChR), count, defs,
               chvForm(ch));
}
int CH_write_column_def(ZES_CHANNEL* ch, SHORT count, const ZE_COLUMN_DEFW* defs) {
    if ((count > 0 && defs == nullptr) || ch == nullptr)
        return -1;
    ZE_CH_WRITE(ch, write_column_def, INTERCEPT_column_def(f_, count, defs, kChW), count, defs,
                chvForm(ch));
}
// Input descriptions have one form, so no form is passed and ch is left to the macro to deal with.
int CH_read_input_desc(ZES_CHANNEL* ch, SHORT* count, ZE_INPUT_DESC** descs) {
    if (count == nullptr || descs == nullptr)
        return -1;
    ZE_CH_READ(ch, read_input_desc, INTERCEPT_input_desc(f_, *count, *descs, kChR), count, descs);
}
int CH_write_input_desc(ZES_CHANNEL* ch, SHORT count, const ZE_INPUT_DESC* descs) {
    if (count > 0 && descs == nullptr)
        return -1;
    ZE_CH_WRITE(ch, write_input_desc, INTERCEPT_input_desc(f_, count, descs, kChW), count, descs);
}
// The -1 leaves the count out of the log line, and no field of the keyset is printed, so the log
// shows that one passed but not what it held.
int CH_read_keyset_params(ZES_CHANNEL* ch, ZE_KEYSET_PARAMS** keyset) {
    if (keyset == nullptr)
        return -1;
    ZE_CH_READ(ch, read_keyset_params, INTERCEPT_record(f_, "Keyset:", -1, kChR), keyset);
}
// Nothing here dereferences keyset, not even the log call, so null goes on to the transport.
int CH_write_keyset_params(ZES_CHANNEL* ch, const ZE_KEYSET_PARAMS* keyset) {
    ZE_CH_WRITE(ch, write_keyset_params, INTERCEPT_record(f_, "Keyset:", -1, kChW), keyset);
}
