// Key constraints from the client: the statement the client writes runs on
// a stream of the connection through the listener and the server, and the
// table on the cluster holds the constraint (or, refused, holds nothing).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZelClientEnv.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "zelconn.h"
#include "zelconninfo.h"
#include "zelschemaapi.h"

namespace clkeys {

using namespace insttest;
using zelclient::Connected;
using zelclient::connectThrough;
using zelclient::ListenerRun;
using zelclient::Road;
using zelclient::rows;

class ClTableKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_CLIENT_NEED_INSTANCE();
        listener_ = std::make_unique<ListenerRun>();
        conn_ = connectThrough(*listener_, Road::Tcp, u"zel", passwordOf("zel"));
        ASSERT_EQ(conn_.rc, 0);
        c = conn_.c;
        ZE_table_deleteW(c, u"cl_keys");
        const ZE_COLUMN_DEFW defs[] = {
            zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"CODE", ZE_STRING_TYPE, 10, 0, 0),
            zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 20, 0, 1),
        };
        ASSERT_EQ(ZE_table_createW(c, u"cl_keys", 3, defs, nullptr), 0);
    }
    void TearDown() override {
        if (c != nullptr) {
            ZE_table_deleteW(c, u"cl_keys");
            ZE_connection_free(c);
        }
        listener_.reset();
    }

    // The table's constraints on the cluster: "name|definition" each.
    static std::vector<std::string> constraints() {
        return rows("SELECT conname, pg_get_constraintdef(oid) FROM pg_constraint "
                    "WHERE conrelid = 'zel.cl_keys'::regclass AND contype IN ('p', 'u') "
                    "ORDER BY conname");
    }

    ZE_CONNECTION c = nullptr;

  private:
    std::unique_ptr<ListenerRun> listener_;
    Connected conn_;
};

// A primary key and a unique key (empty column names left out of its
// list) are made on the table; a dropped one is gone.
TEST_F(ClTableKeys, KeysAreAddedAndDroppedOnTheTable) {
    WCHAR* id[] = {const_cast<WCHAR*>(u"ID")};
    ASSERT_EQ(ZE_table_create_primarykey_constraintW(c, u"cl_keys", 1, id, u"cl_keys_pk", u""), 0);
    WCHAR* code_name[] = {const_cast<WCHAR*>(u"CODE"), const_cast<WCHAR*>(u""),
                          const_cast<WCHAR*>(u"NAME")};
    ASSERT_EQ(
        ZE_table_create_unique_constraintW(c, u"cl_keys", 3, code_name, u"cl_keys_uk", u"DEFAULTS"),
        0);
    EXPECT_EQ(constraints(), (std::vector<std::string>{"cl_keys_pk|PRIMARY KEY (id)",
                                                       "cl_keys_uk|UNIQUE (code, name)"}));
    // The same key again is the database's refusal, and nothing changes.
    EXPECT_NE(ZE_table_create_primarykey_constraintW(c, u"cl_keys", 1, id, u"cl_keys_pk2", u""), 0);
    EXPECT_EQ(ZE_table_delete_constraintW(c, u"cl_keys", u"cl_keys_uk"), 0);
    EXPECT_EQ(constraints(), (std::vector<std::string>{"cl_keys_pk|PRIMARY KEY (id)"}));
}

// Names that are not identifiers, and the other refusals, in the order the
// checks are made: no statement runs and the table keeps no constraint.
TEST_F(ClTableKeys, RefusedKeysLeaveTheTableAsItWas) {
    WCHAR* id[] = {const_cast<WCHAR*>(u"ID")};
    WCHAR* hostile_column[] = {const_cast<WCHAR*>(u"ID) ; DROP TABLE zel.cl_keys; --")};
    WCHAR* quoted_column[] = {const_cast<WCHAR*>(u"\"ID\"")};
    WCHAR* empty_columns[] = {const_cast<WCHAR*>(u""), const_cast<WCHAR*>(u"")};
    const std::u16string long_column(32, u'C');
    WCHAR* long_columns[] = {const_cast<WCHAR*>(long_column.c_str())};
    const std::u16string name193(193, u'k'), name192(192, u'k');
    struct Case {
        const char* what;
        int got;
        int code;
    } cases[] = {
        {"no columns", ZE_table_create_primarykey_constraintW(c, u"cl_keys", 1, nullptr, u"k", u""),
         -65},
        {"no keyword", ZE_table_create_primarykey_constraintW(c, u"cl_keys", 1, id, u"k", nullptr),
         -65},
        {"blank table", ZE_table_create_primarykey_constraintW(c, u"   ", 1, id, u"k", u""), -37},
        {"missing table",
         ZE_table_create_unique_constraintW(c, u"cl_no_such_table", 1, id, u"k", u""), -37},
        {"column count 0", ZE_table_create_unique_constraintW(c, u"cl_keys", 0, id, u"k", u""),
         -66},
        {"hostile column",
         ZE_table_create_unique_constraintW(c, u"cl_keys", 1, hostile_column, u"k", u""), -66},
        {"quoted column",
         ZE_table_create_unique_constraintW(c, u"cl_keys", 1, quoted_column, u"k", u""), -66},
        {"column of 32",
         ZE_table_create_unique_constraintW(c, u"cl_keys", 1, long_columns, u"k", u""), -66},
        {"only empty columns",
         ZE_table_create_unique_constraintW(c, u"cl_keys", 2, empty_columns, u"k", u""), -66},
        {"name with a blank",
         ZE_table_create_primarykey_constraintW(c, u"cl_keys", 1, id, u"k k", u""), -66},
        {"name with a quote",
         ZE_table_create_primarykey_constraintW(c, u"cl_keys", 1, id, u"k'", u""), -66},
        {"hostile table",
         ZE_table_create_primarykey_constraintW(c, u"cl_keys;DROP", 1, id, u"k", u""), -66},
        {"drop a name of 193", ZE_table_delete_constraintW(c, u"cl_keys", name193.c_str()), -66},
        {"drop a hostile name", ZE_table_delete_constraintW(c, u"cl_keys", u"k; DROP TABLE x"),
         -66},
        {"drop without name", ZE_table_delete_constraintW(c, u"cl_keys", nullptr), -65},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.got, k.code) << k.what;
    EXPECT_TRUE(constraints().empty());
    EXPECT_EQ(rows("SELECT count(*) FROM pg_tables WHERE tablename = 'cl_keys'"),
              std::vector<std::string>{"1"});
    // A name of 192 characters passes the client's checks; the database
    // finds no such constraint.
    EXPECT_LT(ZE_table_delete_constraintW(c, u"cl_keys", name192.c_str()), 0);
}

// The traced form: the names list element by element.
TEST_F(ClTableKeys, KeyCallsAreTracedLineByLine) {
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on(dir.file("keys").c_str(), "CV"), 0);
    const std::string path = ZES_Trace.path;
    WCHAR* id[] = {const_cast<WCHAR*>(u"ID")};
    EXPECT_EQ(ZE_table_create_primarykey_constraintW(c, u"cl_keys", 1, id, u"cl_keys_pk", u""), 0);
    ASSERT_EQ(ZE_trace_off(), 0);
    const std::vector<ZtCall> calls = ztCalls(ztFile(path));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].name, "ZE_table_create_primarykey_constraint");
    EXPECT_EQ(calls[0].lines.substr(0, calls[0].lines.find("Return:")),
              ztLine("Input Address:", "ZE_CONNECTION handle ADDR") +
                  ztLine("Input Value:", "STRING table 'cl_keys'") +
                  ztLine("Input Value:", "SHORT num_columns 1") +
                  ztLine("Input Value:", "STRING columns[0] 'ID'") +
                  ztLine("Input Value:", "STRING constraint_name 'cl_keys_pk'") +
                  ztLine("Input Value:", "STRING config_keyword ''"));
    // The calls the constraint makes are traced between its two halves.
    bool stream = false;
    for (const ZtCall& call : calls)
        stream = stream || call.name == "ZE_stream_prepare_sql";
    EXPECT_TRUE(stream);
}

// A server of a release from 81000 to 91999 keeps no keyword calls: the
// index storage clause is read from the instance's DBTUNE table through a
// stream, the parameter and the keyword bound as values. The clause ends
// the statement; a keyword that would break a statement it were written
// into finds none.
TEST_F(ClTableKeys, AnOlderServersIndexClauseIsReadThroughAStream) {
    ASSERT_TRUE(zelclient::raw("DELETE FROM zel.dbtune WHERE keyword = 'CLKEYS_IX'"));
    ASSERT_TRUE(
        zelclient::raw("INSERT INTO zel.dbtune (keyword, parameter_name, config_string) VALUES "
                       "('CLKEYS_IX', 'B_INDEX_USER', 'TABLESPACE pg_default'), "
                       "('CLKEYS_IX', 'B_STORAGE', 'PCTFREE 10')"));
    const LONG kept = c->server_release.release;
    c->server_release.release = 90000;
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on(dir.file("older").c_str(), "CV"), 0);
    const std::string path = ZES_Trace.path;
    WCHAR* id[] = {const_cast<WCHAR*>(u"ID")};
    EXPECT_EQ(
        ZE_table_create_primarykey_constraintW(c, u"cl_keys", 1, id, u"cl_keys_pk", u"clkeys_ix"),
        0);
    WCHAR* code[] = {const_cast<WCHAR*>(u"CODE")};
    EXPECT_EQ(ZE_table_create_unique_constraintW(c, u"cl_keys", 1, code, u"cl_keys_uk",
                                                 u"CLKEYS_IX' OR 'A'='A"),
              0);
    WCHAR* name[] = {const_cast<WCHAR*>(u"NAME")};
    EXPECT_EQ(ZE_table_create_unique_constraintW(c, u"cl_keys", 1, name, u"cl_keys_nk", u""), 0);
    ASSERT_EQ(ZE_trace_off(), 0);
    c->server_release.release = kept;
    EXPECT_TRUE(zelclient::raw("DELETE FROM zel.dbtune WHERE keyword = 'CLKEYS_IX'"));
    EXPECT_EQ(constraints(),
              (std::vector<std::string>{"cl_keys_nk|UNIQUE (name)", "cl_keys_pk|PRIMARY KEY (id)",
                                        "cl_keys_uk|UNIQUE (code)"}));
    // Each constraint's statement, as the stream prepared it; and the
    // storage query, whose values are bound.
    std::vector<std::string> statements, queries, binds;
    for (const ZtCall& call : ztCalls(ztFile(path))) {
        if (call.name == "ZE_stream_prepare_sql")
            statements.push_back(call.lines);
        if (call.name == "ZE_stream_query")
            queries.push_back(call.lines);
        if (call.name == "ZE_stream_bind_dynamic_sql")
            binds.push_back(call.lines);
    }
    ASSERT_EQ(statements.size(), 3u);
    if (zelproduct::onDb2()) {
        // Only an Oracle server's index takes a storage clause: none is
        // read, and the statements end with their column lists.
        EXPECT_NE(statements[0].find("PRIMARY KEY (ID)'"), std::string::npos) << statements[0];
        EXPECT_NE(statements[1].find("UNIQUE (CODE)'"), std::string::npos) << statements[1];
        EXPECT_NE(statements[2].find("UNIQUE (NAME)'"), std::string::npos) << statements[2];
        EXPECT_TRUE(queries.empty());
        EXPECT_TRUE(binds.empty());
        return;
    }
    EXPECT_NE(statements[0].find("PRIMARY KEY (ID) USING INDEX TABLESPACE pg_default'"),
              std::string::npos)
        << statements[0];
    EXPECT_EQ(statements[1].find("USING INDEX"), std::string::npos) << statements[1];
    // No keyword: the instance's DEFAULTS clause.
    const std::vector<std::string> defaults = rows("SELECT config_string FROM zel.dbtune WHERE "
                                                   "keyword = 'DEFAULTS' AND parameter_name = "
                                                   "'B_INDEX_USER'");
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_NE(statements[2].find("(NAME) USING INDEX " + defaults[0] + "'"), std::string::npos)
        << statements[2];
    ASSERT_EQ(queries.size(), 3u);
    for (const std::string& q : queries) {
        EXPECT_NE(q.find("PARAMETER_NAME = ? AND KEYWORD = ?"), std::string::npos) << q;
        EXPECT_EQ(q.find("CLKEYS"), std::string::npos) << q;
    }
    EXPECT_EQ(binds.size(), 6u);
}

} // namespace clkeys
