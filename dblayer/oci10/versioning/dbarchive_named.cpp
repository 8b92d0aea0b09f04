// The named values of the statements that fill a history table.
#include "dbarchive_named.h"

#include <cstdio>
#include <cstring>

#include "dbconn.h"
#include "dberror.h"
#include "dbstate_maint_int.h"
#include "zelerrlog.h"

namespace dbarchive {

NamedValue named(const char* name, int64_t value) {
    NamedValue v;
    v.name = name;
    std::memset(v.number, 0, DB_VARNUM_SLOT);
    db_int64_to_varnumber(value, v.number);
    return v;
}

std::vector<NamedValue> valuesOf(const _DB_ListSubquery* list, int64_t lineage_name,
                                 int64_t state_id) {
    std::vector<NamedValue> out;
    if (list == nullptr) {
        out.push_back(named(":source_lineage_name", lineage_name));
        out.push_back(named(":source_state_id", state_id));
        return out;
    }
    for (int i = 0; i < 2; ++i) {
        const _DB_ListSubquery& q = list[i];
        const struct {
            const char* stem;
            int64_t value;
        } names[] = {{"lineage_name", q.lineage_name},
                     {"state_id", q.state_id},
                     {"start_id", q.start_id},
                     {"high_id", q.state_id},
                     {"low_id", q.start_id}};
        for (const auto& n : names) {
            char name[32];
            std::snprintf(name, sizeof name, ":%s%c", n.stem, q.bind_suffix);
            out.push_back(named(name, n.value));
        }
    }
    return out;
}

int runNamed(_DB_ConnectionRecord* conn, const std::u16string& sql, std::vector<NamedValue>& values,
             const char* failure, bool no_rows_ok) {
    dbsstate::Stmt st(conn);
    st.sda.nbnd_cols = static_cast<int>(values.size());
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    for (NamedValue& v : values) {
        if (rc != 0)
            break;
        if (dbmaint::namesBind(sql, v.name.c_str()))
            rc = db_sda_bind_by_name(&st.sda, v.name.c_str(), v.number, DB_VARNUM_SLOT,
                                     oradrv::ext::VNU, nullptr, nullptr);
    }
    if (rc == 0)
        rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT);
    if (rc == 0 || (no_rows_ok && rc == 1403))
        return 0;
    ZES_print_zelerr(conn->error_log, 0, failure, rc, sql.c_str());
    dberr(conn, db_sda_oci_error(&st.sda));
    return ZE_DBMS_ERROR;
}

} // namespace dbarchive
