// Update, set-row and update-row streams spoken opcode by opcode to a
// server's command loop on the test cluster's installed instance: rows
// change as the where clause, the set-row id or their own row ids say, and
// the table read back holds exactly those changes; broken and refused
// requests change nothing and leave the channel in step.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DbEditTestEnv.h"
#include "RowHolder.h"
#include "SvLoopServer.h"
#include "dbconn.h"
#include "dboci.h"
#include "dbtable_io.h"
#include "dbtrans_io.h"
#include "svr_insert.h"
#include "svr_tovren.h"
#include "zelcommands.h"
#include "zelerror.h"

namespace {

using svtest::column;

enum : LONG { kUpdateTestBufferBytes = 8192 };
enum { kRows = 20 };

// What a row of SV_UPD holds; doc as bytes ("" is NULL).
struct Row {
    int n;
    double amount;
    std::string name;
    std::string doc;
};

Row initial(int id) {
    return {id, id * 1.5, "row " + std::to_string(id), ""};
}

std::string bytes(size_t n, int seed) {
    std::string b(n, '\0');
    for (size_t k = 0; k < n; ++k)
        b[k] = char((k * 131 + size_t(seed)) & 0xFF);
    return b;
}

// A fresh SV_UPD (ID, N, AMOUNT, NAME not null, DOC) of kRows rows,
// registered with ID as the row id column the user keeps, before the loop
// runs.
struct UpdateTable {
    svtest::LoopServer s{kUpdateTestBufferBytes};
    std::map<int, Row> want;

    UpdateTable() {
        if (!s.opened)
            return;
        _DB_ConnectionRecord* conn = s.h->dbConnection;
        db_execute_ddlsql(conn, u"DROP TABLE sv_upd", 0, DB_EXEC_COMMIT);
        db_execute_ddlsql(conn, u"DELETE FROM table_registry WHERE table_name = 'SV_UPD'", 0,
                          DB_EXEC_COMMIT);
        const ZE_COLUMN_DEFW defs[] = {
            column(u"ID", ZE_INT32_TYPE, 10, 0, 0), column(u"N", ZE_INT16_TYPE, 4),
            column(u"AMOUNT", ZE_FLOAT64_TYPE, 15, 4), column(u"NAME", ZE_STRING_TYPE, 40, 0, 0),
            column(u"DOC", ZE_BLOB_TYPE)};
        EXPECT_EQ(DB_table_create(conn, u"sv_upd", 5, defs, nullptr, 0), 0);
        for (int id = 1; id <= kRows; ++id) {
            Row r = initial(id);
            char sql[200];
            std::snprintf(sql, sizeof sql,
                          "INSERT INTO sv_upd (ID, N, AMOUNT, NAME) VALUES (%d, %d, %.4f, '%s')",
                          id, r.n, r.amount, r.name.c_str());
            EXPECT_EQ(db_execute_ddlsql(conn, dbtest::W(sql).c_str(), 1, DB_EXEC_COMMIT), 0);
            want[id] = r;
        }
        EXPECT_EQ(svtest::reattachShared(s.h, "Linux", "updnode"), 0);
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        std::memcpy(reg.tag, "ReG", 4);
        reg.id = Tovren_Registry_Obtain_Number(s.h);
        EXPECT_GT(reg.id, 0);
        std::memcpy(reg.owner, u"ZEL", sizeof u"ZEL");
        std::memcpy(reg.table, u"SV_UPD", sizeof u"SV_UPD");
        std::memcpy(reg.rowid_column, u"ID", sizeof u"ID");
        reg.flags = 1; // a row id column the user keeps
        reg.privileges = -1;
        reg.minimum_id = 1;
        EXPECT_EQ(Tovren_Registry_Insert_Def(s.h, &reg), 0);
        EXPECT_EQ(db_transaction_commit(conn), 0);
        s.start();
    }

    // The table holds exactly the rows of want.
    void expectRows() {
        edittest::PgReader db;
        auto rows = db.rows("SELECT id, n, amount, name, encode(doc, 'hex') FROM zel.sv_upd "
                            "ORDER BY id");
        ASSERT_EQ(rows.size(), want.size());
        size_t k = 0;
        for (const auto& [id, r] : want) {
            const auto& got = rows[k++];
            ASSERT_EQ(got[0], std::to_string(id));
            EXPECT_EQ(got[1], std::to_string(r.n)) << "row " << id;
            EXPECT_DOUBLE_EQ(std::strtod(got[2].c_str(), nullptr), r.amount) << "row " << id;
            EXPECT_EQ(got[3], r.name) << "row " << id;
            EXPECT_EQ(got[4], r.doc.empty() ? "<null>" : edittest::hex(r.doc)) << "row " << id;
        }
    }

    // A set-up command's answer: the status, and on 0 the column types.
    LONG setUpAnswer(std::vector<LONG>* types) {
        LONG rc = s.status();
        if (rc == 0) {
            for (const ZE_COLUMN_DEFW& d : s.readColumns())
                types->push_back(d.zel_type);
        }
        return rc;
    }
    void names(const std::vector<const char16_t*>& columns) {
        s.shrt(SHORT(columns.size()));
        for (const char16_t* c : columns)
            s.str(c);
    }
    LONG updateTable(LONG id, const std::vector<const char16_t*>& columns, const char16_t* where,
                     std::vector<LONG>* types, const char16_t* table = u"sv_upd") {
        s.op(ZEL_CMD_UpdateTable);
        s.lng(id);
        s.str(table);
        names(columns);
        s.str(where);
        return setUpAnswer(types);
    }
    LONG setRow(LONG id, LONG row_id, const std::vector<const char16_t*>& columns,
                std::vector<LONG>* types, const char16_t* table = u"sv_upd") {
        s.op(ZEL_CMD_SetRow);
        s.lng(id);
        s.str(table);
        s.lng(row_id);
        names(columns);
        return setUpAnswer(types);
    }
    LONG updateRow(LONG id, const std::vector<const char16_t*>& columns, std::vector<LONG>* types,
                   const char16_t* table = u"sv_upd") {
        s.op(ZEL_CMD_UpdateRow);
        s.lng(id);
        s.str(table);
        names(columns);
        return setUpAnswer(types);
    }
    LONG updateOrdered(LONG id, const std::vector<LONG>& ids,
                       const std::vector<const char16_t*>& columns, std::vector<LONG>* types) {
        s.op(ZEL_CMD_UpdateOrdered);
        s.lng(id);
        s.str(u"sv_upd");
        s.lng(LONG(ids.size()));
        EXPECT_EQ(CH_write_fid_array(s.client, ids.data(), LONG(ids.size())), 0);
        names(columns);
        return setUpAnswer(types);
    }
    // The row out of band, then its large values when it has any.
    void sendRow(RowHolder& row) {
        int rc = ZES_write_out_of_band_row(s.client, &row.row);
        if (rc == SB_ROW_HAS_BLOBS) {
            for (SHORT i = 0; i < row.row.num_columns; ++i) {
                LONG t = row.row.column_defs[i].zel_type;
                if (t != ZE_BLOB_TYPE || row.row.indicators[i] != 2)
                    continue;
                ZE_BLOB_INFO* b = row.at<ZE_BLOB_INFO>(i);
                s.lng(b->blob_length);
                EXPECT_EQ(ZES_write_direct_blob(s.client, b), 0);
            }
            return;
        }
        EXPECT_EQ(rc, 0);
    }
    // ExecuteUpdateTable: the parameter descriptions when asked (none), the row.
    LONG executeTable(LONG id, RowHolder& row, bool descriptions) {
        s.op(ZEL_CMD_ExecuteUpdateTable);
        s.lng(id);
        if (descriptions) {
            EXPECT_EQ(CH_write_input_desc(s.client, 0, nullptr), 0);
        }
        sendRow(row);
        return s.status();
    }
    LONG executeRow(LONG id, RowHolder& row) {
        s.op(ZEL_CMD_ExecuteUpdateRow);
        s.lng(id);
        sendRow(row);
        return s.status();
    }
    // A buffered ExecuteUpdateRow: the pending code, then (on 0) the buffer.
    LONG sendBuffer(LONG id, SB_BUFFER b) {
        s.op(ZEL_CMD_ExecuteUpdateRow);
        s.lng(id);
        LONG pending = s.status();
        if (pending == 0) {
            EXPECT_EQ(SB_send_buffer(s.client, b), 0);
            s.send();
        }
        return pending;
    }
    // FlushBufferedWrites: the pending code, an empty last buffer on 0, the result.
    LONG flush(LONG id) {
        s.op(ZEL_CMD_FlushBufferedWrites);
        s.lng(id);
        LONG pending = s.status();
        if (pending == 0) {
            SB_BUFFER b = nullptr;
            EXPECT_EQ(SB_init(SB_WRITE_BUFFER, kUpdateTestBufferBytes, kUpdateTestBufferBytes, 1, 0,
                              s.client, &b),
                      0);
            SB_set_last_buffer(b);
            EXPECT_EQ(SB_send_buffer(s.client, b), 0);
            s.send();
            SB_free(b);
        }
        return s.readLong();
    }
    // A stream of buffered update-row writes on the columns.
    void bufferedUpdateRow(const std::vector<const char16_t*>& columns, LONG* id,
                           std::vector<LONG>* types) {
        ASSERT_TRUE(s.opened);
        *id = s.createStream();
        ASSERT_EQ(updateRow(*id, columns, types), 0);
        ASSERT_EQ(writeMode(*id, 1), 0);
    }
    LONG writeMode(LONG id, LONG mode) {
        s.op(ZEL_CMD_SetWriteMode);
        s.lng(id);
        s.lng(mode);
        return s.status();
    }
};

// The row's large value points at data the test owns until clear().
void setBlob(RowHolder& row, int i, std::string& data) {
    ZE_BLOB_INFO* b = row.at<ZE_BLOB_INFO>(i);
    b->blob_length = LONG(data.size());
    b->blob_buffer = data.data();
    row.row.indicators[i] = data.empty() ? 1 : 2;
}
void clearBlob(RowHolder& row, int i) {
    row.at<ZE_BLOB_INFO>(i)->blob_buffer = nullptr;
    row.at<ZE_BLOB_INFO>(i)->blob_length = 0;
}
// Gives the test's data back before the row is freed, on every way out.
struct BlobGuard {
    RowHolder& row;
    int column;
    ~BlobGuard() { clearBlob(row, column); }
};

// Values of an update-row stream laid out as (AMOUNT, NAME, DOC, ID).
void fillRow(RowHolder& row, int id, double amount, const std::string& name, std::string& doc) {
    *row.at<double>(0) = amount;
    row.setText(1, dbtest::W(name.c_str()));
    row.row.indicators[1] = 2;
    setBlob(row, 2, doc);
    *row.at<LONG>(3) = id;
}

} // namespace

TEST(SvUpdate, RowsChangeByWhereClauseBySetRowAndByTheirOwnRowIds) {
    SV_LOOP_NEED_ROLES();
    UpdateTable t;
    ASSERT_TRUE(t.s.opened);
    const LONG id = t.s.createStream();
    ASSERT_GT(id, 0);

    // By a where clause: NAME and AMOUNT of the rows above 15, twice with
    // other values (the descriptions travel with the first execution only).
    std::vector<LONG> types;
    ASSERT_EQ(t.updateTable(id, {u"NAME", u"AMOUNT"}, u"ID > 15 AND NAME LIKE 'row %'", &types), 0);
    ASSERT_EQ(types, (std::vector<LONG>{ZE_STRING_TYPE, ZE_FLOAT64_TYPE}));
    RowHolder byWhere(types, 40);
    byWhere.setText(0, u"changed");
    *byWhere.at<double>(1) = -7.25;
    ASSERT_EQ(t.executeTable(id, byWhere, true), 0);
    for (int r = 16; r <= kRows; ++r)
        t.want[r].name = "changed", t.want[r].amount = -7.25;
    // The second row of the stream: the clause selects nothing any more.
    *byWhere.at<double>(1) = 99.5;
    ASSERT_EQ(t.executeTable(id, byWhere, false), -1005);
    t.expectRows();

    // Another clause on the same stream: its first execution sends the
    // descriptions again.
    types.clear();
    ASSERT_EQ(t.updateTable(id, {u"AMOUNT"}, u"ID >= 16", &types), 0);
    RowHolder amount({ZE_FLOAT64_TYPE}, 4);
    *amount.at<double>(0) = 99.5;
    ASSERT_EQ(t.executeTable(id, amount, true), 0);
    for (int r = 16; r <= kRows; ++r)
        t.want[r].amount = 99.5;

    // Set-row: row 3 named at set-up, a large value of several segments.
    types.clear();
    ASSERT_EQ(t.setRow(id, 3, {u"N", u"DOC"}, &types), 0);
    ASSERT_EQ(types, (std::vector<LONG>{ZE_INT16_TYPE, ZE_BLOB_TYPE}));
    RowHolder one(types, 4);
    BlobGuard oneGuard{one, 1};
    std::string doc = bytes(150000, 3);
    *one.at<SHORT>(0) = -300;
    setBlob(one, 1, doc);
    ASSERT_EQ(t.executeTable(id, one, true), 0);
    clearBlob(one, 1);
    t.want[3].n = -300;
    t.want[3].doc = doc;

    // Update-row: each row names itself; the server adds the row id column.
    types.clear();
    ASSERT_EQ(t.updateRow(id, {u"AMOUNT", u"NAME", u"DOC"}, &types), 0);
    ASSERT_EQ(types,
              (std::vector<LONG>{ZE_FLOAT64_TYPE, ZE_STRING_TYPE, ZE_BLOB_TYPE, ZE_INT32_TYPE}));
    RowHolder row(types, 40);
    BlobGuard rowGuard{row, 2};
    std::string small = bytes(10, 5);
    fillRow(row, 5, 5.5, "five", small);
    ASSERT_EQ(t.executeRow(id, row), 0);
    clearBlob(row, 2);
    t.want[5] = {5, 5.5, "five", small};

    // The same stream buffered: rows 6 to 12 in buffers, then the flush.
    ASSERT_EQ(t.writeMode(id, 1), 0);
    SB_BUFFER b = nullptr;
    ASSERT_EQ(SB_init(SB_WRITE_BUFFER, kUpdateTestBufferBytes, kUpdateTestBufferBytes, 1, 0,
                      t.s.client, &b),
              0);
    std::vector<std::string> docs;
    for (int r = 6; r <= 12; ++r)
        docs.push_back(r % 2 ? bytes(size_t(r * 100), r) : "");
    for (int r = 6; r <= 12; ++r) {
        std::string& d = docs[size_t(r - 6)];
        fillRow(row, r, r * 10.0, "buffered " + std::to_string(r), d);
        int put = SB_put_row(&row.row, 0, b);
        if (put == SB_ROW_HAS_BLOBS)
            put = d.empty() ? 0 : SB_put_blob(LONG(d.size()), d.data(), 2, SB_BLOB_LAST, b);
        ASSERT_EQ(put, 0) << r;
        clearBlob(row, 2);
        t.want[r] = {r, r * 10.0, "buffered " + std::to_string(r), d};
    }
    ASSERT_EQ(t.sendBuffer(id, b), 0);
    SB_free(b);
    EXPECT_EQ(t.flush(id), 0);
    ASSERT_EQ(t.writeMode(id, 0), 0);

    // Ordered update-row: the ids at set-up, then each row.
    types.clear();
    ASSERT_EQ(t.updateOrdered(id, {14, 13}, {u"AMOUNT", u"NAME", u"DOC"}, &types), 0);
    ASSERT_EQ(types.size(), 4u);
    for (int r : {14, 13}) {
        std::string empty;
        fillRow(row, r, -r * 1.0, "ordered", empty);
        ASSERT_EQ(t.executeRow(id, row), 0) << r;
        clearBlob(row, 2);
        t.want[r] = {r, -r * 1.0, "ordered", ""};
    }
    t.expectRows();
    EXPECT_EQ(t.s.shutdown(), SV_EXIT_SHUTDOWN);
}

TEST(SvUpdate, AMalformedUpdateBufferIsRefusedAndNothingIsWritten) {
    SV_LOOP_NEED_ROLES();
    UpdateTable t;
    LONG id = 0;
    std::vector<LONG> types;
    ASSERT_NO_FATAL_FAILURE(t.bufferedUpdateRow({u"N"}, &id, &types));
    // Three rows announced, four bytes of them sent.
    t.s.op(ZEL_CMD_ExecuteUpdateRow);
    t.s.lng(id);
    ASSERT_EQ(t.s.status(), 0);
    t.s.lng(0); // status
    t.s.lng(4); // bytes used
    t.s.lng(3); // rows
    t.s.shrt(-1);
    t.s.lng(0);
    t.s.lng(0);
    for (unsigned char byte : {2, 0, 2, 0})
        ASSERT_EQ(CH_write_block(t.s.client, &byte, 1), 0);
    t.s.send();
    // The next execute answers the failure and reads no buffer; so does the
    // flush; the channel stays in step for what follows.
    t.s.op(ZEL_CMD_ExecuteUpdateRow);
    t.s.lng(id);
    EXPECT_EQ(t.s.status(), ZE_NET_FAILURE);
    EXPECT_EQ(t.flush(id), ZE_NET_FAILURE);
    types.clear();
    EXPECT_EQ(t.setRow(id, 1, {u"N"}, &types), 0);
    t.expectRows();
    EXPECT_EQ(t.s.shutdown(), SV_EXIT_SHUTDOWN);
}

TEST(SvUpdate, AFailingBufferedRowDrainsItsBufferAndTheChannelStaysInStep) {
    SV_LOOP_NEED_ROLES();
    UpdateTable t;
    LONG id = 0;
    std::vector<LONG> types;
    ASSERT_NO_FATAL_FAILURE(t.bufferedUpdateRow({u"AMOUNT", u"NAME", u"DOC"}, &id, &types));
    RowHolder row(types, 40);
    BlobGuard rowGuard{row, 2};
    SB_BUFFER b = nullptr;
    ASSERT_EQ(SB_init(SB_WRITE_BUFFER, kUpdateTestBufferBytes, kUpdateTestBufferBytes, 1, 0,
                      t.s.client, &b),
              0);
    // Row 2 is written; row 3 sets the NOT NULL NAME to NULL and fails; row
    // 4's large value does not fit the buffer and follows it on the channel.
    std::string small = bytes(50, 2), none, large = bytes(20000, 4);
    fillRow(row, 2, 2.25, "written", small);
    ASSERT_EQ(SB_put_row(&row.row, 0, b), SB_ROW_HAS_BLOBS);
    ASSERT_EQ(SB_put_blob(LONG(small.size()), small.data(), 2, SB_BLOB_LAST, b), 0);
    fillRow(row, 3, 3.25, "", none);
    row.row.indicators[1] = 1;
    ASSERT_EQ(SB_put_row(&row.row, 0, b), SB_ROW_HAS_BLOBS); // its only one is NULL
    fillRow(row, 4, 4.25, "never", large);
    ASSERT_EQ(SB_put_row(&row.row, 0, b), SB_ROW_HAS_BLOBS);
    ASSERT_EQ(SB_put_blob(LONG(large.size()), large.data(), 2, SB_BLOB_LAST, b), SB_BUFFER_FULL);
    ASSERT_EQ(t.sendBuffer(id, b), 0);
    t.s.lng(LONG(large.size()));
    ASSERT_EQ(ZES_write_direct_blob(t.s.client, row.at<ZE_BLOB_INFO>(2)), 0);
    clearBlob(row, 2);
    SB_free(b);
    t.want[2] = {2, 2.25, "written", small};

    // The failure comes back with the next execute (no buffer is read), and
    // with the flush; the stream error tells it too.
    t.s.op(ZEL_CMD_ExecuteUpdateRow);
    t.s.lng(id);
    const LONG failed = t.s.status();
    EXPECT_NE(failed, 0);
    EXPECT_EQ(t.flush(id), failed);
    t.s.op(ZEL_CMD_GetstreamError);
    t.s.lng(id);
    EXPECT_EQ(t.s.status(), failed);
    t.s.readLong(); // database code
    WCHAR text[4096];
    EXPECT_EQ(CH_read_string(t.s.client, text, 512), 0);
    EXPECT_EQ(CH_read_string(t.s.client, text, 4096), 0);

    // In step: a new set-up on the stream and its row go through.
    types.clear();
    ASSERT_EQ(t.setRow(id, 4, {u"NAME"}, &types), 0);
    RowHolder name(types, 40);
    name.setText(0, u"after");
    ASSERT_EQ(t.executeTable(id, name, true), 0);
    t.want[4].name = "after";
    t.expectRows();
    EXPECT_EQ(t.s.shutdown(), SV_EXIT_SHUTDOWN);
}

TEST(SvUpdate, RefusedSetUpsChangeNothingAndAFailedFirstExecutionStaysInStep) {
    SV_LOOP_NEED_ROLES();
    UpdateTable t;
    ASSERT_TRUE(t.s.opened);
    const LONG id = t.s.createStream();
    struct Case {
        const char* what;
        int kind; // 0 update-table, 1 set-row, 2 update-row
        const char16_t* table;
        LONG rowId;
        std::vector<const char16_t*> columns;
        const char16_t* where;
        LONG status;
    } cases[] = {
        {"a clause that leaves its place", 0, u"sv_upd", 0, {u"N"}, u"ID = 1) OR (1 = 1", -42},
        {"a second statement", 0, u"sv_upd", 0, {u"N"}, u"ID = 1; DELETE FROM sv_upd", -42},
        {"a comment", 0, u"sv_upd", 0, {u"N"}, u"ID = 1 -- the rest", -42},
        {"a missing table", 0, u"sv_upd_none", 0, {u"N"}, u"", -37},
        {"a missing column", 0, u"sv_upd", 0, {u"NOPE"}, u"", -38},
        {"a table name that is not one", 0, u"sv_upd; DROP TABLE x", 0, {u"N"}, u"", -322},
        {"no columns", 0, u"sv_upd", 0, {}, u"", -66},
        {"set-row of row id 0", 1, u"sv_upd", 0, {u"N"}, nullptr, -66},
        {"set-row of an unregistered table", 1, u"sv_upd_none", 5, {u"N"}, nullptr, -220},
        {"update-row of an unregistered table", 2, u"sv_upd_none", 0, {u"N"}, nullptr, -220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LONG> types;
        LONG rc = c.kind == 0   ? t.updateTable(id, c.columns, c.where, &types, c.table)
                  : c.kind == 1 ? t.setRow(id, c.rowId, c.columns, &types, c.table)
                                : t.updateRow(id, c.columns, &types, c.table);
        EXPECT_EQ(rc, c.status);
        // A refused set-up leaves nothing to execute.
        RowHolder row({ZE_INT16_TYPE}, 4);
        EXPECT_EQ(t.executeTable(id, row, false), -66);
    }
    // Counts out of range are refused before anything is allocated, and the
    // rest of the request is dropped.
    std::vector<LONG> types;
    t.s.op(ZEL_CMD_UpdateOrdered);
    t.s.lng(id);
    t.s.str(u"sv_upd");
    t.s.lng(-4);
    t.names({u"N"});
    EXPECT_EQ(t.setUpAnswer(&types), -66);
    t.s.op(ZEL_CMD_UpdateRow);
    t.s.lng(id);
    t.s.str(u"sv_upd");
    t.s.shrt(-2);
    t.s.str(u"N");
    EXPECT_EQ(t.setUpAnswer(&types), -66);
    // An execute on a stream that does not exist.
    RowHolder row({ZE_INT16_TYPE}, 4);
    EXPECT_EQ(t.executeTable(id + 100, row, true), -107);

    // A first execution with a bind parameter that the clause has no marker
    // for fails after its row was read; the next one sends the descriptions
    // again and runs.
    types.clear();
    ASSERT_EQ(t.updateTable(id, {u"N"}, u"ID = 7", &types), 0);
    *row.at<SHORT>(0) = 777;
    t.s.op(ZEL_CMD_ExecuteUpdateTable);
    t.s.lng(id);
    const ZE_INPUT_DESC param = {ZE_INT32_TYPE, 0};
    ASSERT_EQ(CH_write_input_desc(t.s.client, 1, &param), 0);
    t.s.shrt(2);
    t.s.lng(7);
    t.sendRow(row);
    EXPECT_EQ(t.s.status(), -51);
    ASSERT_EQ(t.executeTable(id, row, true), 0);
    t.want[7].n = 777;
    t.expectRows();
    EXPECT_EQ(t.s.shutdown(), SV_EXIT_SHUTDOWN);
}

// A delete stream runs its where clause with each execution's parameter
// values: the descriptions come with the first execution only, a NULL
// value matches nothing (-1002), and an execute on a stream that is not a
// delete stream is refused. Hostile descriptions (a negative count, a text
// longer than any column) are refused before anything is allocated and the
// channel stays in step.
TEST(SvUpdate, ADeleteStreamDeletesTheRowsOfEachExecutionsParameters) {
    SV_LOOP_NEED_ROLES();
    UpdateTable t;
    ASSERT_TRUE(t.s.opened);
    const LONG id = t.s.createStream();
    auto setUp = [&](const char16_t* where) {
        t.s.op(ZEL_CMD_StreamDeleteTable);
        t.s.lng(id);
        t.s.str(u"sv_upd");
        t.s.dstr(where);
        return t.s.status();
    };
    const ZE_INPUT_DESC range[] = {{ZE_INT32_TYPE, 0}, {ZE_INT32_TYPE, 0}};
    auto execute = [&](bool descriptions, std::vector<LONG> values) {
        t.s.op(ZEL_CMD_ExecuteDeleteTable);
        t.s.lng(id);
        if (descriptions) {
            EXPECT_EQ(CH_write_input_desc(t.s.client, 2, range), 0);
        }
        for (LONG v : values) {
            t.s.shrt(v < 0 ? 1 : 2);
            if (v >= 0)
                t.s.lng(v);
        }
        return t.s.status();
    };
    ASSERT_EQ(setUp(u"ID > ? AND ID <= ?"), 0);
    ASSERT_EQ(execute(true, {5, 8}), 0);
    ASSERT_EQ(execute(false, {10, 12}), 0);
    EXPECT_EQ(execute(false, {10, 12}), -1002);
    EXPECT_EQ(execute(false, {-1, 20}), -1002);
    for (int gone : {6, 7, 8, 11, 12})
        t.want.erase(gone);
    t.expectRows();

    // Descriptions a peer makes up: a text longer than any column, then a
    // negative count; the stream still runs with sound ones.
    ASSERT_EQ(setUp(u"NAME = ?"), 0);
    auto byName = [&](LONG units) {
        t.s.op(ZEL_CMD_ExecuteDeleteTable);
        t.s.lng(id);
        const ZE_INPUT_DESC text = {ZE_STRING_TYPE, units};
        EXPECT_EQ(CH_write_input_desc(t.s.client, 1, &text), 0);
        t.s.shrt(2);
        t.s.str(u"row 1");
        return t.s.status();
    };
    EXPECT_EQ(byName(0x7ffffff0), -66);
    t.s.op(ZEL_CMD_ExecuteDeleteTable);
    t.s.lng(id);
    t.s.shrt(-3);
    EXPECT_EQ(t.s.status(), -66);
    EXPECT_EQ(byName(40), 0);
    t.want.erase(1);
    t.expectRows();

    // Refusals: a clause that leaves its place, a table that is not there,
    // an execute of a stream set up for something else.
    EXPECT_EQ(setUp(u"ID = 1) OR (1 = 1"), -42);
    EXPECT_EQ(setUp(u"ID = 1; DELETE FROM sv_upd"), -42);
    t.s.op(ZEL_CMD_StreamDeleteTable);
    t.s.lng(id);
    t.s.str(u"sv_upd_none");
    t.s.dstr(nullptr);
    EXPECT_EQ(t.s.status(), 0); // the table is met at the first execution
    t.s.op(ZEL_CMD_ExecuteDeleteTable);
    t.s.lng(id);
    ASSERT_EQ(CH_write_input_desc(t.s.client, 0, nullptr), 0);
    EXPECT_EQ(t.s.status(), -51); // the DBMS's "no such table" kept as the stream's error
    std::vector<LONG> types;
    ASSERT_EQ(t.updateTable(id, {u"N"}, u"ID = 2", &types), 0);
    EXPECT_EQ(execute(true, {1, 2}), -66);
    t.expectRows();
    EXPECT_EQ(t.s.shutdown(), SV_EXIT_SHUTDOWN);
}
