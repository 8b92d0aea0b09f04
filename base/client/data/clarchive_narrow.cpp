// The narrow archive calls and the 32-bit state archiving: each checks its
// texts, converts them (through the connection's code page for a call on a
// connection, else the process's) and calls the traced UTF-16 call.
#include <cstring>
#include <vector>

#include "clnarrow_record.h"
#include "cpgcnv.h"
#include "zelarchiveapi.h"
#include "zelerror.h"

namespace {

enum {
    // Both sizes count the terminator, so they serve as buffer capacities as they are and the
    // length tests use one less.
    kAnTable = ZE_ARCHIVE_TABLE_UNITS,   // 226
    kAnColumn = ZE_ARCHIVE_COLUMN_UNITS, // 32
};

// A table name of a call on a connection: the handle checked without
// taking the connection, -65 null, -66 empty or longer than 225 bytes, then
// converted.
int anTable(ZE_CONNECTION r, const CHAR* table, std::vector<WCHAR>* wide) {
    // The connection is checked first because the conversion at the end depends on it.
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = std::strlen(table);
    // The limit counts bytes, not characters: 120 characters of two bytes each make 240 bytes and
    // are refused, though the wide call would take 120 characters.
    if (n == 0 || n > kAnTable - 1)
        return ZE_INVALID_PARAM_VALUE;
    return clnarrow::widen(r, table, kAnTable, wide);
}

} // namespace

int ZE_state_archive_tables_API(ZE_CONNECTION r, LONG low, LONG high, struct tm* archive_time) {
    // Widening keeps the sign, so a negative id is still negative in the 64-bit call, which
    // refuses it with -181. The remaining checks are left to that call too.
    return ZE_state_archive_tables64(r, static_cast<ZE_INT64>(low), static_cast<ZE_INT64>(high),
                                     archive_time);
}

int ZE_archive_delete_API(ZE_CONNECTION r, const CHAR* archiving_table) {
    // The converted name lives in this vector until the wide call has returned, so nothing has to
    // be freed on any path.
    std::vector<WCHAR> wide;
    const int rc = anTable(r, archiving_table, &wide);
    return rc != 0 ? rc : ZE_archive_deleteW(r, wide.data());
}

int ZE_archive_get_info_by_archiving_table_API(ZE_CONNECTION r, const CHAR* archiving_table,
                                               ZE_ARCHIVEINFO archive) {
    std::vector<WCHAR> wide;
    const int rc = anTable(r, archiving_table, &wide);
    // The archive description is first checked inside the wide call. With both a bad name and a
    // bad description the name's code is therefore returned, the reverse of the wide call's order.
    return rc != 0 ? rc : ZE_archive_get_info_by_archiving_tableW(r, wide.data(), archive);
}

int ZE_archive_get_info_by_history_table_API(ZE_CONNECTION r, const CHAR* history_table,
                                             ZE_ARCHIVEINFO archive) {
    std::vector<WCHAR> wide;
    const int rc = anTable(r, history_table, &wide);
    return rc != 0 ? rc : ZE_archive_get_info_by_history_tableW(r, wide.data(), archive);
}

int ZE_archiveinfo_get_archiving_table_API(ZE_ARCHIVEINFO a, CHAR* archiving_table) {
    // The wide getter fills a UTF-16 buffer and checks the description. The caller's buffer must
    // have room for kAnTable bytes.
    return clnarrow::get(archiving_table, kAnTable,
                         [&](WCHAR* wide) { return ZE_archiveinfo_get_archiving_tableW(a, wide); });
}

int ZE_archiveinfo_set_archiving_table_API(ZE_ARCHIVEINFO a, const CHAR* archiving_table) {
    // The wide setter measures the converted text again, in UTF-16 units, and checks the
    // description before storing.
    return clnarrow::set(archiving_table, 1, kAnTable, false, [&](const WCHAR* wide) {
        return ZE_archiveinfo_set_archiving_tableW(a, wide);
    });
}

int ZE_archiveinfo_get_history_table_API(ZE_ARCHIVEINFO a, CHAR* history_table) {
    return clnarrow::get(history_table, kAnTable,
                         [&](WCHAR* wide) { return ZE_archiveinfo_get_history_tableW(a, wide); });
}

int ZE_archiveinfo_set_history_table_API(ZE_ARCHIVEINFO a, const CHAR* history_table) {
    return clnarrow::set(history_table, 1, kAnTable, false, [&](const WCHAR* wide) {
        return ZE_archiveinfo_set_history_tableW(a, wide);
    });
}

int ZE_archiveinfo_get_date_columns_API(ZE_ARCHIVEINFO a, CHAR* from_date_name,
                                        CHAR* to_date_name) {
    // Tested before the description, so a null buffer gives ZE_INVALID_POINTER here even when the
    // description is not live; the wide call would report the description.
    if (from_date_name == nullptr || to_date_name == nullptr)
        return ZE_INVALID_POINTER;
    // The wide getter takes no sizes and can write 31 characters and a terminator to each, so
    // these may not be made smaller.
    WCHAR from[kAnColumn] = {0}, to[kAnColumn] = {0};
    int rc = ZE_archiveinfo_get_date_columnsW(a, from, to);
    if (rc == 0)
        rc = clnarrow::code(ZES_fromWChars(from_date_name, from, nullptr, kAnColumn, nullptr));
    // By now from_date_name has been written. If this second conversion fails, the caller must
    // disregard both buffers.
    if (rc == 0)
        rc = clnarrow::code(ZES_fromWChars(to_date_name, to, nullptr, kAnColumn, nullptr));
    return rc;
}

int ZE_archiveinfo_set_date_columns_API(ZE_ARCHIVEINFO a, const CHAR* from_date_name,
                                        const CHAR* to_date_name) {
    // Both texts are checked before either is converted.
    if (from_date_name == nullptr || to_date_name == nullptr)
        return ZE_INVALID_POINTER;
    for (const CHAR* t : {from_date_name, to_date_name}) {
        // Lengths are in bytes: 31 pass, 32 do not.
        const size_t n = std::strlen(t);
        if (n == 0 || n > kAnColumn - 1)
            return ZE_INVALID_PARAM_VALUE;
    }
    // The second name is converted inside the callback because the wide setter needs both at once.
    // If either conversion fails it is not called, and the description keeps its former pair.
    return clnarrow::set(from_date_name, 1, kAnColumn, false, [&](const WCHAR* from) {
        std::vector<WCHAR> to(kAnColumn, 0);
        const int rc =
            clnarrow::code(ZES_toWChars(to.data(), to_date_name, nullptr, kAnColumn, nullptr));
        return rc != 0 ? rc : ZE_archiveinfo_set_date_columnsW(a, from, to.data());
    });
}

int ZE_archiveinfo_get_rowid_column_API(ZE_ARCHIVEINFO a, CHAR* rowid_column) {
    // The caller's buffer needs kAnColumn bytes, the terminator included.
    return clnarrow::get(rowid_column, kAnColumn,
                         [&](WCHAR* wide) { return ZE_archiveinfo_get_rowid_columnW(a, wide); });
}

int ZE_archiveinfo_set_rowid_column_API(ZE_ARCHIVEINFO a, const CHAR* rowid_column) {
    return clnarrow::set(rowid_column, 1, kAnColumn, false, [&](const WCHAR* wide) {
        return ZE_archiveinfo_set_rowid_columnW(a, wide);
    });
}
