// The statement layer against the test cluster: sessions and their
// credentials, one-shot statements, array binds and block fetches, describes,
// truncation, piecewise long values, transactions, the rollback segment, a
// lost connection, dynamic and object binds, and the session counters.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "dbobject.h"
#include "dbstream.h"
#include "dbutil.h"

using namespace oradrv;
using dbtest::LayerConn;

namespace ocipg {

// A one-shot statement: 0 or the Oracle number of its failure.
int ddl(LayerConn& c, const std::u16string& sql) {
    // Runs with DB_EXEC_DEFAULT, which does not commit: an INSERT sent through here can still be
    // rolled back, as the rollback test relies on. A table made the same way stays after that
    // rollback.
    return db_execute_ddlsql(c.get(), sql.c_str(), 0, DB_EXEC_DEFAULT);
}

// Writes a row of pieces (id, body) with the body sent in pieces of 60,000
// bytes: the execution's status.
int putLong(LayerConn& c, int32_t id, const std::string& value) {
    // How the pieces travel: the body is bound without a buffer, so the execution stops with 99 to
    // ask for data. Each turn of the loop registers one piece and executes again, until the status
    // is something other than 99. Nothing is committed here; the row belongs to the session's open
    // transaction.
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    sda.nbnd_cols = 2;
    int rc = db_sda_prepare_stmt(&sda, u"INSERT INTO pieces (id, body) VALUES (:id, :body)");
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":id", &id, 4, ext::INT, nullptr, nullptr);
    // No buffer is given, and the size is only the upper limit of the value, because the bytes are
    // supplied during the execution.
    if (rc == 0)
        rc = db_sda_bind_at_execute(&sda, ":body", nullptr, 2147483647, ext::LBI, 0, nullptr,
                                    nullptr);
    if (rc == 0)
        rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
    const size_t total = value.size(), kPiece = 60000;
    // For 150,000 bytes the pieces are 60,000, 60,000 and 30,000. Exactly 60,000 bytes go as a
    // single last piece, since 0 + 60,000 >= 60,000. An empty value still sends one last piece of
    // length 0, so the execution gets its end mark. A failed prepare or bind leaves another status
    // and skips the loop.
    for (size_t off = 0; rc == 99;) {
        size_t n = std::min(kPiece, total - off);
        // The piece call takes the addresses of len and ind, so they must live until the execute
        // at the end of the same turn. Declaring them in the loop body is enough for that, but the
        // execute must not move out of it.
        uint32_t len = uint32_t(n);
        int16_t ind = 0;
        void* piece = const_cast<char*>(value.data() + off);
        rc = off + n >= total
                 ? db_sda_set_piecewise_last_segment(&sda, piece, len, &ind, &len, nullptr)
                 : db_sda_set_piecewise_info(&sda, piece, len, &ind, &len, nullptr);
        off += n;
        if (rc == 0)
            rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
    }
    // Reached on success and on failure alike, so the descriptor is released either way and rc
    // keeps the first failing status.
    db_sda_free(&sda);
    return rc;
}

// The next piece of a long value into the buffer: the fetch's status.
int nextPiece(DB_SDA_DEF* sda, std::vector<char>* buffer, uint32_t* length, int16_t* indicator) {
    // The buffer has to be registered before the fetch that fills it. The length and indicator are
    // also written by that fetch, so the caller's variables must still exist then. The buffer's
    // size is the most one piece can bring; 99 from the fetch means more of the value follows.
    const int rc = db_sda_set_piecewise_info(sda, buffer->data(), uint32_t(buffer->size()),
                                             indicator, length, nullptr);
    EXPECT_EQ(rc, 0);
    return rc != 0 ? rc : db_sda_fetch(sda, 1);
}

// The integer a one-row, one-column query gives (-1 when it gives none).
long long scalar(LayerConn& c, const std::u16string& sql) {
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    sda.ndfn_cols = 1;
    // Stays -1 when the prepare, the define or the fetch fails. The variable is 8 bytes wide to
    // match the size in the define; a smaller one would be overrun.
    long long v = -1;
    if (db_sda_prepare_stmt(&sda, sql.c_str()) == 0 &&
        db_sda_define_by_pos(&sda, 1, &v, 8, ext::INT, nullptr, nullptr, nullptr) == 0) {
        int rc = db_sda_execute_and_fetch(&sda, 1);
        EXPECT_EQ(rc, 0) << std::string(sql.begin(), sql.end());
    }
    db_sda_free(&sda);
    return v;
}

void connectOrSkip(LayerConn& c) {
    // ASSERT_EQ can only be used in a function returning void, hence no result here. A connection
    // that cannot be made is recorded as a fatal failure, not as a skip; the skipping is left to
    // ORA_NEED_PG in each test.
    ASSERT_EQ(dbtest::connectPg(c), 0);
    db_get_unicode_env(c.get());
}

} // namespace ocipg

using namespace ocipg;

TEST(DbOciPg, OneShotStatementsReportTheOracleNumberOrTheEngineCode) {
    ORA_NEED_PG();
    LayerConn c;
    connectOrSkip(c);
    ASSERT_EQ(ddl(c, u"CREATE TABLE oneshot (id NUMBER(10) NOT NULL, name VARCHAR2(40))"), 0);
    EXPECT_EQ(ddl(c, u"CREATE TABLE oneshot (id NUMBER(10))"), 955);
    // With 1 and 2 as the last arguments the same failure comes back as the engine's code, -62,
    // and the Oracle number 955 (the name is already used) has to be read from the connection's
    // error record.
    EXPECT_EQ(db_execute_ddlsql(c.get(), u"CREATE TABLE oneshot (id NUMBER(10))", 1, 2), -62);
    EXPECT_EQ(c->xerr.ext_error, 955);
    EXPECT_EQ(c->xerr.zel_error, -51);
    EXPECT_EQ(ddl(c, u"INSERT INTO oneshot (id, name) SELECT 1, 'a' FROM DUAL"), 0);
    EXPECT_EQ(ddl(c, u"UPDATE oneshot SET name = 'b'"), 0);
    // The INSERT ... SELECT from DUAL put in exactly one row, so the UPDATE without a WHERE
    // touches one.
    EXPECT_EQ(c->ddl_row_count, 1);
    EXPECT_EQ(ddl(c, u"DROP TABLE no_such_table"), 942);
    // An unknown column gives -38 where the existing table gave -62: the engine code depends on
    // which Oracle error was raised.
    EXPECT_EQ(db_execute_ddlsql(c.get(), u"SELECT nope FROM oneshot", 1, 2), -38);
    EXPECT_EQ(ddl(c, u"DROP TABLE oneshot"), 0);
}

TEST(DbOciPg, ArrayBindsInsertRowsThatBlockFetchesReadBack) {
    ORA_NEED_PG();
    LayerConn c;
    connectOrSkip(c);
    // The result is ignored on purpose: on a first run there is no such table and the drop returns
    // 942.
    ddl(c, u"DROP TABLE arr_rows"); // an earlier run's (--gtest_repeat)
    ASSERT_EQ(ddl(c, u"CREATE TABLE arr_rows (id NUMBER(10), name NVARCHAR2(20))"), 0);
    constexpr int kRows = 7;
    int32_t ids[kRows];
    // Each element is 20 UTF-16 units, 40 bytes, and that is the size the bind below names. Since
    // the rows lie one after another, the size is also the distance from one row to the next, so
    // the two must change together.
    char16_t names[kRows][20];
    uint16_t lens[kRows];
    int16_t inds[kRows];
    for (int i = 0; i < kRows; ++i) {
        ids[i] = 100 + i;
        std::u16string n = u"r\u00e9" + dbtest::W(std::to_string(i).c_str());
        std::memcpy(names[i], n.data(), n.size() * 2);
        // Lengths are in bytes, not characters: the three characters of the first name make 6.
        lens[i] = uint16_t(n.size() * 2);
        // Row 3 is sent as NULL by its indicator alone; its buffer and length are filled like the
        // others, so the read back shows that the indicator wins.
        inds[i] = i == 3 ? -1 : 0;
    }
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    sda.nbnd_cols = 2;
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"INSERT INTO arr_rows (id, name) VALUES (:id, :name)"), 0);
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":id", ids, 4, ext::INT, nullptr, nullptr), 0);
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":name", names, 40, ext::CHR, inds, lens), 0);
    // Refers to the bind by its name, so it comes after the bind call that creates it.
    ASSERT_EQ(db_sda_set_bind_unicode_attrs(c.get(), &sda, 40, 0, ":name", 0, 2), 0);
    ASSERT_EQ(db_sda_execute_nrows(&sda, kRows), 0) << dbtest::S(c->xerr.err_msg1).size();
    EXPECT_EQ(sda.rpc, kRows);
    EXPECT_EQ(db_transaction_commit(c.get()), kSuccess);
    db_sda_free(&sda);

    // Blocks of three rows until 1403; each block's rows are the rows
    // processed minus the previous total.
    db_sda_init(c.get(), &sda);
    sda.ndfn_cols = 2;
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"SELECT id, name FROM arr_rows ORDER BY id"), 0);
    int32_t gotId[3];
    char16_t gotName[3][20];
    int16_t gotInd[3];
    uint16_t gotLen[3];
    // The define arrays hold three rows, which is why no fetch below may ask for more than 3. The
    // 4 and the 40 near the end of the two calls are the steps in bytes from one row's value to
    // the next.
    ASSERT_EQ(db_sda_define_array_by_pos(&sda, 1, gotId, 4, ext::INT, nullptr, nullptr, 4, nullptr),
              0);
    ASSERT_EQ(
        db_sda_define_array_by_pos(&sda, 2, gotName, 40, ext::CHR, gotInd, gotLen, 40, nullptr), 0);
    ASSERT_EQ(db_sda_set_define_unicode_attrs(c.get(), &sda, 2), 0);
    std::vector<int32_t> allIds;
    std::vector<std::u16string> allNames;
    int rc = db_sda_execute_and_fetch(&sda, 3);
    int total = 0;
    for (;;) {
        ASSERT_TRUE(rc == 0 || rc == 1403) << rc;
        // sda.rpc counts from the start of the query. With 7 rows it reads 3, 6 and 7, which gives
        // blocks of 3, 3 and 1.
        int block = sda.rpc - total;
        total = sda.rpc;
        for (int i = 0; i < block; ++i) {
            allIds.push_back(gotId[i]);
            allNames.push_back(gotInd[i] == -1 ? u"<null>"
                                               : std::u16string(gotName[i], gotLen[i] / 2));
        }
        // Tested only after the block is copied, because 1403 can arrive together with rows: here
        // the seventh row comes with it and would be lost by an earlier break.
        if (rc == 1403)
            break;
        rc = db_sda_fetch(&sda, 3);
    }
    ASSERT_EQ(allIds.size(), size_t(kRows));
    for (int i = 0; i < kRows; ++i) {
        EXPECT_EQ(allIds[i], 100 + i);
        EXPECT_EQ(allNames[i],
                  i == 3 ? u"<null>" : u"r\u00e9" + dbtest::W(std::to_string(i).c_str()));
    }
    db_sda_free(&sda);
}

TEST(DbOciPg, ASelectWithoutRowsIs1403AndRecordsNoError) {
    ORA_NEED_PG();
    LayerConn c;
    connectOrSkip(c);
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    sda.ndfn_cols = 1;
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"SELECT 1 FROM DUAL WHERE 1 = 0"), 0);
    int32_t v = 0;
    ASSERT_EQ(db_sda_define_by_pos(&sda, 1, &v, 4, ext::INT, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(db_sda_execute_and_fetch(&sda, 1), 1403);
    EXPECT_EQ(sda.rpc, 0);
    // The end of the data is a status and not a failure: the connection's record stays at 0, while
    // the descriptor's own error, read next, does carry 1403.
    EXPECT_EQ(c->xerr.ext_error, 0);
    EXPECT_EQ(c->xerr.zel_error, 0);
    DB_OCI_ERROR e = db_sda_oci_error(&sda);
    EXPECT_EQ(e.code, 1403);
    EXPECT_EQ(dbtest::S(e.message), u"No Data Found");
    // A define past the number wanted is refused.
    EXPECT_EQ(db_sda_define_by_pos(&sda, 2, &v, 4, ext::INT, nullptr, nullptr, nullptr), -51);
    db_sda_free(&sda);
}

// Descriptors of more and fewer binds and defines made and freed in turn
// (each made in the arrays the one before left): each binds its own values
// by name, reads them back in its own columns, and refuses a define past
// the number it wanted.
TEST(DbOciPg, DescriptorsFreedInTurnBindAndDefineTheirOwnValues) {
    ORA_NEED_PG();
    LayerConn c;
    connectOrSkip(c);
    const int counts[] = {3, 1, 5, 2, 5, 1, 3};
    for (int round = 0; round < int(sizeof counts / sizeof counts[0]); ++round) {
        const int n = counts[round];
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(n) + " values");
        std::u16string sql = u"SELECT ";
        for (int i = 0; i < n; ++i) {
            // Item i is its bind plus 100 * i, so for three values the text is SELECT :v0 + 0, :v1
            // + 100, :v2 + 200 FROM DUAL. The offset shows when a value lands in the wrong column.
            const std::string item =
                (i > 0 ? ", :v" : ":v") + std::to_string(i) + " + " + std::to_string(100 * i);
            sql += std::u16string(item.begin(), item.end());
        }
        sql += u" FROM DUAL";
        DB_SDA_DEF sda;
        db_sda_init(c.get(), &sda);
        sda.nbnd_cols = n;
        sda.ndfn_cols = n;
        ASSERT_EQ(db_sda_prepare_stmt(&sda, sql.c_str()), 0);
        // Both vectors get their full size at once and never grow, because the addresses of their
        // elements are handed to the binds and defines and must hold until the execution.
        std::vector<int32_t> in(static_cast<size_t>(n)), out(static_cast<size_t>(n), -1);
        // Bound by name in reverse order: each name finds its own handle.
        for (int i = n - 1; i >= 0; --i) {
            // The round is part of the value, so one left over from an earlier descriptor would be
            // noticed. The largest input is 7 * 6 + 4 = 46, below the 100 between columns, so no
            // two columns of a round can give the same sum. In round 2, column 3 expects 14 + 3 +
            // 300 = 317.
            in[size_t(i)] = 7 * round + i;
            const std::string name = ":v" + std::to_string(i);
            ASSERT_EQ(db_sda_bind_by_name(&sda, name.c_str(), &in[size_t(i)], 4, ext::INT, nullptr,
                                          nullptr),
                      0);
        }
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(db_sda_define_by_pos(&sda, i + 1, &out[size_t(i)], 4, ext::INT, nullptr,
                                           nullptr, nullptr),
                      0);
        int32_t extra = 0;
        // The refused define comes before the execution on purpose: the statement must still run
        // and fill the n columns that were accepted.
        EXPECT_EQ(db_sda_define_by_pos(&sda, n + 1, &extra, 4, ext::INT, nullptr, nullptr, nullptr),
                  -51);
        ASSERT_EQ(db_sda_execute_and_fetch(&sda, 1), 0);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(out[size_t(i)], 7 * round + i + 100 * i) << i;
        EXPECT_EQ(db_sda_free(&sda), 0);
    }
}

TEST(DbOciPg, ATruncatedColumnIsNotAnError) {
    ORA_NEED_PG();
    LayerConn c;
    connectOrSkip(c);
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    sda.ndfn_cols = 1;
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"SELECT 'abcdefgh' FROM DUAL"), 0);
    char16_t buf[3] = {};
    int16_t ind = 0;
    uint16_t len = 0, rcode = 0;
    // The buffer takes 6 bytes, three UTF-16 units, and the value needs 16. The call still returns
    // 0, so the cut is seen only through the return code 1406 and the indicator passed here.
    ASSERT_EQ(db_sda_define_by_pos(&sda, 1, buf, 6, ext::CHR, &ind, &len, &rcode), 0);
    EXPECT_EQ(db_sda_execute_and_fetch(&sda, 1), 0);
    EXPECT_EQ(std::u16string(buf, 3), u"abc");
    EXPECT_EQ(rcode, 1406);
    EXPECT_EQ(ind, 16); // the length before truncation
    EXPECT_EQ(c->xerr.ext_error, 0);
    db_sda_free(&sda);
}

TEST(DbOciPg, DescribesGiveTheColumnsOfASelectAndOfATable) {
    ORA_NEED_PG();
    LayerConn c;
    connectOrSkip(c);
    ddl(c, u"DROP TABLE desc_t"); // an earlier run's (--gtest_repeat)
    ASSERT_EQ(ddl(c, u"CREATE TABLE desc_t (id NUMBER(10) NOT NULL, amount NUMBER(12,3), "
                     u"label VARCHAR2(30), shape LONG RAW)"),
              0);
    // The expected type numbers are Oracle's: 2 for NUMBER, 1 for VARCHAR2 and 24 for LONG RAW.
    // Precision and scale are 0 for the columns that are not numbers, and the names come back in
    // upper case although the statements write them in lower case.
    struct Col {
        const char16_t* name;
        uint16_t type;
        int16_t precision, scale;
        uint8_t nullable;
    } want[] = {
        {u"ID", 2, 10, 0, 0},
        {u"AMOUNT", 2, 12, 3, 1},
        {u"LABEL", 1, 0, 0, 1},
        {u"SHAPE", 24, 0, 0, 1},
    };
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"SELECT id, amount, label, shape FROM desc_t"), 0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        DB_COLUMN_PARAMS p;
        // Columns count from 1, and the statement is only prepared, not executed. The name's
        // length is in bytes, so AMOUNT gives 12.
        ASSERT_EQ(db_sda_describe_params(&sda, &p, i + 1), 0);
        EXPECT_EQ(dbtest::S(p.name), want[i].name);
        EXPECT_EQ(p.name_length, std::u16string(want[i].name).size() * 2);
        EXPECT_EQ(p.type, want[i].type);
        EXPECT_EQ(p.precision, want[i].precision);
        EXPECT_EQ(p.scale, want[i].scale);
        EXPECT_EQ(p.nullable, want[i].nullable);
    }
    EXPECT_EQ(sda.ndfn_cols, 4); // the describe of column 1 set the defines wanted
    EXPECT_GE(sda.ndfn_alloc, 4);
    db_sda_free(&sda);

    // Not a SELECT: 1007 and an empty column record.
    db_sda_init(c.get(), &sda);
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"INSERT INTO desc_t (id) VALUES (1)"), 0);
    DB_COLUMN_PARAMS p;
    // Filled with a non-zero pattern first, so that the comparison below proves the call cleared
    // the record. Both records are set with memset because memcmp also compares padding bytes.
    std::memset(&p, 0x7f, sizeof p);
    EXPECT_EQ(db_sda_describe_params(&sda, &p, 1), 1007);
    DB_COLUMN_PARAMS zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&p, &zero, sizeof p), 0);
    db_sda_free(&sda);

    DB_COLUMN_PARAMS* cols = nullptr;
    int n = 0;
    ASSERT_EQ(db_oci_describe_all_columns(c.get(), u"POSTGRES", u"DESC_T", &cols, &n), 0);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dbtest::S(cols[i].name), want[i].name);
        EXPECT_EQ(cols[i].type, want[i].type);
        EXPECT_EQ(cols[i].nullable, want[i].nullable);
    }
    // The describe allocates the array and the caller owns it. It is released with free, not
    // delete.
    std::free(cols);
    EXPECT_NE(db_oci_describe_all_columns(c.get(), u"POSTGRES", u"NO_SUCH", &cols, &n), 0);
    EXPECT_EQ(db_oci_get_trans_error(c.get()).code, 4043); // object does not exist
}

TEST(DbOciPg, LongValuesGoInAndComeOutInPieces) {
    ORA_NEED_PG();
    LayerConn c;
    connectOrSkip(c);
    ddl(c, u"DROP TABLE pieces");
    ASSERT_EQ(ddl(c, u"CREATE TABLE pieces (id NUMBER(10), body LONG RAW)"), 0);
    // The sizes lie around the limits of the sending side: empty, one byte, one short of a piece,
    // exactly a piece, and several. The largest goes in as 3 pieces and is read as 5 of 30,000, so
    // the two sides do not share their boundaries.
    for (size_t total : {size_t(0), size_t(1), size_t(59999), size_t(60000), size_t(150000)}) {
        SCOPED_TRACE(total);
        std::string value(total, '\0');
        for (size_t i = 0; i < total; ++i)
            value[i] = char(i * 7 + 3);
        // The size doubles as the row's key, so every turn reads back its own row.
        int32_t id = int32_t(total);
        ASSERT_EQ(putLong(c, id, value), 0);

        DB_SDA_DEF sda;
        db_sda_init(c.get(), &sda);
        sda.nbnd_cols = 1;
        sda.ndfn_cols = 1;
        ASSERT_EQ(db_sda_prepare_stmt(&sda, u"SELECT body FROM pieces WHERE id = :id"), 0);
        ASSERT_EQ(db_sda_bind_by_pos(&sda, 1, &id, 4, ext::INT, nullptr, nullptr), 0);
        // Defined with no buffer and size 0: the fetch then stops with 99 and nextPiece supplies a
        // buffer for each part.
        ASSERT_EQ(db_sda_define_by_pos(&sda, 1, nullptr, 0, ext::LBI, nullptr, nullptr, nullptr),
                  0);
        std::string got;
        int rc = db_sda_execute_and_fetch(&sda, 1);
        std::vector<char> buf(30000);
        while (rc == 99) {
            uint32_t len = 0;
            int16_t ind = 0;
            rc = nextPiece(&sda, &buf, &len, &ind);
            // An indicator of -1 means NULL, and then there are no bytes to append; the result
            // stays the empty string, which is what the empty value is compared with.
            if (ind != -1)
                got.append(buf.data(), len);
        }
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(got.size(), value.size());
        EXPECT_TRUE(got == value);
        db_sda_free(&sda);
    }
}

TEST(DbOciPg, TheUnreadPiecesOfALongValueAreReadAwayBeforeTheNextRow) {
    ORA_NEED_PG();
    LayerConn c;
    connectOrSkip(c);
    ddl(c, u"DROP TABLE pieces");
    ASSERT_EQ(ddl(c, u"CREATE TABLE pieces (id NUMBER(10), body LONG RAW)"), 0);
    for (int32_t id : {1, 2, 3})
        ASSERT_EQ(putLong(c, id, std::string(size_t(id == 2 ? 10 : 150000), char('a' + id))), 0);

    // A long binary column read piecewise, each row left after its first
    // piece of 30,000 bytes.
    DB_SDA_DEF sda;
    // Rows 1 and 3 hold 150,000 bytes, so 120,000 are left after the first piece. Row 2 holds 10
    // and is complete in it, which tests the discard on a row with nothing left to read.
    db_sda_init(c.get(), &sda);
    sda.ndfn_cols = 2;
    int32_t id = 0;
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"SELECT id, body FROM pieces ORDER BY id"), 0);
    ASSERT_EQ(db_sda_define_by_pos(&sda, 1, &id, 4, ext::INT, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(db_sda_define_by_pos(&sda, 2, nullptr, 0, ext::LBI, nullptr, nullptr, nullptr), 0);
    _DB_StreamRecord stream{};
    stream.conn = c.get();
    DB_StreamBlob blob{};
    blob.position = 1;
    blob.type = ext::LBI;
    blob.sda = &sda;
    stream.blobs = &blob;
    stream.blob_count = 1;
    std::vector<char> first(30000);
    int rc = db_sda_execute_and_fetch(&sda, 1);
    std::vector<int32_t> ids;
    while (rc == 99) {
        uint32_t len = 0;
        int16_t ind = 0;
        rc = nextPiece(&sda, &first, &len, &ind);
        ids.push_back(id);
        EXPECT_EQ(first[0], char('a' + id));
        // The rest of the value is read away; the row ends with it.
        ASSERT_EQ(S_fetch_and_discard_blobs(&stream), 0);
        // A state of 0 means that no piece is pending. Only then can the fetch below move to the
        // next row, whose own long value gives 99 again; after row 3 it gives 1403 and ends the
        // loop.
        EXPECT_EQ(blob.piece_state, 0);
        rc = db_sda_fetch(&sda, 1);
    }
    EXPECT_EQ(rc, 1403);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
    // Nothing pending: nothing is read.
    EXPECT_EQ(S_fetch_and_discard_blobs(&stream), 0);
    EXPECT_EQ(S_fetch_and_discard_blobs(nullptr), ZE_INVALID_POINTER);
    db_sda_free(&sda);
}

TEST(DbOciPg, RollbackUndoesCommitKeepsAndTheServerHearsOfRollbacks) {
    ORA_NEED_PG();
    LayerConn c;
    connectOrSkip(c);
    ddl(c, u"DROP TABLE tx_t"); // an earlier run's (--gtest_repeat)
    ASSERT_EQ(ddl(c, u"CREATE TABLE tx_t (id NUMBER(10))"), 0);
    ASSERT_EQ(ddl(c, u"INSERT INTO tx_t (id) VALUES (1)"), 0);
    // Static because the callback is a lambda turned into a plain function pointer, which cannot
    // capture a local. It is set to 0 separately, since a static keeps its value when the test is
    // repeated in one process.
    static int heard = 0;
    heard = 0;
    c->server_link.CB_rollback_cleanup =
        reinterpret_cast<DB_ServerCallback>(+[](void* data) { heard += *static_cast<int*>(data); });
    // The callback adds the number its context points to, so 5 shows both that it ran exactly once
    // and that it was given server_ctx.
    int weight = 5;
    c->server_link.server_ctx = &weight;
    EXPECT_EQ(db_rollback_ddlsql(c.get()), kSuccess);
    EXPECT_EQ(heard, 5);
    EXPECT_EQ(scalar(c, u"SELECT count(*) FROM tx_t"), 0);
    ASSERT_EQ(ddl(c, u"INSERT INTO tx_t (id) VALUES (2)"), 0);
    EXPECT_EQ(db_commit_ddlsql(c.get()), kSuccess);
    // The row with id 2 is already committed, so this rollback has nothing to undo.
    EXPECT_EQ(db_transaction_rollback(c.get()), kSuccess);
    EXPECT_EQ(heard, 5); // a plain rollback tells nobody

    // A second session sees only committed rows, so its counts prove the commits: 1 for the row
    // with id 2, then 2 once the execution with DB_EXEC_COMMIT has added id 3 without a commit
    // call.
    LayerConn other;
    connectOrSkip(other);
    EXPECT_EQ(scalar(other, u"SELECT count(*) FROM tx_t"), 1);
    // Kind 1 commits on success.
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"INSERT INTO tx_t (id) VALUES (3)"), 0);
    EXPECT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_COMMIT), 0);
    db_sda_free(&sda);
    EXPECT_EQ(scalar(other, u"SELECT count(*) FROM tx_t"), 2);
}

TEST(DbOciPg, ARollbackSegmentIsSetAtTheStartOfEachTransaction) {
    ORA_NEED_PG();
    LayerConn c;
    connectOrSkip(c);
    ddl(c, u"DROP TABLE rbs_t"); // an earlier run's (--gtest_repeat)
    ASSERT_EQ(ddl(c, u"CREATE TABLE rbs_t (id NUMBER(10))"), 0);
    EXPECT_EQ(db_transaction_set_rollback_segment(c.get(), u"RBS1", 1), 0);
    EXPECT_EQ(dbtest::S(c->rollback_segment), u"RBS1");
    // The SET TRANSACTION was the first statement: work goes on.
    EXPECT_EQ(ddl(c, u"INSERT INTO rbs_t (id) VALUES (1)"), 0);
    // A reset in the middle of the transaction: -68, and the error record
    // holds the refusal.
    EXPECT_EQ(db_transaction_reset(c.get()), -68);
    // Oracle's 1453 says that SET TRANSACTION must be the first statement of a transaction, and
    // the INSERT above has already run in this one. The refusal does not undo that row, which the
    // next commit keeps.
    EXPECT_EQ(c->xerr.ext_error, 1453);
    // Commit and rollback start the next transaction with it again.
    EXPECT_EQ(db_transaction_commit(c.get()), kSuccess);
    EXPECT_EQ(ddl(c, u"INSERT INTO rbs_t (id) VALUES (2)"), 0);
    EXPECT_EQ(db_transaction_rollback(c.get()), kSuccess);
    // The row with id 1 was committed and the one with id 2 rolled back, so one is left.
    EXPECT_EQ(scalar(c, u"SELECT count(*) FROM rbs_t"), 1);
    EXPECT_EQ(db_transaction_set_rollback_segment(c.get(), nullptr, 0), 0);
    // With the name cleared the reset succeeds, although the count has just run and no commit or
    // rollback came between.
    EXPECT_EQ(db_transaction_reset(c.get()), 0);
}

TEST(DbOciPg, ALostConnectionIsMinus409) {
    ORA_NEED_PG();
    LayerConn c;
    connectOrSkip(c);
    long long pid = scalar(c, u"SELECT pg_backend_pid() FROM DUAL");
    ASSERT_GT(pid, 0);
    // The backend is ended from a separate administrative connection, by the process number the
    // session under test reported about itself.
    PGconn* a = oratest::PgTestDb::admin(oratest::PgTestDb::get().host, "postgres");
    PQclear(PQexec(a, ("SELECT pg_terminate_backend(" + std::to_string(pid) + ")").c_str()));
    PQfinish(a);
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"SELECT 1 FROM DUAL"), 0);
    int rc = 0;
    // pg_terminate_backend only sends a signal and does not wait, so a few executions may still
    // succeed. The loop repeats until one fails, with 50 as the limit so that the test cannot
    // hang.
    for (int i = 0; i < 50 && rc == 0; ++i)
        rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
    EXPECT_EQ(rc, -409);
    // Oracle has two numbers for this, 3113 when the connection breaks during a call and 3114 when
    // there is none any more, and either is accepted.
    EXPECT_TRUE(c->xerr.ext_error == 3113 || c->xerr.ext_error == 3114) << c->xerr.ext_error;
    // The loss lasts: a later statement on the same connection gets the same code.
    EXPECT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), -409);
    db_sda_free(&sda);
}

TEST(DbOciPg, EngineRolesConnectThroughTheAliasInThePassword) {
    ORA_NEED_PG();
    const char* alias = std::getenv("ORA_TEST_ALIAS");
    const char* pw = std::getenv("ORA_TEST_ALICE_PASSWORD");
    if (!alias || !pw) {
        // Missing settings fail the test under CI, where a silent skip would hide that it never
        // ran; elsewhere they only skip it.
        if (oratest::underCi())
            FAIL() << "the test cluster's env gives no alias or passwords";
        GTEST_SKIP() << "the test cluster's env gives no alias or passwords";
    }
    auto pg = [] { return makePgSession(PgOptions{}); };
    // Password and alias travel as one string joined by @. The connect splits them, and the checks
    // below find each part in its own field.
    std::u16string good = dbtest::W(pw) + u"@" + dbtest::W(alias);
    {
        LayerConn c;
        ASSERT_EQ(dbtest::connectWith(c, pg, u"ALICE", good.c_str()), 0);
        EXPECT_EQ(dbtest::S(c->oci.connect_string), dbtest::W(alias));
        EXPECT_EQ(dbtest::S(c->oci.password), dbtest::W(pw));
        EXPECT_EQ(c->oci.cred_kind, 1);
        DB_SDA_DEF sda;
        db_sda_init(c.get(), &sda);
        sda.ndfn_cols = 1;
        ASSERT_EQ(db_sda_prepare_stmt(&sda, u"SELECT USER FROM DUAL"), 0);
        char16_t name[16] = {};
        uint16_t len = 0;
        ASSERT_EQ(db_sda_define_by_pos(&sda, 1, name, 32, ext::CHR, nullptr, &len, nullptr), 0);
        ASSERT_EQ(db_sda_execute_and_fetch(&sda, 1), 0);
        EXPECT_EQ(std::u16string(name, len / 2), u"ALICE");
        db_sda_free(&sda);
    }
    // The alias from TWO_TASK when the password names none.
    const char* saved = std::getenv("TWO_TASK");
    // The text is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    std::string savedText = saved ? saved : "";
    setenv("TWO_TASK", alias, 1);
    {
        LayerConn c;
        EXPECT_EQ(dbtest::connectWith(c, pg, u"ALICE", dbtest::W(pw).c_str()), 0);
        EXPECT_EQ(dbtest::S(c->oci.connect_string), dbtest::W(alias));
    }
    // The environment is shared by the whole process, so it is put back for later tests. A
    // variable that was not set is removed, since an empty one is not the same as none.
    if (saved)
        setenv("TWO_TASK", savedText.c_str(), 1);
    else
        unsetenv("TWO_TASK");
    // A wrong password is refused with 1017, and the text does not show it.
    {
        LayerConn c;
        std::u16string bad = u"wrong-secret@" + dbtest::W(alias);
        DB_OCI_ERROR e;
        db_oci_set_session_factory(pg);
        e = db_connect(c.get(), u"ALICE", bad.c_str());
        // The factory is global, so it is taken away right after the one connect that needs it,
        // before any check.
        db_oci_set_session_factory(nullptr);
        EXPECT_EQ(e.code, 1017);
        EXPECT_EQ(dbtest::S(e.message).find(u"wrong-secret"), std::u16string::npos);
        // A refused connect leaves no service handle behind, and the password is cleared from the
        // record.
        EXPECT_EQ(c->oci.svchp, nullptr);
        EXPECT_EQ(dbtest::S(c->oci.password), u"");
    }
}

TEST(DbOciPg, ReturnedRowsReachTheDynamicBindsCallbacks) {
    ORA_NEED_PG();
    LayerConn c;
    connectOrSkip(c);
    ddl(c, u"DROP TABLE dyn_t"); // an earlier run's (--gtest_repeat)
    ASSERT_EQ(ddl(c, u"CREATE TABLE dyn_t (id NUMBER(10))"), 0);
    struct Out {
        int32_t values[4];
        uint32_t lens[4];
        int16_t inds[4];
        uint32_t rows = 0;
        int calls = 0;
    } out{};
    // Called for the returned value with the row's index. It does not receive the value; it hands
    // out the addresses of the slot where the layer is to store it. An index past the four slots
    // returns 1 instead of pointing outside the arrays.
    auto outCb = [](void* ctx, DB_OCI_BIND* bind, uint32_t iter, uint32_t index, void** buffer,
                    uint32_t** length, uint8_t* piece, void** indicator,
                    uint16_t** rcode) -> int32_t {
        Out* o = static_cast<Out*>(ctx);
        ++o->calls;
        o->rows = bind->rows_returned;
        if (index >= 4)
            return 1;
        o->lens[index] = 4;
        *buffer = &o->values[index];
        *length = &o->lens[index];
        *indicator = &o->inds[index];
        *piece = DB_ONE_PIECE;
        *rcode = nullptr;
        return 0;
    };
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    sda.nbnd_cols = 2;
    // This pointer reaches the callback as its ctx argument, so it must point to an Out that lives
    // until the execution is over.
    sda.dyn_ctx = &out;
    sda.dyn_ctx_set = 1;
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"INSERT INTO dyn_t (id) VALUES (:id) RETURNING id * 2 "
                                        u"INTO :doubled"),
              0);
    int32_t id = 21;
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":id", &id, 4, ext::INT, nullptr, nullptr), 0);
    ASSERT_EQ(db_sda_bind_at_execute(&sda, ":doubled", nullptr, 4, ext::INT, 1, nullptr, outCb), 0);
    ASSERT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), 0)
        << dbtest::S(c->xerr.err_msg1).size();
    // One inserted row returns one value, so there is one call, and 21 * 2 = 42 lands in slot 0.
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.rows, 1u);
    EXPECT_EQ(out.values[0], 42);
    db_sda_free(&sda);
}

TEST(DbOciPg, ANumberTableBindsAsAnObject) {
    ORA_NEED_PG();
    LayerConn c;
    connectOrSkip(c);
    ddl(c, u"DROP TABLE obj_t"); // an earlier run's (--gtest_repeat)
    ASSERT_EQ(ddl(c, u"CREATE TABLE obj_t (id NUMBER(10))"), 0);
    for (int i = 1; i <= 9; ++i)
        ASSERT_EQ(ddl(c, u"INSERT INTO obj_t (id) VALUES (" + dbtest::W(std::to_string(i).c_str()) +
                             u")"),
                  0);
    // The steps build on each other: the type's descriptor is needed to create the instance, the
    // instance to append the numbers, and both to bind.
    OCIType* tdo = nullptr;
    ASSERT_EQ(db_oci_get_tdo(c.get(), u"ZELNUMTAB", &tdo), 0);
    void* inst = nullptr;
    ASSERT_EQ(db_oci_new_object(c.get(), tdo, OCI_TYPECODE_VARRAY, &inst), 0);
    int vals[] = {2, 4, 8};
    ASSERT_EQ(db_oci_collection_append_int_array(c.get(), vals, 3, static_cast<OCIColl*>(inst)), 0);
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    sda.nbnd_cols = 1;
    sda.ndfn_cols = 1;
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"SELECT count(*) FROM obj_t WHERE id IN (SELECT "
                                        u"column_value FROM TABLE(CAST(:ids AS ZELNumTab)))"),
              0);
    // An indicator of 0 says that the collection is not NULL. The bind takes the addresses of inst
    // and indp, so both must stay in place until the statement has run.
    int16_t nullInd = 0;
    void* indp = &nullInd;
    ASSERT_EQ(db_sda_bind_object_by_name(&sda, ":ids", tdo, &inst, 108, &indp), 0);
    int32_t n = 0;
    ASSERT_EQ(db_sda_define_by_pos(&sda, 1, &n, 4, ext::INT, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(db_sda_execute_and_fetch(&sda, 1), 0) << dbtest::S(c->xerr.err_msg1).size();
    // The table holds 1 to 9 and the collection 2, 4 and 8, all of them present, so three rows
    // match.
    EXPECT_EQ(n, 3);
    db_sda_free(&sda);
    // Freed after the descriptor, whose bind refers to the instance.
    db_oci_free_object(c.get(), inst);
}

TEST(DbOciPg, TheSessionCountersFollowTheStatements) {
    ORA_NEED_PG();
    LayerConn c;
    connectOrSkip(c);
    ddl(c, u"DROP TABLE cnt_t"); // an earlier run's (--gtest_repeat)
    ASSERT_EQ(ddl(c, u"CREATE TABLE cnt_t (id NUMBER(10))"), 0);
    DB_SessionTrace trace{};
    trace.mode = 2;
    // Attached only now, so the DROP and CREATE above are not counted.
    c->trace = &trace;
    ASSERT_EQ(ddl(c, u"INSERT INTO cnt_t (id) SELECT 1 FROM DUAL"), 0);
    ASSERT_EQ(ddl(c, u"INSERT INTO cnt_t (id) SELECT 2 FROM DUAL"), 0);
    ASSERT_EQ(ddl(c, u"UPDATE cnt_t SET id = id + 10"), 0);
    // The UPDATE made 1 and 2 into 11 and 12, so this removes one row and the count that follows
    // is 1.
    ASSERT_EQ(ddl(c, u"DELETE FROM cnt_t WHERE id = 11"), 0);
    EXPECT_EQ(scalar(c, u"SELECT count(*) FROM cnt_t"), 1);
    EXPECT_EQ(db_transaction_commit(c.get()), kSuccess);
    EXPECT_EQ(trace.inserts, 2);
    EXPECT_EQ(trace.updates, 1);
    EXPECT_EQ(trace.deletes, 1);
    EXPECT_EQ(trace.selects, 1);
    // Two inserts, one update, one delete and one select make 5. The commit has its own counter
    // and is not among them, and an INSERT ... SELECT counts as an insert only.
    EXPECT_EQ(trace.parse, 5);
    EXPECT_EQ(trace.execute, 5);
    EXPECT_EQ(trace.fetch, 1);
    EXPECT_EQ(trace.rows_fetched, 1);
    EXPECT_EQ(trace.commits, 1);
    EXPECT_EQ(trace.cursors_allocated, 5);
    EXPECT_EQ(trace.cursors_free, 5);
    EXPECT_EQ(trace.last_stmt_type, DB_STMT_SELECT);
    EXPECT_STREQ(trace.sql_text, "SELECT count(*) FROM cnt_t");
    // The trace is a local declared after the connection and is destroyed before it, so it is
    // detached first; otherwise the connection would keep a pointer to a dead object.
    c->trace = nullptr;
}
