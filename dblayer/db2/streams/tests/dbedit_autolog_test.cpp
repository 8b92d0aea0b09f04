// The automatic log of insert and update streams on the test cluster: the
// ids of the rows a stream writes land in the log file given with its rows
// (row ids for a table log, the column's values for a log of a column),
// read back through a reader and compared with a plain set of the rows
// written; refusals of logs that cannot hold the rows.

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Db2StreamEnv.h"
#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbinsert.h"
#include "dblog.h"
#include "dbstream.h"
#include "dbupdate.h"
#include "zeldata.h"
#include "zelwstr.h"

using db2test::Db2TestDb;
using db2test::w;

namespace {

using Ids = std::set<LONG>;

// The server's registrations of the two test tables: row-id column ID.
int dalRegistration(void*, const WCHAR* table, ZE_REGINFO* reg) {
    std::memset(reg, 0, sizeof *reg);
    const bool rows = ZES_wstrcasecmp(table, u"ZEL.AL_ROWS") == 0;
    if (!rows && ZES_wstrcasecmp(table, u"ZEL.AL_OTHER") != 0)
        return -220;
    reg->id = rows ? 941 : 942;
    ZES_wstrcpy(reg->owner, u"ZEL");
    ZES_wstrcpy(reg->table, rows ? u"AL_ROWS" : u"AL_OTHER");
    ZES_wstrcpy(reg->rowid_column, u"ID");
    reg->flags = 1;
    return 0;
}

ZE_COLUMN_DEFW dalCol(const char* name, LONG type, LONG size = 0) {
    ZE_COLUMN_DEFW d{};
    ZES_wstrcpy(d.column_name, w(name).c_str());
    d.zel_type = type;
    d.size = size;
    return d;
}

struct DalEnv : db2test::Db2StreamEnv {
    ZE_REGINFO reg{};
    DalEnv() : Db2StreamEnv("autolog") {
        if (open_rc != 0)
            return;
        conn->server_link.CB_registration_get_by_name =
            reinterpret_cast<DB_ServerCallback>(dalRegistration);
        dalRegistration(nullptr, u"ZEL.AL_ROWS", &reg);
        open_rc = DB_log_init(conn);
    }
    ~DalEnv() {
        if (conn != nullptr)
            DB_log_end(conn);
    }
    // A new log file of the table (a column's, when column is given),
    // open for writing; its stored name in name.
    LONG open(const char* log_name, const char* table, const char* column, std::u16string* name) {
        _ZE_LogFile r;
        ZES_loginfo_initialize(&r);
        ZES_wstrcpy(r.logfile_name, w(log_name).c_str());
        ZES_wstrcpy(r.table_name, w(table).c_str());
        r.flags = DB_LOG_FLAG_TABLE;
        if (column != nullptr) {
            r.flags = DB_LOG_FLAG_COLUMN;
            ZES_wstrcpy(r.spatial_column, w(column).c_str());
        }
        LONG fd = 0;
        EXPECT_EQ(DB_log_open(conn, &r, 3, &fd), 0) << log_name;
        *name = r.logfile_name;
        return fd;
    }
    // Every id of a closed log file.
    Ids read(const std::u16string& name) {
        _ZE_LogFile r;
        ZES_loginfo_initialize(&r);
        ZES_wstrcpy(r.logfile_name, name.c_str());
        LONG fd = 0;
        if (DB_log_open(conn, &r, 0, &fd) != 0)
            return Ids{-1};
        Ids out;
        LONG buf[150], n = 0;
        int rc = 0;
        while ((rc = DB_log_get_id_list(conn, fd, 150, buf, &n)) == 0 || (rc == -4 && n > 0)) {
            out.insert(buf, buf + n);
            if (rc == -4)
                break;
        }
        DB_log_close(conn, fd);
        if (rc != -4)
            out.insert(-1);
        return out;
    }
    int insert(const std::vector<ZE_COLUMN_DEFW>& defs) {
        std::vector<std::u16string> names;
        std::vector<WCHAR*> ptrs;
        for (const ZE_COLUMN_DEFW& d : defs)
            names.emplace_back(d.column_name);
        for (std::u16string& n : names)
            ptrs.push_back(&n[0]);
        int rc = DB_stream_init_insert_table(s, u"zel.al_rows", &reg, 0, SHORT(defs.size()),
                                             ptrs.data(), nullptr);
        if (rc == 0)
            rc = DB_stream_init_array_insert(s, SHORT(defs.size()), defs.data(), 0);
        return rc;
    }
    int update(const std::vector<ZE_COLUMN_DEFW>& defs, const char* where, int32_t row_id = 0) {
        std::vector<std::u16string> names;
        std::vector<WCHAR*> ptrs;
        for (const ZE_COLUMN_DEFW& d : defs)
            names.emplace_back(d.column_name);
        for (std::u16string& n : names)
            ptrs.push_back(&n[0]);
        int rc = where != nullptr
                     ? DB_stream_init_update_table(s, &reg, u"zel.al_rows", SHORT(defs.size()),
                                                   ptrs.data(), ZES_wstrdup(w(where).c_str()))
                     : DB_stream_init_set_row(s, &reg, row_id, SHORT(defs.size()), ptrs.data());
        if (rc == 0)
            rc = DB_stream_init_update_buffer(s, SHORT(defs.size()), defs.data());
        return rc;
    }
};

const char* kDalTables = "DROP TABLE IF EXISTS zel.al_rows; DROP TABLE IF EXISTS zel.al_other; "
                         "CREATE TABLE zel.al_rows (id integer, grp integer, label varchar(20)); "
                         "ALTER TABLE zel.al_rows OWNER TO zel; "
                         "CREATE TABLE zel.al_other (id integer); "
                         "ALTER TABLE zel.al_other OWNER TO zel; "
                         "INSERT INTO zel.al_rows SELECT i, i % 3, 'r' || i "
                         "FROM generate_series(1, 10) i";

// The ids PostgreSQL holds for a condition.
Ids dalIds(const std::string& column, const std::string& where) {
    Ids out;
    for (const std::string& r :
         db2test::pgRowsOf("SELECT " + column + " FROM zel.al_rows WHERE " + where))
        out.insert(std::stoi(r));
    return out;
}

TEST(DbEditAutoLog, InsertedAndUpdatedRowsLandInTheStreamsLogFile) {
    DB2_NEED_PG();
    ASSERT_TRUE(Db2TestDb::get().exec(kDalTables));
    DalEnv e;
    ASSERT_EQ(e.open_rc, 0);
    const std::vector<ZE_COLUMN_DEFW> all = {dalCol("id", ZE_INT32_TYPE),
                                             dalCol("grp", ZE_INT32_TYPE),
                                             dalCol("label", ZE_STRING_TYPE, 20)};
    // Inserts: the row ids into a table log, the groups into a column log.
    for (const char* column : {static_cast<const char*>(nullptr), "GRP"}) {
        SCOPED_TRACE(column != nullptr ? column : "row ids");
        std::u16string name;
        const LONG fd =
            e.open(column != nullptr ? "AL_INS_GRP" : "AL_INS", "ZEL.AL_ROWS", column, &name);
        ASSERT_EQ(e.insert(all), 0) << db2test::narrow(e.s->xerr.err_msg1);
        const int32_t base = column != nullptr ? 30 : 20;
        for (int32_t id = base; id < base + 3; ++id) {
            int32_t grp = id + 100;
            std::u16string label = u"new";
            void* values[] = {&id, &grp, &label[0]};
            const int16_t ind[] = {2, 2, 2};
            ASSERT_EQ(DB_stream_execute_insert_table(e.s, ind, values, 1, int32_t(fd)), 0)
                << db2test::narrow(e.s->xerr.err_msg1);
        }
        ASSERT_EQ(DB_stream_flush_buffered_inserts(e.s), 0);
        ASSERT_EQ(DB_log_close(e.conn, fd), 0);
        EXPECT_EQ(e.read(name), column != nullptr ? (Ids{130, 131, 132}) : (Ids{20, 21, 22}));
    }
    // A where clause: the rows it selects; run again, the log holds that run's.
    {
        std::u16string name;
        const LONG fd = e.open("AL_UPD", "ZEL.AL_ROWS", nullptr, &name);
        ASSERT_EQ(e.update({dalCol("label", ZE_STRING_TYPE, 20)}, "grp = 1"), 0);
        std::u16string label = u"upd";
        void* values[] = {&label[0]};
        const int16_t ind[] = {2};
        ASSERT_EQ(DB_stream_execute_update_table(e.s, ind, values, int32_t(fd)), 0)
            << db2test::narrow(e.s->xerr.err_msg1);
        ASSERT_EQ(db_transaction_commit(e.conn), 0);
        ASSERT_TRUE(Db2TestDb::get().exec(
            "UPDATE zel.al_rows SET grp = 1 WHERE id = 2; UPDATE zel.al_rows SET grp = 0 WHERE "
            "id = 1"));
        ASSERT_EQ(DB_stream_execute_update_table(e.s, ind, values, int32_t(fd)), 0);
        ASSERT_EQ(db_transaction_commit(e.conn), 0);
        ASSERT_EQ(DB_log_close(e.conn, fd), 0);
        EXPECT_EQ(e.read(name), (Ids{2, 4, 7, 10}));
        EXPECT_EQ(dalIds("id", "label = 'upd'"), (Ids{1, 2, 4, 7, 10}));
    }
    // Rows by their ids: each row updated, none for an id no row has.
    {
        std::u16string name;
        const LONG fd = e.open("AL_ROW", "ZEL.AL_ROWS", nullptr, &name);
        ASSERT_EQ(e.update({dalCol("label", ZE_STRING_TYPE, 20), dalCol("id", ZE_INT32_TYPE)},
                           nullptr, -1),
                  0);
        for (int32_t id : {3, 5, 999}) {
            std::u16string label = u"row";
            void* values[] = {&label[0], &id};
            const int16_t ind[] = {2, 2};
            EXPECT_EQ(DB_stream_execute_update_row(e.s, ind, values, 1, u"ID", int32_t(fd)),
                      id == 999 ? DB_NO_ROWS_UPDATED : 0)
                << id;
        }
        // A column log of a row stream: the value the row holds now.
        std::u16string grp_name;
        const LONG grp_fd = e.open("AL_ROW_GRP", "ZEL.AL_ROWS", "GRP", &grp_name);
        ASSERT_EQ(e.update({dalCol("label", ZE_STRING_TYPE, 20), dalCol("id", ZE_INT32_TYPE)},
                           nullptr, 8),
                  0);
        int32_t eight = 8;
        std::u16string label = u"eight";
        void* values[] = {&label[0], &eight};
        const int16_t ind[] = {2, 2};
        EXPECT_EQ(DB_stream_execute_update_row(e.s, ind, values, 1, u"ID", int32_t(grp_fd)), 0);
        ASSERT_EQ(db_transaction_commit(e.conn), 0);
        ASSERT_EQ(DB_log_close(e.conn, fd), 0);
        ASSERT_EQ(DB_log_close(e.conn, grp_fd), 0);
        EXPECT_EQ(e.read(name), (Ids{3, 5}));
        EXPECT_EQ(e.read(grp_name), (Ids{2}));
    }
    // A table log without the row-id column among the inserted: the row is
    // written, its id cannot be logged; a log of another table is refused
    // before the row.
    {
        std::u16string name, other_name;
        const LONG fd = e.open("AL_NOID", "ZEL.AL_ROWS", nullptr, &name);
        const LONG other = e.open("AL_OTHER", "ZEL.AL_OTHER", nullptr, &other_name);
        ASSERT_EQ(e.insert({dalCol("grp", ZE_INT32_TYPE), dalCol("label", ZE_STRING_TYPE, 20)}), 0);
        int32_t grp = 77;
        std::u16string label = u"noid";
        void* values[] = {&grp, &label[0]};
        const int16_t ind[] = {2, 2};
        EXPECT_EQ(DB_stream_execute_insert_table(e.s, ind, values, 1, int32_t(other)), -24);
        EXPECT_EQ(DB_stream_execute_insert_table(e.s, ind, values, 1, int32_t(fd)),
                  DB_INSERT_NO_ROWID_COL);
        ASSERT_EQ(db_transaction_commit(e.conn), 0);
        ASSERT_EQ(DB_log_close(e.conn, fd), 0);
        ASSERT_EQ(DB_log_close(e.conn, other), 0);
        EXPECT_EQ(e.read(name), Ids{});
        EXPECT_EQ(dalIds("grp", "label = 'noid'"), Ids{77});
    }
    Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.al_rows; DROP TABLE IF EXISTS zel.al_other");
}

} // namespace
