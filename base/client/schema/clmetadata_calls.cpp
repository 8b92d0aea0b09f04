// The calls on the server's metadata records: a table's records added,
// altered, deleted by id or by a where clause and listed (commands 173 to
// 177), one record by id (178), the records of a where clause (179), and
// the instance's records added, altered and deleted (284 to 286); with the
// narrow forms of the calls that take text.
#include <cstring>
#include <string>
#include <vector>

#include "clnarrow_record.h"
#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconncall.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelmetadata.h"
#include "zelrecords_io.h"
#include "zelwstr.h"

namespace {

// Builds client calls out of ZES_connection_call, which is handed a check of the arguments, a
// writer for the channel and a handler for the server's status. The record calls share mdTableOk,
// mdRecordsOk and mdWriteRecords, and the list calls go through mdListCall to mdReadList, which
// returns pointers and records in a single block. That block is freed by size, worked out again
// from the count, so the caller must keep list and count together. The narrow forms widen their
// text through the connection's converter and then call the wide forms, which do the remaining
// checks.
enum {
    kMaxTableUnits = 225,     // the longest table name the server takes
    kNarrowTableUnits = 227,  // room of a narrow table name widened
    kMaxListRecords = 1 << 17 // the most records a list takes from the server
};

// A table the server can take: 1 to 225 characters, not blanks only.
int mdTableOk(const WCHAR* table) {
    // A null table has its own code; an empty, overlong or blank one counts as a table that does
    // not exist.
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = ZES_wstrlen(table);
    // Starts true and stays so only while each character is a space: "   " is refused, " a"
    // passes. An empty name would leave it true as well, though n == 0 already covers that.
    bool blank = true;
    for (size_t i = 0; i < n; ++i)
        blank = blank && table[i] == u' ';
    return n == 0 || n > kMaxTableUnits || blank ? static_cast<int>(ZE_TABLE_NOEXIST) : 0;
}

// Shared by record arrays and id arrays, hence the untyped pointer. The count is tested first, so
// a count of 0 with a null array gives ZE_INVALID_PARAM_VALUE, not ZE_INVALID_POINTER. The entries
// of the array are not looked at here.
int mdRecordsOk(LONG count, const void* array) {
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    return array == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0;
}

// The handler for calls whose whole answer is the status: it passes the code on and reads nothing
// more from the channel.
int mdStatus(ZES_CHANNEL*, int status) {
    return status;
}

// The count goes out before the records, which follow in array order. mdRecordsOk has looked at
// the array pointer alone, so a null entry is met here and gives false like a failed write.
bool mdWriteRecords(ZES_CHANNEL* ch, LONG count, ZE_METADATAINFO* const* records) {
    if (CH_write_long(ch, count) != 0)
        return false;
    for (LONG i = 0; i < count; ++i)
        if (records[i] == nullptr || CH_write_metadata(ch, records[i]) != 0)
            return false;
    return true;
}

// A list: one block holding the record pointers, then the records, room
// for the count rounded up to an even number of each.
size_t mdListBytes(LONG count) {
    // Adds the lowest bit of the count: 3 becomes 4 and 4 stays 4. Reading and freeing both take
    // the size from here, so a change to the layout must be made in this one place.
    const size_t even = static_cast<size_t>(count) + (static_cast<size_t>(count) & 1u);
    return even * (sizeof(ZE_METADATAINFO*) + sizeof(ZE_METADATAINFO));
}

// Reads a list after a status of 0: the count, then the list with its own
// count. A block that cannot be had still takes the records off the
// channel (-13).
int mdReadList(ZES_CHANNEL* ch, ZE_METADATAINFO*** list, LONG* count) {
    LONG n = 0;
    if (CH_read_long(ch, &n) != 0)
        return ZE_NET_FAILURE;
    // An empty answer ends here without a block and without a second count being read; mdListCall
    // has already set the list to null and the count to 0.
    if (n <= 0)
        return 0;
    // Tested before the size is computed, so the server's number cannot ask for more than 131072
    // records' worth of memory.
    if (n > kMaxListRecords)
        return ZE_NET_FAILURE;
    const size_t bytes = mdListBytes(n);
    auto* block = static_cast<unsigned char*>(ZES_buffer_alloc(bytes));
    if (block == nullptr) {
        // The list carries its own count ahead of the records, so this path has to take that off
        // too before it can step through them. The two counts must agree, or the number of records
        // to skip would be unknown.
        LONG announced = 0;
        if (CH_read_long(ch, &announced) != 0 || announced != n)
            return ZE_NET_FAILURE;
        ZE_METADATAINFO scratch;
        for (LONG i = 0; i < n; ++i)
            if (CH_read_metadata(ch, &scratch) != 0)
                return ZE_NET_FAILURE;
        return ZE_OUT_OF_CLMEM;
    }
    std::memset(block, 0, bytes);
    // Gets the rounded count back from the size. The records begin after that many pointers, not
    // after n: with n = 3 there are 4 pointer slots, the fourth left zero by the memset.
    const size_t even = bytes / (sizeof(ZE_METADATAINFO*) + sizeof(ZE_METADATAINFO));
    auto** pointers = reinterpret_cast<ZE_METADATAINFO**>(block);
    auto* records = reinterpret_cast<ZE_METADATAINFO*>(block + even * sizeof(*pointers));
    // Points each slot at its record and sets the record up before CH_read_metadata_list fills it.
    for (LONG i = 0; i < n; ++i) {
        pointers[i] = &records[i];
        ZES_initialize_metadatainfo(&records[i]);
    }
    LONG read = 0;
    int rc = CH_read_metadata_list(ch, records, n, &read);
    // A list that reads without error but holds another number of records than announced is a
    // failure as a whole; no partial list is handed out.
    if (rc == 0 && read != n)
        rc = ZE_NET_FAILURE;
    if (rc != 0) {
        // The caller's list and count have not been touched yet, so they keep the null and 0 set
        // by mdListCall.
        ZES_buffer_free(block, bytes);
        // Only the reader's lack of memory keeps a meaning of its own; any other code from it is
        // reported as a network failure.
        return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : ZE_NET_FAILURE;
    }
    *list = pointers;
    *count = n;
    return 0;
}

// A list call: the list cleared first, the arguments written, the list
// read on a status of 0.
template <class Check, class Write>
int mdListCall(ZE_CONNECTION r, LONG opcode, ZE_METADATAINFO*** list, LONG* count, Check check,
               Write write) {
    // Cleared ahead of all checks, so that a call refused for a bad table or handle still leaves
    // null and 0, which ZE_metadata_free_info_list_API accepts. Each pointer is tested because the
    // check for null comes later.
    if (list != nullptr)
        *list = nullptr;
    if (count != nullptr)
        *count = 0;
    return ZES_connection_call(
        r, opcode,
        [&] {
            // The call's own check runs first: a null table together with a null list is reported
            // for the table. Past this check the handler can use list and count without testing
            // them.
            const int rc = check();
            if (rc != 0)
                return rc;
            return list == nullptr || count == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0;
        },
        write,
        [&](ZES_CHANNEL* ch, int status) {
            // With a status other than 0 no list is read from the channel.
            return status != 0 ? status : mdReadList(ch, list, count);
        });
}

// The narrow forms' conversions through the connection's code page.
int mdWiden(ZE_CONNECTION r, const CHAR* text, std::vector<WCHAR>* out, int units) {
    // One unit more than the conversion is told about, all zero. Any earlier content of the vector
    // is replaced, so pointers into it from before are no longer valid.
    out->assign(static_cast<size_t>(units) + 1, 0);
    return clnarrow::code(ZES_toWChars(out->data(), text, &r->converter, units, nullptr));
}

// The narrow table of a call: handle, null -65, 0 or more than 225 bytes
// -37, then widened.
int mdNarrowTable(ZE_CONNECTION r, const CHAR* table, std::vector<WCHAR>* wide) {
    // The handle must be checked before mdWiden, which reads the converter out of the connection.
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    // Counts bytes, not characters, so in a code page with multibyte characters fewer than 225
    // characters may fit. A name of blanks passes here and is refused by mdTableOk in the wide
    // call.
    const size_t n = std::strlen(table);
    if (n == 0 || n > kMaxTableUnits)
        return ZE_TABLE_NOEXIST;
    return mdWiden(r, table, wide, kNarrowTableUnits);
}

// A narrow where clause (null stays null) widened to the length it needs.
int mdNarrowClause(ZE_CONNECTION r, const CHAR* where, std::vector<WCHAR>* wide,
                   const WCHAR** out) {
    *out = nullptr;
    // Null is a success with *out left null, so the wide form can still tell "no clause" from an
    // empty one.
    if (where == nullptr)
        return 0;
    // Two units for each byte and two more: "id=5" has 4 bytes and gets 10 units, in a vector of
    // 11. The result points into the vector, which must outlive the use of *out. The caller must
    // have checked the handle.
    const int rc = mdWiden(r, where, wide, static_cast<int>(2 * std::strlen(where) + 2));
    if (rc == 0)
        *out = wide->data();
    return rc;
}

// A table's records sent to be added or altered.
int mdTableRecords(ZE_CONNECTION r, LONG opcode, const WCHAR* table, LONG count,
                   ZE_METADATAINFO* const* records) {
    // Adding and altering differ only in the command. The table is checked before the records, and
    // the channel gets them in the same order: table, count, records.
    return ZES_connection_call(
        r, opcode,
        [&] {
            const int rc = mdTableOk(table);
            return rc != 0 ? rc : mdRecordsOk(count, records);
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && mdWriteRecords(ch, count, records);
        },
        mdStatus);
}

} // namespace

// ---- A table's records ------------------------------------------------------------------

int ZE_table_metadata_addW_API(ZE_CONNECTION r, const WCHAR* table, LONG count,
                               ZE_METADATAINFO* const* records) {
    return mdTableRecords(r, ZEL_CMD_TableMetadataAdd, table, count, records);
}

int ZE_table_metadata_alterW_API(ZE_CONNECTION r, const WCHAR* table, LONG count,
                                 ZE_METADATAINFO* const* records) {
    return mdTableRecords(r, ZEL_CMD_TableMetadataAlter, table, count, records);
}

int ZE_table_metadata_deleteW_API(ZE_CONNECTION r, const WCHAR* table, LONG count,
                                  const LONG* ids) {
    return ZES_connection_call(
        r, ZEL_CMD_TableMetadataDelete,
        [&] {
            // The table's code wins over that of the ids when both are bad.
            const int rc = mdTableOk(table);
            return rc != 0 ? rc : mdRecordsOk(count, ids);
        },
        [&](ZES_CHANNEL* ch) {
            // The && chain fixes the order on the channel, table, count, ids, and stops at the
            // first write that fails.
            return CH_write_string(ch, table) == 0 && CH_write_long(ch, count) == 0 &&
                   CH_write_fid_array(ch, ids, count) == 0;
        },
        mdStatus);
}

int ZE_table_metadata_delete_whereW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* where) {
    // Only the table is checked here; the clause goes to CH_write_dynamic_string as it came, null
    // included.
    return ZES_connection_call(
        r, ZEL_CMD_TableMetadataDeleteWhere, [&] { return mdTableOk(table); },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_dynamic_string(ch, where) == 0;
        },
        mdStatus);
}

int ZE_table_metadata_get_info_listW_API(ZE_CONNECTION r, const WCHAR* table,
                                         ZE_METADATAINFO*** list, LONG* count) {
    return mdListCall(
        r, ZEL_CMD_TableMetadataGetList, list, count, [&] { return mdTableOk(table); },
        [&](ZES_CHANNEL* ch) { return CH_write_string(ch, table) == 0; });
}

// Table lists come from the same mdReadList as the others, so the block has the same layout and
// one way of freeing serves both.
void ZE_table_metadata_free_info_list_API(LONG count, ZE_METADATAINFO** list) {
    ZE_metadata_free_info_list_API(count, list);
}

// ---- The store as a whole ---------------------------------------------------------------

int ZE_metadata_get_info_by_id_API(ZE_CONNECTION r, LONG id, ZE_METADATAINFO* record) {
    return ZES_connection_call(
        r, ZEL_CMD_MetadataGetById,
        [&] {
            // The record is the caller's own and must already be initialized, since the answer is
            // read straight into it. It is checked before the id, and ids start at 1.
            const int rc = ZES_metadata_info_ok(record);
            return rc != 0 ? rc : id <= 0 ? static_cast<int>(ZE_METADATA_INVALID_ID) : 0;
        },
        [&](ZES_CHANNEL* ch) { return CH_write_long(ch, id) == 0; },
        [&](ZES_CHANNEL* ch, int status) {
            if (status != 0)
                return status;
            return CH_read_metadata(ch, record) == 0 ? 0 : static_cast<int>(ZE_NET_FAILURE);
        });
}

int ZE_metadata_get_info_listW_API(ZE_CONNECTION r, const WCHAR* where, ZE_METADATAINFO*** list,
                                   LONG* count) {
    // No check besides the one for list and count in mdListCall; the clause is passed on as it
    // came, null included.
    return mdListCall(
        r, ZEL_CMD_MetadataGetList, list, count, [] { return 0; },
        [&](ZES_CHANNEL* ch) { return CH_write_dynamic_string(ch, where) == 0; });
}

// The count must be the one the list came with, because the size of the block is worked out from
// it. Pointers and records go together, so no single record may be freed. An empty result, null
// and 0, does nothing.
void ZE_metadata_free_info_list_API(LONG count, ZE_METADATAINFO** list) {
    if (count > 0 && list != nullptr)
        ZES_buffer_free(list, mdListBytes(count));
}

// ---- The instance's records -------------------------------------------------------------

int ZE_connection_instance_metadata_add_API(ZE_CONNECTION r, LONG count,
                                            ZE_METADATAINFO* const* records) {
    // The writer sends no table name: the count is the first thing after the command.
    return ZES_connection_call(
        r, ZEL_CMD_ConnectionInstanceMetadataAdd, [&] { return mdRecordsOk(count, records); },
        [&](ZES_CHANNEL* ch) { return mdWriteRecords(ch, count, records); }, mdStatus);
}

int ZE_connection_instance_metadata_alter_API(ZE_CONNECTION r, LONG count,
                                              ZE_METADATAINFO* const* records) {
    return ZES_connection_call(
        r, ZEL_CMD_ConnectionInstanceMetadataAlter, [&] { return mdRecordsOk(count, records); },
        [&](ZES_CHANNEL* ch) { return mdWriteRecords(ch, count, records); }, mdStatus);
}

int ZE_connection_instance_metadata_delete_API(ZE_CONNECTION r, LONG count, const LONG* ids) {
    return ZES_connection_call(
        r, ZEL_CMD_ConnectionInstanceMetadataDelete, [&] { return mdRecordsOk(count, ids); },
        [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, count) == 0 && CH_write_fid_array(ch, ids, count) == 0;
        },
        mdStatus);
}

int ZE_connection_instance_metadata_get_info_listW(ZE_CONNECTION r, const WCHAR* where,
                                                   ZE_METADATAINFO*** list, LONG* count) {
    // The handle has to be good before the lines below write into last_error.
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(r);
    // This check runs outside ZES_connection_call, so the code and its text are put into the
    // connection's error by hand.
    if (list == nullptr || count == nullptr) {
        r->last_error.zel_error = ZE_INVALID_POINTER;
        ZE_error_get_stringW(ZE_INVALID_POINTER, r->last_error.err_msg1);
        return ZE_INVALID_POINTER;
    }
    *list = nullptr;
    *count = 0;
    // The instance's records, and among them those of the caller's
    // condition (kept in its own parentheses).
    std::u16string clause = u"object_type=4 ";
    // Null and empty both mean no further condition. A clause of id=7 gives "object_type=4 and
    // (id=7) ".
    if (where != nullptr && where[0] != 0)
        clause = u"object_type=4 and (" + std::u16string(where) + u") ";
    // The clause string lives until this call returns, which covers its use by the writer.
    return ZE_metadata_get_info_listW(r, clause.c_str(), list, count);
}

void ZE_connection_instance_metadata_free_info_list(LONG count, ZE_METADATAINFO** list) {
    ZE_metadata_free_info_list(count, list);
}

// ---- Narrow forms ---------------------------------------------------------------------

int ZE_table_metadata_alter(ZE_CONNECTION r, const CHAR* table, LONG count,
                            ZE_METADATAINFO* const* records) {
    // Holds the widened name for the length of the wide call; the pointer from data() must not be
    // kept beyond it.
    std::vector<WCHAR> wide;
    const int rc = mdNarrowTable(r, table, &wide);
    return rc != 0 ? rc : ZE_table_metadata_alterW(r, wide.data(), count, records);
}

int ZE_table_metadata_add(ZE_CONNECTION r, const CHAR* table, LONG count,
                          ZE_METADATAINFO* const* records) {
    std::vector<WCHAR> wide;
    const int rc = mdNarrowTable(r, table, &wide);
    return rc != 0 ? rc : ZE_table_metadata_addW(r, wide.data(), count, records);
}

int ZE_table_metadata_delete(ZE_CONNECTION r, const CHAR* table, LONG count, const LONG* ids) {
    std::vector<WCHAR> wide;
    const int rc = mdNarrowTable(r, table, &wide);
    return rc != 0 ? rc : ZE_table_metadata_deleteW(r, wide.data(), count, ids);
}

int ZE_table_metadata_delete_where(ZE_CONNECTION r, const CHAR* table, const CHAR* where) {
    // Two vectors, because w points into clause while wide holds the table; sharing one would
    // overwrite the first text.
    std::vector<WCHAR> wide, clause;
    const WCHAR* w = nullptr;
    int rc = mdNarrowTable(r, table, &wide);
    // The clause is widened only after mdNarrowTable has succeeded, and that includes the check of
    // the handle which mdNarrowClause relies on.
    if (rc == 0)
        rc = mdNarrowClause(r, where, &clause, &w);
    return rc != 0 ? rc : ZE_table_metadata_delete_whereW(r, wide.data(), w);
}

int ZE_table_metadata_get_info_list(ZE_CONNECTION r, const CHAR* table, ZE_METADATAINFO*** list,
                                    LONG* count) {
    std::vector<WCHAR> wide;
    const int rc = mdNarrowTable(r, table, &wide);
    return rc != 0 ? rc : ZE_table_metadata_get_info_listW(r, wide.data(), list, count);
}

int ZE_metadata_get_info_list(ZE_CONNECTION r, const CHAR* where, ZE_METADATAINFO*** list,
                              LONG* count) {
    // With no table to convert, the handle is checked here, before mdNarrowClause uses the
    // connection's converter.
    int rc = ZES_connection_okA(r);
    std::vector<WCHAR> clause;
    const WCHAR* w = nullptr;
    if (rc == 0)
        rc = mdNarrowClause(r, where, &clause, &w);
    return rc != 0 ? rc : ZE_metadata_get_info_listW(r, w, list, count);
}

int ZE_connection_instance_metadata_get_info_list(ZE_CONNECTION r, const CHAR* where,
                                                  ZE_METADATAINFO*** list, LONG* count) {
    int rc = ZES_connection_okA(r);
    std::vector<WCHAR> clause;
    const WCHAR* w = nullptr;
    if (rc == 0)
        rc = mdNarrowClause(r, where, &clause, &w);
    // A null clause stays null and an empty one arrives as an empty string; the wide form treats
    // both as no condition.
    return rc != 0 ? rc : ZE_connection_instance_metadata_get_info_listW(r, w, list, count);
}
