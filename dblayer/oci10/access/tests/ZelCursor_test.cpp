// The OCI helper classes of the class-written code: a SQL text built from
// pieces (on one line unless ZELPRETTYSQL asks for line breaks), a cursor of
// its own and one over a descriptor owned elsewhere, and the failure a
// cursor throws (its statement's Oracle error, the engine code chosen).

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "ZelCursor.h"
#include "ZelOCIError.h"
#include "ZelSQLString.h"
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
        if (k.pretty)
            setenv("ZELPRETTYSQL", "1", 1);
        else
            unsetenv("ZELPRETTYSQL");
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
