// The multiversion view, its INSTEAD OF triggers, and privilege changes.
#include "dbstate_select_mvview.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "dbconn.h"
#include "dbconnect.h"
#include "dbname.h"
#include "dbstate_select.h"
#include "dbstate_select_std.h"
#include "sql_string.h"
#include "zel_errors.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

#define SMV_TRY(expr)                                                                              \
    do {                                                                                           \
        const int smv_rc_ = (expr);                                                                \
        if (smv_rc_ != 0)                                                                          \
            return smv_rc_;                                                                        \
    } while (0)

constexpr int32_t kMvLargestSize = 2147483647;

// One append of narrow and wide pieces; a wide piece is marked by a
// leading "\x01" narrow piece standing for the next wide argument.
struct MvText {
    SQLStringBuilder* sb;
    int put(const char* a) { return db_SQLstring_concat(sb, a); }
    int put(const WCHAR* a) { return db_SQLstring_concatW(sb, a); }
    template <class... P> int all(const P*... pieces) {
        int rc = 0;
        ((rc = rc != 0 ? rc : put(pieces)), ...);
        return rc;
    }
    template <class... P> int ln(const P*... pieces) {
        SMV_TRY(all(pieces...));
        return db_SQLstring_addline(sb, nullptr);
    }
};

// The names of a registration's texts.
struct MvNames {
    WCHAR adds[DB_NAME_OUT_UNITS];
    WCHAR deletes[DB_NAME_OUT_UNITS];
    WCHAR business[DB_NAME_OUT_UNITS];
    WCHAR ids[DB_NAME_OUT_UNITS];
    WCHAR view[DB_NAME_OUT_UNITS];
};

void makeNames(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, MvNames* n) {
    std::memset(n, 0, sizeof *n);
    const WCHAR* db = reg->database[0] != 0 ? reg->database : nullptr;
    db_make_adds_table_name(conn, reg->id, db, reg->owner, n->adds);
    db_make_deletes_table_name(conn, reg->id, db, reg->owner, n->deletes);
    DB_table_make_name(nullptr, reg->owner, reg->table, n->business);
    char id[16];
    std::snprintf(id, sizeof id, ".i%d", static_cast<int>(reg->id));
    WCHAR wid[16] = {0};
    for (int i = 0; id[i] != 0; ++i)
        wid[i] = static_cast<WCHAR>(id[i]);
    if (db != nullptr) {
        ZES_wstrcpy(n->ids, db);
        ZES_wstrcat(n->ids, u".");
    }
    ZES_wstrcat(n->ids, reg->owner);
    ZES_wstrcat(n->ids, wid);
    ZES_wstrcpy(n->view, reg->owner);
    ZES_wstrcat(n->view, u".");
    ZES_wstrcat(n->view, reg->view_name);
}

_DB_StateSelectTable entryOf(const ZE_REGINFO* reg, const WCHAR* table, WCHAR** columns,
                             int32_t count) {
    _DB_StateSelectTable e;
    std::memset(&e, 0, sizeof e);
    e.table_name = const_cast<WCHAR*>(table);
    e.registration_id = reg->id;
    e.row_id_column = const_cast<WCHAR*>(reg->rowid_column);
    e.columns = columns;
    e.column_count = static_cast<int16_t>(count);
    return e;
}

int mvColumnList(_DB_ConnectionRecord* conn, const _DB_StateSelectTable& e, const char16_t* mode,
                 SQLStringBuilder* sb) {
    return S_add_column_list(conn, nullptr, &e, mode, sb);
}

const char* const kCl = "(Select lineage_id from ZEL.current_state_lineage where "
                        "ZEL.current_state_lineage.lineage_id = DELETED_AT And AppID = "
                        "zel.getappid()) > 0";
const char* const kAddsInLineage =
    "ZEL.current_state_lineage where ZEL.current_state_lineage.lineage_id = a.ZEL_STATE_ID And "
    "AppID = zel.getappid()) > 0 ";

int viewText(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, WCHAR** columns, int32_t count,
             SQLStringBuilder* sb) {
    MvNames n;
    makeNames(conn, reg, &n);
    MvText t{sb};
    const WCHAR* r = reg->rowid_column;
    const _DB_StateSelectTable adds = entryOf(reg, n.adds, columns, count);
    SMV_TRY(t.ln("CREATE VIEW ", reg->view_name, " AS "));
    SMV_TRY(t.all("SELECT "));
    SMV_TRY(mvColumnList(conn, adds, u"b", sb));
    SMV_TRY(t.ln("FROM ", n.business, " b "));
    SMV_TRY(t.ln("WHERE NOT EXISTS "));
    SMV_TRY(t.ln("(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID "));
    SMV_TRY(t.ln("FROM ", n.deletes, " d "));
    SMV_TRY(t.ln("WHERE ZEL_STATE_ID = 0 AND "));
    SMV_TRY(t.ln(kCl, " AND "));
    SMV_TRY(t.ln(" b.", r, " = d.ZEL_DELETES_ROW_ID AND "));
    SMV_TRY(t.ln("d.ZEL_STATE_ID = 0) "));
    SMV_TRY(t.ln("UNION ALL "));
    SMV_TRY(t.all("SELECT "));
    SMV_TRY(mvColumnList(conn, adds, u"a", sb));
    SMV_TRY(t.ln("FROM ", n.adds, " a "));
    SMV_TRY(t.ln("WHERE NOT EXISTS "));
    SMV_TRY(t.ln("(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID "));
    SMV_TRY(t.ln("FROM ", n.deletes, " d "));
    SMV_TRY(t.ln("WHERE ", kCl, " AND "));
    SMV_TRY(t.ln(" a.", r, " = d.ZEL_DELETES_ROW_ID AND "));
    SMV_TRY(t.ln("a.ZEL_STATE_ID = d.ZEL_STATE_ID AND "));
    SMV_TRY(t.ln("(Select lineage_id from ", kAddsInLineage));
    return t.ln(" ) and (Select lineage_id from  ", kAddsInLineage);
}

int triggerName(const ZE_REGINFO* reg, const char* what, WCHAR* out) {
    char name[32];
    std::snprintf(name, sizeof name, ".V%d_%s", static_cast<int>(reg->id), what);
    ZES_wstrcpy(out, reg->owner);
    size_t at = ZES_wstrlen(out);
    for (int i = 0; name[i] != 0; ++i)
        out[at++] = static_cast<WCHAR>(name[i]);
    out[at] = 0;
    return 0;
}

// The head of an instead-of trigger on the view: its name (by the event)
// and the event.
int triggerHead(MvText& t, const ZE_REGINFO* reg, const MvNames& n, const char* what,
                const char* event) {
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    triggerName(reg, what, name);
    SMV_TRY(t.ln("CREATE TRIGGER ", name, " "));
    return t.ln(event, n.view, " ");
}

int insertTrigger(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const _ZE_LayerRecord* layer,
                  WCHAR** columns, int32_t count, SQLStringBuilder* sb) {
    MvNames n;
    makeNames(conn, reg, &n);
    MvText t{sb};
    const WCHAR* r = reg->rowid_column;
    char id[16];
    std::snprintf(id, sizeof id, "%d", static_cast<int>(reg->id));
    SMV_TRY(triggerHead(t, reg, n, "INSERT", "Instead of Insert on "));
    SMV_TRY(t.all(" Referencing New as New for Each Row Mode DB2SQL "));
    if (layer != nullptr) {
        SMV_TRY(t.ln(" Begin atomic Values (case when New.", layer->spatial_column,
                     " is null Then 0 "));
        SMV_TRY(t.all(" Else RAISE_ERROR('-20045', 'Attempted insert of non-null value into "
                      "spatial column') END); "));
    } else {
        SMV_TRY(t.all(" Begin atomic "));
    }
    SMV_TRY(t.all(" if zel.zel_v_is_writable() = 0 Then "));
    SMV_TRY(t.ln(" INSERT INTO ", n.adds, " ("));
    SMV_TRY(mvColumnList(conn, entryOf(reg, n.adds, columns, count), u" ", sb));
    SMV_TRY(t.all(" ) VALUES ("));
    SMV_TRY(mvColumnList(conn, entryOf(reg, n.ids, columns, count), u"1", sb));
    SMV_TRY(t.all(" ); "));
    SMV_TRY(t.ln(" UPDATE ", n.ids, " SET BASE_ID = "));
    SMV_TRY(t.ln(" (SELECT MAX(", r, ") +1 FROM "));
    SMV_TRY(t.ln(" ", n.adds, " ), LAST_ID = (SELECT "));
    SMV_TRY(t.ln(" MAX(", r, ") FROM "));
    SMV_TRY(t.ln(" ", n.adds, ") WHERE ID_TYPE = 2 AND NUM_IDS = -1;"));
    SMV_TRY(
        t.ln(" INSERT INTO zel.mvtables_modified (registration_id, state_id) VALUES( ", id, " ,"));
    SMV_TRY(t.all("ZEL.zel_current_state() );"));
    SMV_TRY(t.all("  Else SIGNAL SQLSTATE '-20187' SET MESSAGE_TEXT = 'ZE_NO_STATE_SET.'; "));
    return t.all("  End if; end ");
}

int deleteTrigger(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, SQLStringBuilder* sb) {
    MvNames n;
    makeNames(conn, reg, &n);
    MvText t{sb};
    const WCHAR* r = reg->rowid_column;
    char id[16];
    std::snprintf(id, sizeof id, "%d", static_cast<int>(reg->id));
    SMV_TRY(triggerHead(t, reg, n, "DELETE", "Instead of Delete on "));
    SMV_TRY(t.all(" Referencing Old as Old for Each Row Mode DB2SQL "));
    SMV_TRY(t.all("Begin atomic  "));
    SMV_TRY(t.all(" If Old.ZEL_STATE_ID != ZEL.zel_current_state() Then "));
    SMV_TRY(t.ln(" INSERT INTO ", n.deletes, " VALUES (Old.ZEL_STATE_ID, "));
    SMV_TRY(t.ln(" Old.", r, ",ZEL.zel_current_state() ); "));
    SMV_TRY(t.ln(" Else DELETE From ", n.adds, " Where "));
    SMV_TRY(t.ln(r, " = Old"));
    SMV_TRY(t.ln(".", r, " And ZEL_STATE_ID = Old.ZEL_STATE_ID; "));
    return t.ln(" End if; INSERT INTO zel.mvtables_modified (registration_id, state_id) VALUES(",
                id, ", ZEL.zel_current_state() ); End ");
}

int updateTrigger(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, WCHAR** columns, int32_t count,
                  SQLStringBuilder* sb) {
    MvNames n;
    makeNames(conn, reg, &n);
    MvText t{sb};
    const WCHAR* r = reg->rowid_column;
    char id[16];
    std::snprintf(id, sizeof id, "%d", static_cast<int>(reg->id));
    const _DB_StateSelectTable e = entryOf(reg, n.adds, columns, count);
    SMV_TRY(triggerHead(t, reg, n, "UPDATE", "Instead of Update on "));
    SMV_TRY(t.all(" Referencing New as New Old as Old for Each Row Mode DB2SQL "));
    SMV_TRY(t.all(" Begin atomic "));
    SMV_TRY(t.all(" If zel.zel_v_is_writable() = 0 Then "));
    SMV_TRY(t.all(" If Old.ZEL_STATE_ID != ZEL.zel_current_state() Then "));
    SMV_TRY(t.ln(" INSERT INTO ", n.adds, " ("));
    SMV_TRY(mvColumnList(conn, e, u" ", sb));
    SMV_TRY(t.all(" ) VALUES ("));
    SMV_TRY(mvColumnList(conn, e, u"4", sb));
    SMV_TRY(t.all(" ); "));
    SMV_TRY(t.ln(" INSERT INTO ", n.deletes, " Values(Old.ZEL_STATE_ID, "));
    SMV_TRY(t.ln(" Old.", r, ", ZEL.zel_current_state() ) "));
    SMV_TRY(t.ln(" ; Else Update ", n.adds, " Set "));
    SMV_TRY(mvColumnList(conn, e, u"5", sb));
    SMV_TRY(t.ln(" Where ", n.adds));
    SMV_TRY(t.ln(".", r, " = Old"));
    SMV_TRY(t.ln(".", r, " AND "));
    SMV_TRY(t.ln(n.adds, ".ZEL_STATE_ID = Old.ZEL_STATE_ID; End If; "));
    SMV_TRY(t.ln(" INSERT INTO zel.mvtables_modified(registration_id, state_id) VALUES (", id,
                 ", ZEL.zel_current_state() ); "));
    SMV_TRY(t.all(" Else SIGNAL SQLSTATE '-20187'  SET MESSAGE_TEXT = 'ZE_NO_STATE_SET.'; "));
    return t.all(" End if; end ");
}

// Runs a writer into the caller's buffer or a new text.
template <class F> int intoText(int32_t size, WCHAR** text, F write) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    SQLStringBuilder sb;
    std::memset(&sb, 0, sizeof sb);
    if (size > 0) {
        if (*text == nullptr)
            return ZE_INVALID_POINTER;
        const uint32_t bytes = size == kMvLargestSize ? UINT32_MAX - sizeof(WCHAR)
                                                      : static_cast<uint32_t>(size) * sizeof(WCHAR);
        db_SQLstring_init_fixed(&sb, *text, bytes);
        if (size == kMvLargestSize)
            sb.unchecked = 1;
        return write(&sb);
    }
    db_SQLstring_reset(&sb);
    const int rc = write(&sb);
    if (rc != 0) {
        db_SQLstring_free(&sb);
        return rc;
    }
    *text = sb.text;
    return 0;
}

} // namespace

int db_make_imv_view_create_statement(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                      WCHAR** columns, int32_t count, int32_t size, WCHAR** text) {
    if (conn == nullptr || registration == nullptr || (columns == nullptr && count > 0))
        return ZE_INVALID_POINTER;
    return intoText(size, text, [&](SQLStringBuilder* sb) {
        return viewText(conn, registration, columns, count, sb);
    });
}

int db_make_imv_trigger_create_statement(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                         const _ZE_LayerRecord* layer, WCHAR** columns,
                                         int32_t count, int32_t kind, int32_t size, WCHAR** text) {
    if (conn == nullptr || registration == nullptr || (columns == nullptr && count > 0))
        return ZE_INVALID_POINTER;
    if (kind != DB_IMV_TRIGGER_INSERT && kind != DB_IMV_TRIGGER_DELETE &&
        kind != DB_IMV_TRIGGER_UPDATE)
        return ZE_INVALID_PARAM_VALUE;
    return intoText(size, text, [&](SQLStringBuilder* sb) {
        if (kind == DB_IMV_TRIGGER_INSERT)
            return insertTrigger(conn, registration, layer, columns, count, sb);
        if (kind == DB_IMV_TRIGGER_DELETE)
            return deleteTrigger(conn, registration, sb);
        return updateTrigger(conn, registration, columns, count, sb);
    });
}

int db_alter_privileges(_DB_ConnectionRecord* conn, const void*, const char* privileges,
                        const WCHAR* object, const WCHAR* grantee, int32_t grant,
                        int32_t with_grant_option) {
    if (conn == nullptr || privileges == nullptr || object == nullptr || grantee == nullptr)
        return ZE_INVALID_POINTER;
    SQLStringBuilder sb;
    std::memset(&sb, 0, sizeof sb);
    db_SQLstring_reset(&sb);
    MvText t{&sb};
    const char* prefix = ZES_wstrcasecmp(grantee, u"PUBLIC") == 0 ? "" : "USER ";
    int rc = grant ? t.all("GRANT ", privileges, " ON ") : t.all("REVOKE ", privileges, " ON ");
    if (rc == 0)
        rc = t.all(object, grant ? " TO " : " FROM ", prefix, grantee);
    if (rc == 0 && grant && with_grant_option)
        rc = t.all(" WITH GRANT OPTION");
    if (rc == 0)
        rc = db_execute_ddlsql(conn, sb.text, 1, 1);
    db_SQLstring_free(&sb);
    return rc;
}
