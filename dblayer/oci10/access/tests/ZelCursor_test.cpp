// The OCI helper classes of the class-written code: a SQL text built from
// pieces (on one line unless ZELPRETTYSQL asks for line breaks), a cursor of
// its own and one over a descriptor owned elsewhere, and the failure a
// cursor throws (its statement's Oracle error, the engine code chosen).

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "ZelCursor.h"
#include "ZelOCIError.h"
#include "ZelSQLString.h"
#include "dbconn.h"
#include "dbenv_flags.h"
#include "dbtrans_io.h"
#include "dbutil.h"

using dbtest::LayerConn;

namespace zelcursor {

std::u16string text(const ZelSQLString& s) {
    return std::u16string(s.c_str());
}

void connect(LayerConn& c) {
    ASSERT_EQ(dbtest::connectPg(c), 0);
    db_get_unicode_env(c.get());
}

} // namespace zelcursor

using namespace zelcursor;

TEST(ZelSQLString, PiecesGoInOrderOnOneLineUnlessPrettyPrinting) {
    struct Case {
        bool pretty;
        std::u16string want;
    };
    const Case cases[] = {
        {false, u"SELECT raster_id FROM ZEL_RAS_7 WHERE raster_id = :id AND x = 1"},
        {true, u"SELECT raster_id FROM \nZEL_RAS_7\n WHERE raster_id = :id\n AND x = 1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pretty);
        if (k.pretty) {
            setenv("ZELPRETTYSQL", "1", 1);
            db_env_flags_reread();
        } else {
            unsetenv("ZELPRETTYSQL");
            db_env_flags_reread();
        }
        ZelSQLString sql(false);
        EXPECT_EQ(text(sql), u"");
        sql.addline("SELECT raster_id", " FROM ", nullptr);
        // The last piece of the first line, then the condition in shapes of
        // narrow and wide pieces.
        sql.concat(u"ZEL_RAS_", "7", u"");
        sql.line();
        sql.concat(" WHERE ", u"raster_id", " = ");
        sql.addline(u":id", nullptr);
        sql.concat(" AND ", u"x", " = ", u"1", "");
        EXPECT_EQ(text(sql), k.want);
        WCHAR* copy = sql.release();
        EXPECT_EQ(std::u16string(copy), k.want);
        std::free(copy);
    }
    unsetenv("ZELPRETTYSQL");
    db_env_flags_reread();
}

TEST(ZelCursor, ACursorOfItsOwnRunsAndReportsNoDataAsAnEnd) {
    ORA_NEED_PG();
    LayerConn c;
    connect(c);
    ZelCursor cursor(c.get(), 1, 1);
    ZelSQLString sql;
    sql.addline("SELECT 41 + :n FROM DUAL", nullptr);
    cursor.prepare(sql);
    int32_t n = 1, got = 0;
    cursor.bindByName(":n", &n, sizeof n, oradrv::ext::INT, nullptr, nullptr);
    cursor.defineByPos(1, &got, sizeof got, oradrv::ext::INT, nullptr, nullptr, nullptr);
    EXPECT_EQ(cursor.execute(1, DB_EXEC_DEFAULT), nullptr);
    EXPECT_EQ(got, 42);
    // The second fetch finds no row: the descriptor comes back, nothing is
    // thrown.
    EXPECT_EQ(cursor.fetch(1), cursor.descriptor());
    EXPECT_TRUE(cursor.prepared());
}

TEST(ZelCursor, AFailureCarriesTheStatementsErrorPastTheCursor) {
    ORA_NEED_PG();
    LayerConn c;
    connect(c);
    bool thrown = false;
    try {
        ZelCursor cursor(c.get());
        cursor.prepare("SELECT nope FROM no_such_table_zc");
        cursor.execute(0, DB_EXEC_DESCRIBE_ONLY);
    } catch (const ZelOCIError& e) {
        thrown = true;
        // The statement layer's own code for a missing table; the Oracle
        // number stays in the record.
        EXPECT_EQ(e.code, -37);
        EXPECT_EQ(e.error.code, 942);
        EXPECT_EQ(e.connection, c.get());
        EXPECT_NE(e.error.message[0], 0);
    }
    EXPECT_TRUE(thrown);
}

TEST(ZelCursor, ACursorOverADescriptorOwnedElsewhereNeverFreesIt) {
    ORA_NEED_PG();
    LayerConn c;
    connect(c);
    DB_SDA_DEF slot;
    db_sda_init(c.get(), &slot);
    int32_t got = 0;
    {
        ZelCursor over(&slot);
        over.prepare(0, 1, u"SELECT 7 FROM DUAL");
        over.defineByPos(1, &got, sizeof got, oradrv::ext::INT, nullptr, nullptr, nullptr);
    }
    // The slot keeps its prepared statement after the cursor is gone.
    ASSERT_NE(slot.stmthp, nullptr);
    ZelCursor again(&slot);
    EXPECT_EQ(again.execute(1, DB_EXEC_DEFAULT), nullptr);
    EXPECT_EQ(got, 7);
    db_sda_free(&slot);
}

namespace zelcursor {

// Runs a statement on the cursor's session (its rows' count for a select).
int32_t run(ZelCursor& cursor, const char* text, long mode = DB_EXEC_DEFAULT) {
    cursor.prepare(0, 1, std::u16string(text, text + std::strlen(text)).c_str());
    int32_t n = -1;
    if (std::strncmp(text, "SELECT", 6) == 0)
        cursor.defineByPos(1, &n, sizeof n, oradrv::ext::INT, nullptr, nullptr, nullptr);
    cursor.execute(1, mode);
    return n;
}

// The sessions the layer opens for this test come from the test database.
struct PgSessions {
    PgSessions() {
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    }
    ~PgSessions() { db_oci_set_session_factory(nullptr); }
};

} // namespace zelcursor

TEST(ZelCursor, OutsideAUserTransactionACursorWorksInTheConnectionsSecondSession) {
    ORA_NEED_PG();
    LayerConn c;
    connect(c);
    PgSessions sessions;
    {
        ZelCursor main(c.get());
        run(main, "DROP TABLE IF EXISTS zc_second");
        run(main, "CREATE TABLE zc_second (id NUMBER(10))");
        ASSERT_EQ(db_transaction_commit(c.get()), 0);
        // A row of the main session's transaction, not committed.
        run(main, "INSERT INTO zc_second VALUES (1)");
    }
    ASSERT_EQ(c->oci.next, nullptr);
    ZelCursor second(c.get());
    second.reinitialize();
    DB_OCI_SESSION* block = c->oci.next;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(second.environment(), block);
    EXPECT_EQ(second.descriptor()->svchp, block->svchp);
    // The other session does not see the main one's row; its own row,
    // committed there, outlives the main session's rollback.
    EXPECT_EQ(run(second, "SELECT count(*) FROM zc_second"), 0);
    run(second, "INSERT INTO zc_second VALUES (2)", DB_EXEC_COMMIT);
    ASSERT_EQ(db_transaction_rollback(c.get()), 0);
    {
        ZelCursor main(c.get());
        EXPECT_EQ(run(main, "SELECT sum(id) FROM zc_second"), 2);
    }
    // A later cursor takes the same second session.
    ZelCursor later(c.get());
    later.reinitialize();
    EXPECT_EQ(c->oci.next, block);
    EXPECT_EQ(later.descriptor()->svchp, block->svchp);
    // Inside a user transaction the cursor stays on the main session and
    // sees its uncommitted rows.
    ASSERT_EQ(DB_trans_user_start(c.get()), 0);
    ZelCursor inside(c.get());
    inside.reinitialize();
    EXPECT_EQ(inside.descriptor()->svchp, c->oci.svchp);
    run(inside, "INSERT INTO zc_second VALUES (3)");
    EXPECT_EQ(run(inside, "SELECT sum(id) FROM zc_second"), 5);
    EXPECT_EQ(run(later, "SELECT sum(id) FROM zc_second"), 2);
    ASSERT_EQ(DB_trans_user_rollback(c.get()), 0);
    run(later, "DROP TABLE zc_second", DB_EXEC_COMMIT);
}

TEST(ZelCursor, ConnectOpensASessionOfItsOwnAndWipesTheCredentials) {
    ORA_NEED_PG();
    LayerConn c;
    connect(c);
    PgSessions sessions;
    DB_OCI_CONNECTION_INFO info{};
    std::memcpy(info.user, u"postgres", sizeof u"postgres");
    info.credentials = DB_OCI_CRED_RDBMS;
    ZelCursor cursor(c.get());
    DB_OCI_SESSION* block = cursor.connect(info, DB_OCI_ENV_MODE);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(cursor.environment(), block);
    EXPECT_NE(block->svchp, nullptr);
    for (WCHAR u : info.user)
        EXPECT_EQ(u, 0);
    for (WCHAR u : info.password)
        EXPECT_EQ(u, 0);
    // The block's session answers on its own.
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    sda.svchp = block->svchp;
    sda.envhp = block;
    {
        ZelCursor over(&sda);
        EXPECT_EQ(run(over, "SELECT 6 * 7 FROM DUAL"), 42);
    }
    db_sda_free(&sda);
    db_oci_session_block_free(block);

    // A session that cannot be opened throws the engine's DBMS code with
    // the session's error, and the credentials are wiped all the same.
    DB_OCI_CONNECTION_INFO bad{};
    std::memcpy(bad.user, u"postgres", sizeof u"postgres");
    std::memcpy(bad.database_link, u"no_such_service_zc", sizeof u"no_such_service_zc");
    bad.credentials = DB_OCI_CRED_RDBMS;
    db_oci_set_session_factory([] { return oradrv::makePgSession(oradrv::PgOptions{}); });
    bool thrown = false;
    try {
        ZelCursor failing(c.get());
        failing.connect(bad, DB_OCI_ENV_MODE);
    } catch (const ZelOCIError& e) {
        thrown = true;
        EXPECT_EQ(e.code, DB_ERR_DBMS);
        EXPECT_NE(e.error.message[0], 0);
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(bad.user[0], 0);
}

// The handles of a session of its own, one by one: the session opens only
// on a service context with an attached server, with the credentials set
// on its session handle, and answers on its own; a handle of an unknown
// type, an attribute the handle does not take, a value too long for it or
// a session begun out of order throws, the failure kept on the error
// handle too.
namespace zelcursor {

// A cursor working in a session block of its own.
struct InBlock : ZelCursor {
    InBlock(_DB_ConnectionRecord* connection, DB_OCI_SESSION* block) : ZelCursor(connection) {
        env_ = block;
    }
};

struct Handles {
    ZelOCIHandle* error = nullptr;
    ZelOCIHandle* server = nullptr;
    ZelOCIHandle* service = nullptr;
    ZelOCIHandle* session = nullptr;
    explicit Handles(ZelOCI& on)
        : error(on.handleAlloc(ZEL_HTYPE_ERROR)), server(on.handleAlloc(ZEL_HTYPE_SERVER)),
          service(on.handleAlloc(ZEL_HTYPE_SVCCTX)), session(on.handleAlloc(ZEL_HTYPE_SESSION)) {}
    ~Handles() {
        for (ZelOCIHandle* h : {error, server, service, session})
            zel_oci_handle_free(h);
    }
};

} // namespace zelcursor

TEST(ZelCursor, TheHandlesOfASessionOfItsOwnOpenItOnlyWhenSetInOrder) {
    ORA_NEED_PG();
    LayerConn c;
    connect(c);
    PgSessions sessions;
    const WCHAR user[] = u"postgres";
    const std::u16string longName(40, u'x');
    {
        ZelOCI base(c.get());
        bool thrown = false;
        try {
            base.handleAlloc(77);
        } catch (int rc) {
            thrown = true;
            EXPECT_EQ(rc, -2);
        }
        EXPECT_TRUE(thrown);
        Handles h(base);
        const std::function<void()> misuses[] = {
            // The wrong handle type; an attribute a session does not take; a
            // name longer than its slot; a session begun before its server
            // is attached and set.
            [&] {
                base.attrSet(h.session, ZEL_HTYPE_SVCCTX, h.server, 0, ZEL_ATTR_SERVER, h.error);
            },
            [&] {
                base.attrSet(h.session, ZEL_HTYPE_SESSION, h.server, 0, ZEL_ATTR_SERVER, h.error);
            },
            [&] {
                base.attrSet(h.session, ZEL_HTYPE_SESSION, longName.data(),
                             unsigned(longName.size() * sizeof(WCHAR)), ZEL_ATTR_USERNAME, h.error);
            },
            [&] { base.sessionBegin(h.service, h.session, h.error, DB_OCI_CRED_RDBMS); },
        };
        for (const auto& misuse : misuses) {
            bool illegal = false;
            try {
                misuse();
            } catch (const ZelOCIError& e) {
                illegal = true;
                EXPECT_EQ(e.code, DB_ERR_DBMS);
                EXPECT_EQ(e.error.code, 24315);
                EXPECT_NE(e.error.message[0], 0);
            }
            EXPECT_TRUE(illegal);
        }
    }
    // In order, in a block of its own: the session answers.
    DB_OCI_SESSION* block = nullptr;
    {
        ZelOCI maker(c.get());
        block = maker.envCreate(DB_OCI_ENV_MODE);
    }
    ASSERT_NE(block, nullptr);
    {
        InBlock in(c.get(), block);
        Handles m(in);
        in.serverAttach(m.server, m.error, u"");
        in.attrSet(m.service, ZEL_HTYPE_SVCCTX, m.server, 0, ZEL_ATTR_SERVER, m.error);
        in.attrSet(m.session, ZEL_HTYPE_SESSION, user, sizeof user - sizeof(WCHAR),
                   ZEL_ATTR_USERNAME, m.error);
        in.attrSet(m.session, ZEL_HTYPE_SESSION, u"", 0, ZEL_ATTR_PASSWORD, m.error);
        in.sessionBegin(m.service, m.session, m.error, DB_OCI_CRED_RDBMS);
        in.attrSet(m.service, ZEL_HTYPE_SVCCTX, m.session, 0, ZEL_ATTR_SESSION, m.error);
    }
    ASSERT_NE(block->svchp, nullptr);
    DB_SDA_DEF over;
    db_sda_init(c.get(), &over);
    over.svchp = block->svchp;
    over.envhp = block;
    {
        ZelCursor on(&over);
        EXPECT_EQ(run(on, "SELECT 6 * 7 FROM DUAL"), 42);
    }
    db_sda_free(&over);
    db_oci_session_block_free(block);
}
