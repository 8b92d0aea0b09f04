#pragma once

// The multiversion table T9 over the state tree of Db2StateTree.h, on a
// database of its own: T9 (OBJECTID, VAL) with rows 1 to 6 of VAL id * 10
// in the base state, its adds table A9 and deletes table D9, the tree's
// STATE_LINEAGES rows; a connection as zel that finds registration 9 of T9
// through the server callbacks, and the selection of T9 in a state.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Db2OwnDb.h"
#include "Db2StateTree.h"
#include "dbconn.h"
#include "dbstate_select.h"
#include "dbstate_select_lineage.h"
#include "dbstate_select_std.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace db2test {

// The registration of a multiversion table ZEL.<table>, row ids in
// OBJECTID.
inline void treeRegistrationOf(ZE_REGINFO* reg, int32_t id, const WCHAR* table) {
    std::memset(reg, 0, sizeof *reg);
    reg->id = id;
    reg->flags = 0x1 | 0x2 | 0x8;
    reg->privileges = 0xff;
    ZES_wstrcpy(reg->owner, u"ZEL");
    ZES_wstrcpy(reg->table, table);
    ZES_wstrcpy(reg->rowid_column, u"OBJECTID");
}

// Registration 9: the multiversion table ZEL.T9.
inline int treeTableRegistration(void*, const WCHAR* table, ZE_REGINFO* reg) {
    std::memset(reg, 0, sizeof *reg);
    if (ZES_wstrcasecmp(table, u"ZEL.T9") != 0 && ZES_wstrcasecmp(table, u"T9") != 0)
        return -220;
    treeRegistrationOf(reg, 9, u"T9");
    return 0;
}

inline int treeTableRegistrationById(void* ctx, LONG id, ZE_REGINFO* reg) {
    return id == 9 ? treeTableRegistration(ctx, u"ZEL.T9", reg) : -220;
}

// The database's tables and the connection to it. open() makes the tables,
// runs the statements of more after them (rows of A9 and D9, say), grants
// them to everyone and connects.
struct TreeTableDb {
    OwnDb db;
    std::unique_ptr<OwnConn> own;
    _DB_ConnectionRecord* conn = nullptr;

    bool open(const std::string& more = std::string()) {
        if (!db.ok ||
            !db.exec("CREATE TABLE IF NOT EXISTS zel.state_lineages (lineage_name bigint NOT "
                     "NULL, lineage_id bigint NOT NULL); INSERT INTO zel.state_lineages VALUES " +
                     treeLineageRows() +
                     "; CREATE TABLE zel.t9 (objectid integer PRIMARY KEY, val integer); "
                     "INSERT INTO zel.t9 SELECT i, i * 10 FROM generate_series(1, 6) i; "
                     "CREATE TABLE zel.a9 (objectid integer, val integer, zel_state_id bigint); "
                     "CREATE TABLE zel.d9 (zel_deletes_row_id integer, zel_state_id bigint, "
                     "deleted_at bigint); " +
                     more + " GRANT ALL ON ALL TABLES IN SCHEMA zel TO PUBLIC"))
            return false;
        own.reset(new OwnConn(db));
        conn = own->get();
        ZES_wstrcpy(conn->current_user, u"ZEL");
        conn->server_link.CB_registration_get_by_name =
            reinterpret_cast<DB_ServerCallback>(treeTableRegistration);
        conn->server_link.CB_registration_get_by_id =
            reinterpret_cast<DB_ServerCallback>(treeTableRegistrationById);
        return true;
    }
};

// The selection of T9 as V__9 in a state, reading (OBJECTID, VAL) or with
// ZEL_STATE_ID too; its lineage literal or with markers.
struct TreeSelection {
    WCHAR* columns[3] = {const_cast<WCHAR*>(u"OBJECTID"), const_cast<WCHAR*>(u"VAL"),
                         const_cast<WCHAR*>(u"ZEL_STATE_ID")};
    _DB_StateSelectTable entry{};
    _DB_StateSelect sel{};
    WCHAR* lineage = nullptr;

    TreeSelection(_DB_ConnectionRecord* conn, int64_t state, bool markers,
                  int16_t columns_read = 2) {
        entry.table_name = const_cast<WCHAR*>(u"ZEL.T9");
        entry.registration_id = 9;
        entry.row_id_column = const_cast<WCHAR*>(u"OBJECTID");
        entry.columns = columns;
        entry.column_count = columns_read;
        entry.alias = const_cast<WCHAR*>(u"V__9");
        sel.select_type = DB_SELECT_STANDARD;
        sel.source_state_id = state;
        sel.source_lineage_name = kTreeName.at(state);
        sel.tables = &entry;
        sel.table_count = 1;
        sel.layer_table_index = 0;
        auto s = treeStateOf(state);
        EXPECT_EQ(DB_state_lineage_string(conn, &s->info, nullptr, 0, &lineage, markers ? 1 : 0, 0,
                                          markers ? 4 : 6),
                  0);
        sel.source_lineage = lineage;
    }
    ~TreeSelection() { std::free(lineage); }
    TreeSelection(const TreeSelection&) = delete;
    TreeSelection& operator=(const TreeSelection&) = delete;
};

} // namespace db2test
