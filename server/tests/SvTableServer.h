// The table server of the server tests: the loop server (SvLoopServer.h)
// running, with the table requests the tests send most.
#pragma once

#include <string>
#include <vector>

#include "SvLoopServer.h"
#include "zelerror.h"

namespace svtest {

#define SVT_NEED_ROLES() SV_LOOP_NEED_ROLES()

// A server opened as the engine owner, its command loop running.
struct TableServer : LoopServer {
    TableServer() {
        if (opened)
            start();
    }

    LONG create(const char16_t* table, const std::vector<ZE_COLUMN_DEFW>& columns,
                const char16_t* keyword = u"") {
        op(ZEL_CMD_TableCreate);
        str(table);
        EXPECT_EQ(CH_write_column_def(client, static_cast<SHORT>(columns.size()), columns.data()),
                  0);
        str(keyword);
        return status();
    }
    // TableDescribe: the status and, on 0, the columns.
    LONG describe(const char16_t* table, std::vector<ZE_COLUMN_DEFW>* columns) {
        op(ZEL_CMD_TableDescribe);
        str(table);
        LONG rc = status();
        if (rc != 0)
            return rc;
        *columns = readColumns();
        return 0;
    }
    // TableList: the names, or one entry "<failed>" on a failure.
    std::vector<std::u16string> list(LONG mask) {
        op(ZEL_CMD_TableList);
        lng(mask);
        LONG rc = status();
        if (rc != 0)
            return {u"<failed>"};
        LONG n = readLong();
        std::vector<std::u16string> names;
        for (LONG i = 0; i < n; ++i) {
            WCHAR* name = nullptr;
            EXPECT_EQ(CH_read_dynamic_string(client, &name), 0);
            names.emplace_back(name != nullptr ? name : u"");
            ZES_free(name);
        }
        return names;
    }
    LONG drop(const char16_t* table, LONG drop_it = 1) {
        op(ZEL_CMD_TableDelete);
        str(table);
        lng(drop_it);
        return status();
    }
};

inline bool listed(const std::vector<std::u16string>& names, const std::u16string& name) {
    for (const auto& n : names)
        if (n == name)
            return true;
    return false;
}

// The number of tables of the engine owner's schema whose name starts with
// prefix, as another session sees it.
inline std::string tablesLike(const char* prefix) {
    return dbtest::seenByAnotherSession(
        std::string("SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname = 'zel' AND "
                    "tablename LIKE '") +
        prefix + "%'");
}

} // namespace svtest
