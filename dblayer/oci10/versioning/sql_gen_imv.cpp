// The multiversion view and its INSTEAD OF triggers. See sql_gen_imv.h.
#include "sql_gen_imv.h"
#include "dbenv_flags.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dbget_layer.h"
#include "dbname.h"
#include "dbs_registry.h"
#include "dbsql_elements.h"
#include "dbstate_select.h"
#include "dbutil.h"
#include "sql_string.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

using dbadm::sqlf;

namespace {

constexpr LONG kRegRowLocks = 0x20;   // the table keeps row locks in L<n>
constexpr LONG kRegEngineRowId = 0x2; // the engine maintains the row-id column

bool isStateColumn(const WCHAR* name) {
    return ZES_wstrcasecmp(name, u"ZEL_STATE_ID") == 0;
}

// The builder of a call: over the caller's buffer, or growing one of its own.
struct Builder {
    SQLStringBuilder b{};
    bool own = false;
    Builder(int32_t capacity, WCHAR** text) {
        if (capacity > 0) {
            db_SQLstring_init_fixed(&b, *text, static_cast<uint32_t>(capacity));
            if (capacity == DB_IMV_UNCHECKED_CAPACITY)
                b.unchecked = 1;
        } else {
            own = true;
            b.text = nullptr;
            b.used = 0;
            b.capacity = 0;
            b.growable = 1;
            b.pretty = db_env_pretty_sql() ? 1 : 0;
            b.unchecked = 0;
        }
    }
    // Hands a text of its own to the caller (an empty one when nothing was
    // written), else frees it.
    int finish(int rc, WCHAR** text) {
        if (!own)
            return rc;
        if (rc == 0 && b.text == nullptr) {
            b.text = static_cast<WCHAR*>(std::malloc(sizeof(WCHAR)));
            if (b.text == nullptr)
                return ZE_OUT_OF_SVMEM;
            b.text[0] = 0;
        }
        *text = b.text;
        if (rc != 0) {
            std::free(b.text);
            *text = nullptr;
        }
        b.text = nullptr;
        return rc;
    }
};

// One template line: its pieces, then the line end.
int line(SQLStringBuilder* sql, const std::u16string& text) {
    int rc = db_SQLstring_concatW(sql, text.c_str());
    return rc != 0 ? rc : db_SQLstring_eol(sql);
}
// A piece that continues on the next template line.
int piece(SQLStringBuilder* sql, const std::u16string& text) {
    return db_SQLstring_concatW(sql, text.c_str());
}

// The names a template uses.
struct Names {
    std::u16string owner;     // {OWNER}
    std::u16string view;      // {VIEW}
    std::u16string table;     // {T}
    std::u16string adds;      // {A}
    std::u16string deletes;   // {D}
    std::u16string locks;     // {LT}
    std::u16string sysOwner;  // {OWN}
    std::u16string rowId;     // {R}
    std::u16string id;        // {n}
    std::u16string spatial;   // {SC}, empty without the spatial parts
    std::u16string features;  // {F}
    std::u16string spatialIx; // {S}
};

Names namesOf(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const _ZE_LayerRecord* layer) {
    Names n;
    n.owner = reg->owner;
    n.view = reg->view_name;
    n.table = sqlf("%U.%U", reg->owner, reg->table);
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    const int id = static_cast<int>(reg->id);
    db_make_adds_table_name(id, reg->owner, name);
    n.adds = name;
    db_make_deletes_table_name(id, reg->owner, name);
    n.deletes = name;
    db_make_lock_table_name(id, reg->owner, name);
    n.locks = name;
    n.sysOwner = conn->instance_owner;
    n.rowId = reg->rowid_column;
    n.id = sqlf("%d", id);
    // The spatial parts: a layer whose shapes are kept in the engine's own
    // tables (a feature table and a spatial-index table).
    if (layer != nullptr &&
        (layer->eflags & (DB_LAYER_STORAGE_SQLTYPE | DB_LAYER_STORAGE_SDO)) == 0 &&
        layer->spatial_column[0] != 0) {
        n.spatial = layer->spatial_column;
        db_get_feature_table_name(layer, name, 1);
        n.features = name;
        n.spatialIx = sqlf("%U.S%d", layer->owner, static_cast<int>(layer->layer_id));
    }
    return n;
}

// The select list of a view branch: the column list of the query element
// writers with no stream, over the adds table's described columns.
int addColumnList(_DB_ConnectionRecord* conn, const ZE_COLUMN_DEFW* columns, int32_t count,
                  const char* alias, SQLStringBuilder* sql) {
    if (count < 0 || count > INT16_MAX)
        return ZE_INVALID_PARAM_VALUE;
    std::vector<WCHAR*> names(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        names[static_cast<size_t>(i)] = const_cast<WCHAR*>(columns[i].column_name);
    _DB_StateSelectTable entry{};
    entry.columns = names.data();
    entry.column_count = static_cast<int16_t>(count);
    return S_add_column_list(conn, nullptr, &entry, alias, 0, nullptr, nullptr, sql);
}

int spatialCheck(SQLStringBuilder* sql, const Names& n, bool update) {
    int rc = 0;
    if (update) {
        rc = line(sql, sqlf("IF :new.%U IS NOT NULL AND ", n.spatial.c_str()));
        if (rc == 0)
            rc = line(sql, sqlf(":new.%U <> :old.%U THEN ", n.spatial.c_str(), n.spatial.c_str()));
    } else {
        rc = line(sql, sqlf("IF :new.%U IS NOT NULL THEN ", n.spatial.c_str()));
    }
    if (rc == 0)
        rc = line(sql, sqlf("raise_application_error (%U.zel_util.ZE_INVALID_SPATIAL_COLUMN,",
                            n.sysOwner.c_str()));
    if (rc == 0)
        rc = line(sql, u"'Attempted insert of non-NULL value into ' || ");
    if (rc == 0)
        rc = line(sql, u"'spatial column'); ");
    if (rc == 0)
        rc = line(sql, u"END IF; ");
    return rc;
}

int lockCheck(SQLStringBuilder* sql, const Names& n) {
    const std::u16string lines[] = {
        u"OPEN lock_check_cursor; ",
        u"FETCH lock_check_cursor INTO lock_owner; ",
        u"lock_found := lock_check_cursor%FOUND; ",
        u"CLOSE lock_check_cursor; ",
        u"IF lock_found THEN ",
        sqlf("raise_application_error (%U.zel_util.ZE_LOCK_CONFLICT,", n.sysOwner.c_str()),
        sqlf("'Row ' || TO_CHAR (:old.%U) || ", n.rowId.c_str()),
        u"' locked by ' || lock_owner); ",
        u"END IF; ",
    };
    for (const std::u16string& l : lines)
        if (int rc = line(sql, l))
            return rc;
    return 0;
}

int shapeCleanup(SQLStringBuilder* sql, const Names& n) {
    const char16_t* sc = n.spatial.c_str();
    const std::u16string lines[] = {
        sqlf("IF :old.%U IS NOT NULL THEN ", sc),
        u"OPEN shape_ref_cursor; ",
        u"FETCH shape_ref_cursor INTO spatial_id; ",
        u"shapes_found := shape_ref_cursor%FOUND; ",
        u"CLOSE shape_ref_cursor; ",
        u"IF NOT shapes_found THEN ",
        sqlf("DELETE FROM %U ", n.features.c_str()),
        sqlf("WHERE  fid = :old.%U; ", sc),
        sqlf("DELETE FROM %U ", n.spatialIx.c_str()),
        sqlf("WHERE  sp_fid = :old.%U; ", sc),
        u"END IF; ",
        u"END IF; ",
    };
    for (const std::u16string& l : lines)
        if (int rc = line(sql, l))
            return rc;
    return 0;
}

// The declarations of the delete and update triggers after the opening.
int editDeclarations(SQLStringBuilder* sql, const Names& n, bool rowLocks) {
    if (!n.spatial.empty()) {
        const char16_t* sc = n.spatial.c_str();
        const std::u16string lines[] = {
            sqlf("spatial_id %U.%U%%TYPE; ", n.table.c_str(), sc),
            u"shapes_found BOOLEAN; ",
            u"CURSOR shape_ref_cursor IS ",
            sqlf("SELECT %U ", sc),
            sqlf("FROM %U ", n.table.c_str()),
            sqlf("WHERE %U = :old.%U ", sc, sc),
            u"UNION ALL ",
            sqlf("SELECT %U ", sc),
            sqlf("FROM %U ", n.adds.c_str()),
            sqlf("WHERE %U = :old.%U; ", sc, sc),
        };
        for (const std::u16string& l : lines)
            if (int rc = line(sql, l))
                return rc;
    }
    if (rowLocks) {
        const std::u16string lines[] = {
            sqlf("lock_owner %U.user_name%%TYPE; ", n.locks.c_str()),
            u"lock_found BOOLEAN; ",
            u"CURSOR lock_check_cursor IS ",
            u"SELECT user_name ",
            sqlf("FROM %U ", n.locks.c_str()),
            sqlf("WHERE row_id = :old.%U AND ", n.rowId.c_str()),
            sqlf("user_name <> %U.zel_util.zel_user; ", n.sysOwner.c_str()),
        };
        for (const std::u16string& l : lines)
            if (int rc = line(sql, l))
                return rc;
    }
    return 0;
}

// The delete entry of the row version :old in the current state.
int deleteEntry(SQLStringBuilder* sql, const Names& n) {
    const std::u16string lines[] = {
        sqlf("INSERT INTO %U ", n.deletes.c_str()),
        u"(DELETED_AT,",
        u"ZEL_DELETES_ROW_ID,",
        u"ZEL_STATE_ID) ",
        u"VALUES (current_state, ",
        sqlf(":old.%U,", n.rowId.c_str()),
        u":old.zel_state_id); ",
    };
    for (const std::u16string& l : lines)
        if (int rc = line(sql, l))
            return rc;
    return 0;
}

// The new row version in the adds table, its values from :new (and the row id
// as the kind of trigger takes it).
int insertAdds(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const ZE_COLUMN_DEFW* columns,
               int32_t count, int32_t kind, const Names& n, SQLStringBuilder* sql) {
    int rc = line(sql, sqlf("INSERT INTO %U ", n.adds.c_str()));
    if (rc == 0)
        rc = piece(sql, u"VALUES (");
    if (rc == 0)
        rc = S_add_insert_value_list(conn, reg, columns, count, kind, sql);
    if (rc == 0)
        rc = line(sql, u"); ");
    return rc;
}

int buildTrigger(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const _ZE_LayerRecord* layer,
                 const ZE_COLUMN_DEFW* columns, int32_t count, int32_t kind,
                 SQLStringBuilder* sql) {
    const Names n = namesOf(conn, reg, layer);
    const bool spatial = !n.spatial.empty();
    const bool rowLocks = (reg->flags & kRegRowLocks) != 0;
    const char* word = kind == DB_IMV_INSERT_TRIGGER   ? "INSERT"
                       : kind == DB_IMV_DELETE_TRIGGER ? "DELETE"
                                                       : "UPDATE";
    WCHAR trigger[DB_NAME_OUT_UNITS] = {0};
    db_make_imv_trigger_name(static_cast<int>(reg->id), kind, trigger);
    const char16_t* own = n.sysOwner.c_str();
    int rc = line(sql, sqlf("CREATE OR REPLACE TRIGGER %U.%U ", n.owner.c_str(), trigger));
    if (rc == 0)
        rc = line(sql, sqlf("INSTEAD OF %s ON %U.%U ", word, n.owner.c_str(), n.view.c_str()));
    if (rc == 0)
        rc = line(sql, u"FOR EACH ROW ");
    if (rc == 0)
        rc = line(sql, u"DECLARE ");
    if (rc == 0)
        rc = line(sql, sqlf("current_state %U.version_util.state_id_t := "
                            "%U.version_util.current_state; ",
                            own, own));
    const std::u16string writable = sqlf("%U.version_util.current_version_writable; ", own);
    const std::u16string flag =
        sqlf("%U.version_util.flag_mvtable_modified (%U,current_state); ", own, n.id.c_str());
    if (kind == DB_IMV_INSERT_TRIGGER) {
        if (rc == 0)
            rc = line(sql, u"BEGIN /* VelZEL plsql */ ");
        if (rc == 0 && spatial)
            rc = spatialCheck(sql, n, false);
        if (rc == 0)
            rc = line(sql, writable);
        if (rc == 0)
            rc = insertAdds(conn, reg, columns, count, kind, n, sql);
        if (rc == 0)
            rc = line(sql, flag);
        if (rc == 0)
            rc = line(sql, u"END;");
        return rc;
    }
    if (rc == 0)
        rc = editDeclarations(sql, n, rowLocks);
    if (rc == 0)
        rc = line(sql, u"BEGIN /* VelZEL plsql */ ");
    if (rc == 0 && spatial && kind == DB_IMV_UPDATE_TRIGGER)
        rc = spatialCheck(sql, n, true);
    if (rc == 0)
        rc = line(sql, writable);
    if (rc == 0 && rowLocks)
        rc = lockCheck(sql, n);
    if (rc == 0)
        rc = line(sql, u"IF :old.zel_state_id != current_state THEN ");
    if (rc == 0 && kind == DB_IMV_UPDATE_TRIGGER)
        rc = insertAdds(conn, reg, columns, count, kind, n, sql);
    if (rc == 0)
        rc = deleteEntry(sql, n);
    if (rc == 0)
        rc = line(sql, u"ELSE ");
    if (kind == DB_IMV_UPDATE_TRIGGER) {
        if (rc == 0)
            rc = line(sql, sqlf("UPDATE %U ", n.adds.c_str()));
        if (rc == 0)
            rc = piece(sql, u"SET ");
        if (rc == 0)
            rc = S_add_update_set_list(conn, reg, columns, count, sql);
        if (rc == 0)
            rc = line(sql, u" ");
    } else {
        if (rc == 0)
            rc = line(sql, sqlf("DELETE FROM %U ", n.adds.c_str()));
    }
    if (rc == 0)
        rc = line(sql, sqlf("WHERE %U = :old.%U AND zel_state_id = :old.zel_state_id; ",
                            n.rowId.c_str(), n.rowId.c_str()));
    if (rc == 0 && spatial)
        rc = shapeCleanup(sql, n);
    if (rc == 0)
        rc = line(sql, u"END IF; ");
    if (rc == 0)
        rc = line(sql, flag);
    if (rc == 0)
        rc = line(sql, u"END;");
    return rc;
}

} // namespace

int S_add_insert_value_list(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                            const ZE_COLUMN_DEFW* columns, int32_t column_count, int32_t kind,
                            SQLStringBuilder* sql) {
    if (conn == nullptr || registration == nullptr || sql == nullptr ||
        (columns == nullptr && column_count > 0))
        return ZE_INVALID_POINTER;
    int rc = 0;
    for (int32_t i = 0; rc == 0 && i < column_count; ++i) {
        const WCHAR* name = columns[i].column_name;
        if (i > 0)
            rc = db_SQLstring_concat(sql, ",");
        if (rc != 0)
            break;
        if (ZES_wstrcasecmp(name, registration->rowid_column) == 0) {
            // A new row takes the table's next row id when the engine keeps
            // the row ids; a row id that the user keeps is the user's value.
            if (kind == DB_IMV_INSERT_TRIGGER && (registration->flags & kRegEngineRowId) != 0)
                rc = piece(sql,
                           sqlf("%U.version_user_ddl.next_row_id ('%U',%d)", conn->instance_owner,
                                registration->owner, static_cast<int>(registration->id)));
            else if (kind == DB_IMV_INSERT_TRIGGER)
                rc = piece(sql, sqlf(":new.%U", name));
            else
                rc = piece(sql, sqlf(":old.%U", name));
        } else if (isStateColumn(name)) {
            rc = db_SQLstring_concat(sql, "current_state");
        } else {
            rc = piece(sql, sqlf(":new.%U", name));
        }
    }
    return rc;
}

int S_add_update_set_list(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                          const ZE_COLUMN_DEFW* columns, int32_t column_count,
                          SQLStringBuilder* sql) {
    if (conn == nullptr || registration == nullptr || sql == nullptr ||
        (columns == nullptr && column_count > 0))
        return ZE_INVALID_POINTER;
    int rc = 0;
    bool first = true;
    for (int32_t i = 0; rc == 0 && i < column_count; ++i) {
        const WCHAR* name = columns[i].column_name;
        if (ZES_wstrcasecmp(name, registration->rowid_column) == 0 || isStateColumn(name))
            continue;
        if (!first)
            rc = db_SQLstring_concat(sql, ",");
        first = false;
        if (rc == 0)
            rc = piece(sql, sqlf("%U = :new.%U", name, name));
    }
    return rc;
}

int db_make_imv_view_create_statement(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                      const ZE_COLUMN_DEFW* columns, int32_t column_count,
                                      int32_t capacity, WCHAR** text) {
    if (conn == nullptr || registration == nullptr || text == nullptr ||
        (capacity > 0 && *text == nullptr) || (columns == nullptr && column_count > 0))
        return ZE_INVALID_POINTER;
    try {
        Builder out(capacity, text);
        SQLStringBuilder* sql = &out.b;
        const Names n = namesOf(conn, registration, nullptr);
        const char16_t* own = n.sysOwner.c_str();
        const std::u16string lineage =
            sqlf("%U.version_util.in_current_lineage (DELETED_AT) > 0) d ", own);
        int rc =
            line(sql, sqlf("CREATE OR REPLACE VIEW %U.%U AS ", n.owner.c_str(), n.view.c_str()));
        if (rc == 0)
            rc = piece(sql, u"SELECT ");
        if (rc == 0)
            rc = addColumnList(conn, columns, column_count, "b", sql);
        const std::u16string base[] = {
            u"",
            sqlf("FROM %U b,", n.table.c_str()),
            u"(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID ",
            sqlf("FROM %U ", n.deletes.c_str()),
            u"WHERE ZEL_STATE_ID = 0 AND ",
            lineage,
            sqlf("WHERE b.%U = d.ZEL_DELETES_ROW_ID(+) AND ", n.rowId.c_str()),
            u"d.ZEL_STATE_ID IS NULL ",
            u"UNION ALL ",
        };
        for (const std::u16string& l : base)
            if (rc == 0)
                rc = line(sql, l);
        if (rc == 0)
            rc = piece(sql, u"SELECT ");
        if (rc == 0)
            rc = addColumnList(conn, columns, column_count, "a", sql);
        const std::u16string adds[] = {
            u"",
            sqlf("FROM %U a,", n.adds.c_str()),
            u"(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID ",
            sqlf("FROM %U ", n.deletes.c_str()),
            u"WHERE " + lineage,
            sqlf("WHERE a.%U = d.ZEL_DELETES_ROW_ID(+) AND ", n.rowId.c_str()),
            u"a.ZEL_STATE_ID = d.ZEL_STATE_ID(+) AND ",
            sqlf("%U.version_util.in_current_lineage (a.ZEL_STATE_ID) > 0 AND ", own),
            u"d.ZEL_STATE_ID IS NULL ",
        };
        for (const std::u16string& l : adds)
            if (rc == 0)
                rc = line(sql, l);
        return out.finish(rc, text);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_make_imv_trigger_create_statement(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                         const _ZE_LayerRecord* layer,
                                         const ZE_COLUMN_DEFW* columns, int32_t column_count,
                                         int32_t kind, int32_t capacity, WCHAR** text) {
    if (conn == nullptr || registration == nullptr || text == nullptr ||
        (capacity > 0 && *text == nullptr) || (columns == nullptr && column_count > 0))
        return ZE_INVALID_POINTER;
    try {
        Builder out(capacity, text);
        int rc = 0;
        if (kind == DB_IMV_INSERT_TRIGGER || kind == DB_IMV_DELETE_TRIGGER ||
            kind == DB_IMV_UPDATE_TRIGGER)
            rc = buildTrigger(conn, registration, layer, columns, column_count, kind, &out.b);
        return out.finish(rc, text);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
