// Shared steps of the table files (dbtable_io*.cpp); internal.
#pragma once

#include <string>

#include "dberror.h"
#include "dboci.h"
#include "zelerror.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

namespace dbtable_detail {

// A name of at most max_parts dot-separated parts, each a regular identifier
// or a double-quoted one: 0, else -322.
int checkName(_DB_ConnectionRecord* conn, const WCHAR* name, int max_parts);
// Prepares and executes one statement on a statement area of its own: 0,
// the Oracle number of a failure (its error in *error), or an engine code.
int runStatement(_DB_ConnectionRecord* conn, const std::u16string& sql, int kind,
                 DB_OCI_ERROR* error);
// Runs one statement; an Oracle failure is recorded on the connection: 0,
// else -51.
int runRecorded(_DB_ConnectionRecord* conn, const std::u16string& sql);
// Records the error on the connection with the name appended.
void recordWithName(_DB_ConnectionRecord* conn, const DB_OCI_ERROR& error, const WCHAR* name);
// A copy of a name without its enclosing double quotes.
std::u16string unquoted(const WCHAR* name);
// The permissions of a table's owner: every one when the table is in the
// catalog, else -37.
int ownerPermissions(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                     int32_t* bits);

// A privilege bit and its word in a statement.
struct Privilege {
    int bit;
    const char* word;
};

// Binds a text of `bytes` bytes (its terminator within them) by name.
inline int bindText(DB_SDA_DEF& sda, const char* name, WCHAR* text, int32_t bytes) {
    return db_sda_bind_by_name(&sda, name, text, bytes, oradrv::ext::STR, nullptr, nullptr);
}

// Defines select column `position` as an array of texts of `units` units each.
inline int defineTexts(DB_SDA_DEF& sda, int position, WCHAR* texts, int units) {
    const int32_t bytes = static_cast<int32_t>(units * sizeof(WCHAR));
    return db_sda_define_array_by_pos(&sda, position, texts, bytes, oradrv::ext::STR, nullptr,
                                      nullptr, bytes, nullptr);
}

// Executes a prepared select and fetches its rows `rows` at a time up to the
// last; each(i) runs on row i of the fetch arrays, and a failure it returns
// ends the walk with that failure. A failed fetch is recorded and gives -51.
// The statement area stays the caller's to free.
template <typename F> int fetchEach(_DB_ConnectionRecord* conn, DB_SDA_DEF& sda, int rows, F each) {
    int seen = 0;
    bool first = true;
    for (;;) {
        const int rc = first ? db_sda_execute_and_fetch(&sda, rows) : db_sda_fetch(&sda, rows);
        first = false;
        if (rc != 0 && rc != 1403 && rc != 1406) {
            dberr(conn, db_sda_oci_error(&sda));
            return ZE_DBMS_ERROR;
        }
        const int total = db_sda_get_rpc(&sda);
        int result = 0;
        for (int i = 0; i < total - seen && result == 0; ++i)
            result = each(i);
        seen = total;
        if (rc == 1403 || result != 0)
            return result;
    }
}

} // namespace dbtable_detail
