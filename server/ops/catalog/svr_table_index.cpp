// Indexes, optimizer statistics, views and table locks on the server. See
// svr_table_index.h.
#include "svr_table_index.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "svr_funcs.h"
#include "svr_insert.h"
#include "svr_layer.h"
#include "svr_raster.h"
#include "svr_registry.h"
#include "svr_table_change.h"
#include "svr_tovren.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecords_io.h"
#include "zelschema.h"
#include "zelschemawire.h"
#include "zelwstr.h"

using namespace svtable;

namespace {

enum {
    kTableText = ZE_MAX_TABLE_NAME_LEN, // a table as the client sends it
    kColumnText = 1024,                 // an index's column text (older form)
    kIndexText = 256,                   // an index name
    kKeywordText = 64,                  // a storage keyword
    kViewColumns = 256,                 // columns of a view
    kNoPermission = -25,                // "Insufficient permissions"
    kComplexColumn = -405,     // "Not allowed to create index on complex (Shape/XML/Raster) column"
    kNoRowIdColumn = -169,     // "The current table doesn't have an ZEL-maintained row_id column"
    kNoUuidColumn = -371,      // "Table doesn't have a UUID column"
    kBadUuidColumn = -372,     // "Invalid UUID column"
    kDbmsConnectionLost = -69, // "The ZEL tovren has lost its DBMS connection"
};

// The dynamic texts of a request, freed on every way out.
struct SvTexts {
    std::vector<WCHAR*> texts;
    ~SvTexts() {
        for (WCHAR* t : texts)
            std::free(t);
    }
    // Reads one more: false on a failed read.
    bool read(ZES_CHANNEL* ch) {
        WCHAR* t = nullptr;
        if (CH_read_dynamic_string(ch, &t) != 0)
            return false;
        texts.push_back(t);
        return true;
    }
};

// The identifier check of an index name.
int svCheckIndexName(srvr_info* handle, const WCHAR* name) {
    return DB_check_identifier(handle->dbConnection, name);
}

// An index may not be made on a layer's shape column, an XML column or a
// raster column: -405, with the reason in the error log. A column name
// (behind its last ".") of more than 31 characters names no such column.
int S_check_complex_columns(srvr_info* handle, const WCHAR* table, const WCHAR* column) {
    const WCHAR* name = column;
    for (const WCHAR* p = column; *p != 0; ++p)
        if (*p == u'.')
            name = p + 1;
    if (ZES_wstrlen(name) > 31)
        return 0;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    const char* kind = nullptr;
    _ZE_LayerRecord* layer = nullptr;
    DB_layer_get_info_by_table_name(conn, nullptr, table, name, handle->userName, &layer);
    if (layer != nullptr)
        kind = "shape";
    if (kind == nullptr) {
        _ZE_XmlColumnInfo xml;
        std::memset(&xml, 0, sizeof xml);
        if (DB_xmlcolumn_get_info(conn, table, name, &xml) == 0)
            kind = "XML";
        ZES_xmlcolumn_free_index(&xml);
    }
    if (kind == nullptr) {
        ZE_RASCOLINFO raster;
        std::memset(&raster, 0, sizeof raster);
        if (DB_rastercolumn_get_info_by_name(conn, nullptr, table, name, handle->userName,
                                             &raster) == 0)
            kind = "raster";
        if (raster.coordref != nullptr)
            SgCoordRefFree(raster.coordref);
    }
    if (kind == nullptr)
        return 0;
    const std::string text =
        std::string("Error: Index creation not allowed on ") + kind + " column %U.%U.\n";
    ZES_print_zelerr(&handle->errorLog, 0, text.c_str(), table, name);
    return kComplexColumn;
}

// The first column of an index's column list ("A, B" gives A).
std::u16string svFirstColumn(const WCHAR* columns) {
    std::u16string first;
    const WCHAR* p = columns;
    while (*p == u' ')
        ++p;
    for (; *p != 0 && *p != u',' && *p != u' '; ++p)
        first += *p;
    return first;
}

// The registration a lock command names: 0 with reg, -220, or the
// lookup's failure.
int svLockedRegistration(srvr_info* handle, const WCHAR* table, ZE_REGINFO* reg) {
    const int registered = svRegistered(handle, table, reg);
    if (registered < 0)
        return registered;
    return registered == 0 ? static_cast<int>(SV_REG_NOT_REGISTERED) : 0;
}

// Lock rows and gathered statistics become visible to other connections
// once committed (a client transaction commits them itself).
void svPublish(srvr_info* handle) {
    if (!handle->userTransactionOpen)
        db_transaction_commit(handle->dbConnection);
}

} // namespace

// ---- Indexes ---------------------------------------------------------------------------

int table_create_index(srvr_info* handle, const WCHAR* table, const WCHAR* columns, LONG unique,
                       LONG ascending, const WCHAR* index_name, const WCHAR* keyword) {
    // The layer's own index order: the Oracle layer makes its single-column
    // indexes ascending whatever the flag says.
    const int order = ascending != 0 ? 1 : 0;
    int rc = svRefuseReadOnly(handle);
    if (rc == 0)
        rc = S_check_complex_columns(handle, table, svFirstColumn(columns).c_str());
    if (rc != 0)
        return rc;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    const WCHAR* plain_keyword = keyword != nullptr && keyword[0] != 0 ? keyword : u"DEFAULTS";
    return svRegisteredChange(
        handle, table, true,
        [&] {
            return DB_table_create_index(conn, table, columns, unique != 0, order, index_name,
                                         plain_keyword, DB_TABLE_BUSINESS);
        },
        [&](const ZE_REGINFO*) {
            return DB_table_create_index(conn, table, columns, unique != 0, order, index_name,
                                         plain_keyword, DB_TABLE_BUSINESS);
        },
        [] { return 0; });
}

int table_create_indexes(srvr_info* handle, const WCHAR* table, SHORT count,
                         const ZE_INDEX_DEFW* defs, const WCHAR* keyword) {
    int rc = svRefuseReadOnly(handle);
    for (SHORT i = 0; rc == 0 && i < count; ++i)
        if (defs[i].num_columns > 0 && defs[i].column_name != nullptr &&
            defs[i].column_name[0] != nullptr)
            rc = S_check_complex_columns(handle, table, defs[i].column_name[0]);
    if (rc != 0)
        return rc;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    const WCHAR* plain_keyword = keyword != nullptr && keyword[0] != 0 ? keyword : u"DEFAULTS";
    auto create = [&] {
        return DB_table_create_indexes(conn, table, count, defs, plain_keyword, DB_TABLE_BUSINESS);
    };
    return svRegisteredChange(
        handle, table, true, create, [&](const ZE_REGINFO*) { return create(); }, [] { return 0; });
}

int table_delete_index(srvr_info* handle, const WCHAR* table, const WCHAR* index_name) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    // Without a table, the table is the index's own.
    WCHAR found[DB_NAME_OUT_UNITS] = {0};
    const WCHAR* t = table;
    bool blank = true;
    for (const WCHAR* p = table; p != nullptr && *p != 0; ++p)
        blank = blank && *p == u' ';
    if (blank) {
        rc = DB_table_get_name_from_index_name(conn, index_name, found);
        if (rc != 0) {
            svTableXerr(handle, rc);
            return rc;
        }
        t = found;
    }
    auto drop = [&] { return DB_table_drop_index(conn, t, index_name); };
    return svRegisteredChange(
        handle, t, false, drop, [&](const ZE_REGINFO*) { return drop(); }, [] { return 0; });
}

namespace {

// 31 and 217: the column text fixed or dynamic.
int svCreateIndex(srvr_info* handle, bool dynamic_column) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText], column[kColumnText], index[kIndexText], keyword[kKeywordText];
    SvTexts dynamic;
    LONG unique = 0, ascending = 0;
    const bool read =
        CH_read_string(ch, table, kTableText) == 0 &&
        (dynamic_column ? dynamic.read(ch) : CH_read_string(ch, column, kColumnText) == 0) &&
        CH_read_long(ch, &unique) == 0 && CH_read_long(ch, &ascending) == 0 &&
        CH_read_string(ch, index, kIndexText) == 0 &&
        CH_read_string(ch, keyword, kKeywordText) == 0;
    if (!read)
        return clntret(ch, ZE_NET_FAILURE);
    const WCHAR* columns = dynamic_column ? dynamic.texts[0] : column;
    if (columns == nullptr || columns[0] == 0)
        return clntret(ch, ZE_INVALID_PARAM_VALUE);
    int rc = svRefuseReadOnly(handle);
    if (rc == 0)
        rc = svCheckIndexName(handle, index);
    if (rc == 0)
        rc = S_check_history(handle, table);
    if (rc == 0)
        rc = table_create_index(handle, table, columns, unique, ascending, index, keyword);
    return clntret(ch, rc);
}

} // namespace

int SV_table_create_index(srvr_info* handle) {
    return svCreateIndex(handle, false);
}

int SV_table_create_long_index(srvr_info* handle) {
    return svCreateIndex(handle, true);
}

int SV_table_delete_index(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText], index[kIndexText];
    if (CH_read_string(ch, table, kTableText) != 0 || CH_read_string(ch, index, kIndexText) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    int rc = svRefuseReadOnly(handle);
    if (rc == 0)
        rc = S_check_history(handle, table);
    if (rc == 0)
        rc = table_delete_index(handle, table, index);
    return clntret(ch, rc);
}

int SV_table_create_indexes(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText], keyword[kKeywordText];
    SHORT announced = 0, count = 0;
    ZE_INDEX_DEFW* defs = nullptr;
    if (CH_read_string(ch, table, kTableText) != 0 || CH_read_short(ch, &announced) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    // The definitions' reader checks its count against the channel's limit
    // before it allocates.
    int rc = CH_read_index_def(ch, &count, &defs);
    if (rc != 0) {
        S_drop_request(ch);
        return clntret(ch, rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_SVMEM : ZE_NET_FAILURE);
    }
    struct Free {
        SHORT n;
        ZE_INDEX_DEFW* d;
        ~Free() { ZE_table_free_index_descriptionsW_API(n, d); }
    } free_defs{count, defs};
    if (CH_read_string(ch, keyword, kKeywordText) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    rc = svRefuseReadOnly(handle);
    if (rc == 0 && (count <= 0 || count != announced))
        rc = ZE_INVALID_PARAM_VALUE;
    for (SHORT i = 0; rc == 0 && i < count; ++i)
        rc = svCheckIndexName(handle, defs[i].index_name);
    if (rc == 0)
        rc = S_check_history(handle, table);
    if (rc == 0)
        rc = table_create_indexes(handle, table, count, defs, keyword);
    return clntret(ch, rc);
}

int SV_table_describe_indexes(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText];
    if (CH_read_string(ch, table, kTableText) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    LONG count = 0;
    ZE_INDEX_DEFW* defs = nullptr;
    int rc = DB_table_describe_indexes(handle->dbConnection, table, &count, &defs);
    if (rc == 0 && count > INT16_MAX)
        rc = ZE_INVALID_PARAM_VALUE;
    else if (rc != 0)
        svTableXerr(handle, rc);
    if (rc != 0) {
        clntret(ch, rc);
    } else if (CH_write_long(ch, 0) != 0 ||
               CH_write_index_def(ch, static_cast<SHORT>(count), defs) != 0) {
        clntret(ch, ZE_NET_FAILURE);
        rc = ZE_NET_FAILURE;
    }
    ZE_table_free_index_descriptionsW_API(count, defs);
    return rc;
}

int SV_table_rebuild_index(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText];
    LONG flag = 0;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    if (CH_read_string(ch, table, kTableText) != 0 || CH_read_long(ch, &flag) != 0 ||
        (flag != 0 && CH_read_registration(ch, &reg) != 0))
        return clntret(ch, ZE_NET_FAILURE);
    int rc = svRefuseReadOnly(handle);
    if (rc == 0) {
        // Without the registration the table's own indexes are rebuilt: its
        // owner (the current user by default) and name stand where a
        // registration's would.
        if (flag == 0) {
            WCHAR owner[DB_OWNER_UNITS] = {0}, bare[DB_TABLE_UNITS] = {0};
            if (DB_table_parse_name(handle->dbConnection, table, nullptr, owner, bare) == 0) {
                ZES_wstrncpy(reg.owner, owner, DB_OWNER_UNITS - 1);
                ZES_wstrncpy(reg.table, bare, DB_TABLE_UNITS - 1);
            } else {
                std::memcpy(reg.table, table, sizeof reg.table - sizeof(WCHAR));
            }
        }
        rc = DB_table_rebuild_index(handle->dbConnection, table, flag != 0 ? flag : DB_REBUILD_ALL,
                                    reg);
        if (rc != 0)
            svTableXerr(handle, rc);
        else
            svPublish(handle);
    }
    return clntret(ch, rc);
}

int SV_update_dbms_stats(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText];
    SvTexts texts;
    LONG mask = 0;
    if (CH_read_string(ch, table, kTableText) != 0 || !texts.read(ch) || !texts.read(ch) ||
        CH_read_long(ch, &mask) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    const WCHAR* index = texts.texts[0];
    int rc = svRefuseReadOnly(handle);
    if (rc == 0)
        rc = db_table_check_name(handle->dbConnection, table);
    if (rc == 0 && index != nullptr && index[0] != 0)
        rc = svCheckIndexName(handle, index);
    if (rc == 0) {
        rc = DB_table_update_dbms_stats(handle->dbConnection, table, index, texts.texts[1], mask);
        if (rc != 0)
            svTableXerr(handle, rc);
        else
            svPublish(handle);
    }
    return clntret(ch, rc);
}

// ---- Views -----------------------------------------------------------------------------

namespace {

// A view that shows a layer's spatial column reads its rows by the row-id
// column of the layer's table, which the view carries (the database layer
// adds it when the view's columns lack it): the view's registration names
// it, so that the view layer's searches and fetches find their rows. The
// view's own ids are those of the table's rows, kept by the table.
void svViewRowId(srvr_info* handle, SvRegistry* registry, const WCHAR* view, LONG layer_id,
                 ZE_REGINFO* reg) {
    _ZE_LayerRecord* layer = nullptr;
    if (DB_layer_get_info(handle->dbConnection, nullptr, layer_id, &layer) != 0 || layer == nullptr)
        return;
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    DB_table_make_name(handle->dbConnection, layer->owner, layer->table, table);
    ZE_REGINFO source;
    std::memset(&source, 0, sizeof source);
    if (registration_get_by_name(registry, table, &source) != 0 ||
        (source.flags & SV_REG_HAS_ROWID) == 0 || source.rowid_column[0] == 0)
        return;
    // Only a view that has the column (a layer that adds no column to the
    // view's own leaves a view without it as it is).
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    if (DB_table_describe(handle->dbConnection, view, nullptr, &count, &defs) != 0)
        return;
    bool has = false;
    for (SHORT i = 0; i < count && !has; ++i)
        has = ZES_wstrcasecmp(defs[i].column_name, source.rowid_column) == 0;
    ZES_free(defs);
    if (!has)
        return;
    std::memcpy(reg->rowid_column, source.rowid_column, sizeof reg->rowid_column);
    reg->flags |= SV_REG_HAS_ROWID;
}

} // namespace

int table_create_view(srvr_info* handle, const WCHAR* view, SHORT view_count, SHORT table_count,
                      const WCHAR* const* view_columns, const WCHAR* const* table_columns,
                      const ZE_SQL_CONSTRUCTW* construct) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    LONG layer_id = 0, raster_id = 0;
    WCHAR spatial[64] = {0}, raster[64] = {0};
    rc = DB_table_create_view(conn, view, view_count, table_count, view_columns, table_columns,
                              construct, &layer_id, spatial, &raster_id, raster);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    // The view is registered as a view (its columns are the tables'; it
    // keeps no column rows of its own); when that fails it goes again.
    SvRegistry* registry = registry_of(handle);
    DB_trans_updt_start(conn);
    if (rc == 0)
        rc = registry != nullptr ? register_table_creation(registry, view, nullptr)
                                 : ZE_OUT_OF_SVMEM;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    if (rc == 0 && (rc = registration_get_by_name(registry, view, &reg)) == 0) {
        reg.flags |= SV_REG_IS_VIEW;
        if (layer_id != 0)
            svViewRowId(handle, registry, view, layer_id, &reg);
        // Stored as it stands: the row-id column is the table's, which
        // keeps its ids, so none of a client's alteration checks apply (a
        // view's column would fail the check of a column the user keeps).
        rc = Tovren_Registry_Update_Def(handle, &reg);
        if (rc != 0)
            register_table_deletion(registry, view);
    }
    if (rc != 0 && handle->connectionError.zel_error == 0)
        svTableXerr(handle, rc);
    rc = svEndTableChange(handle, rc);
    // A view that carries a layer's spatial column gets a view layer; when
    // that fails the view and its registration go again.
    if (rc == 0 && layer_id != 0) {
        rc = layer_view_create(handle, view, spatial, layer_id);
        if (rc != 0) {
            ZE_ERRORW kept = handle->connectionError;
            DB_trans_updt_start(conn);
            register_table_deletion(registry, view);
            svEndTableChange(handle, 0);
            handle->connectionError = kept;
        }
    }
    // A view that carries a raster column gets a raster column over it;
    // when that fails the view's layer, the view and its registration go
    // again.
    if (rc == 0 && raster_id != 0) {
        rc = rastercolumn_view_create(handle, view, raster, raster_id);
        if (rc != 0) {
            ZE_ERRORW kept = handle->connectionError;
            if (layer_id != 0)
                layer_remove(handle, view, spatial, 1);
            DB_trans_updt_start(conn);
            register_table_deletion(registry, view);
            svEndTableChange(handle, 0);
            handle->connectionError = kept;
        }
    }
    if (rc != 0) {
        ZE_ERRORW kept = handle->connectionError;
        DB_view_drop(conn, view);
        handle->connectionError = kept;
        return rc;
    }
    // The instance administrator may read the view and give it on.
    WCHAR admin[DB_NAME_UNITS + 3] = {0}, user[DB_NAME_UNITS + 3] = {0};
    if (DB_instance_get_admin_user(conn, admin) == 0 &&
        DB_instance_get_current_user(conn, user) == 0 && ZES_wstrcasecmp(admin, user) != 0) {
        rc = DB_table_grant_access(conn, view, 0x2, 1, admin);
        if (rc != 0)
            svTableXerr(handle, rc);
    }
    return rc;
}

int SV_table_create_view(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR view[kTableText];
    SHORT view_count = 0, table_count = 0;
    if (CH_read_string(ch, view, kTableText) != 0 || CH_read_short(ch, &view_count) != 0 ||
        CH_read_short(ch, &table_count) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    // The counts are checked before anything is read or allocated for them.
    if (view_count < 0 || view_count > kViewColumns || table_count < 1 ||
        table_count > kViewColumns) {
        S_drop_request(ch);
        return clntret(ch, ZE_INVALID_PARAM_VALUE);
    }
    SvTexts names;
    for (SHORT i = 0; i < view_count + table_count; ++i)
        if (!names.read(ch))
            return clntret(ch, ZE_NET_FAILURE);
    ZE_SQL_CONSTRUCTW construct;
    std::memset(&construct, 0, sizeof construct);
    if (CH_read_construct(ch, &construct) != 0) {
        CH_free_construct(&construct);
        return clntret(ch, ZE_NET_FAILURE);
    }
    const WCHAR* const* view_columns = view_count > 0 ? names.texts.data() : nullptr;
    const WCHAR* const* table_columns = names.texts.data() + view_count;
    int rc = svRefuseReadOnly(handle);
    if (rc == 0)
        rc = db_table_check_name(handle->dbConnection, view);
    for (SHORT i = 0; rc == 0 && i < view_count; ++i)
        rc = view_columns[i] != nullptr ? svCheckIndexName(handle, view_columns[i])
                                        : static_cast<int>(ZE_INVALID_PARAM_VALUE);
    for (SHORT i = 0; rc == 0 && i < table_count; ++i)
        if (table_columns[i] == nullptr)
            rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        rc = table_create_view(handle, view, view_count, table_count, view_columns, table_columns,
                               &construct);
    CH_free_construct(&construct);
    return clntret(ch, rc);
}

// ---- Multiversion views ------------------------------------------------------------------

namespace {

enum : LONG {
    kViewExists = -238,  // "DBMS view exists"
    kViewNoExist = -239, // "DBMS view does not exist"
};

// The registration of a multiversion view command: 0 with reg; -220, -178
// for a table that is not multiversioned, -96 for a user who does not own
// it (want_view: the registration must name a view, -239, or must not,
// -238).
int svMultiversionView(srvr_info* handle, const WCHAR* table, bool want_view, ZE_REGINFO* reg) {
    int rc = svLockedRegistration(handle, table, reg);
    if (rc != 0)
        return rc;
    if ((reg->flags & SV_REG_MULTIVERSION) == 0)
        return SV_REG_NOT_MULTIVERSION;
    if (want_view && reg->view_name[0] == 0)
        return kViewNoExist;
    if (!want_view && reg->view_name[0] != 0)
        return kViewExists;
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    rc = DB_instance_get_current_user(handle->dbConnection, user);
    if (rc != 0)
        return rc;
    const bool owner = DB_dbms_is_case_sensitive(handle->dbConnection)
                           ? ZES_wstrcmp(user, reg->owner) == 0
                           : ZES_wstrcasecmp(user, reg->owner) == 0;
    return owner ? 0 : static_cast<int>(SV_REG_NOT_OWNER);
}

} // namespace

int table_create_imv_view(srvr_info* handle, const WCHAR* table, const WCHAR* view) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    if ((rc = svMultiversionView(handle, table, false, &reg)) != 0)
        return rc;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    ZES_wstrncpy(reg.view_name, view, 159);
    reg.view_name[159] = 0;
    if (!DB_dbms_is_case_sensitive(conn)) {
        int length = 0;
        ZES_wtoupper(reg.view_name, 160, &length);
    }
    DB_trans_updt_start(conn);
    rc = DB_registered_table_create_imv_view(conn, &reg);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return svEndTableChange(handle, rc);
    }
    rc = register_imv_view_creation(registry_of(handle), &reg);
    if (rc != 0) {
        // The view goes again: a view the registry does not name would
        // stand in the way of the next creation.
        ZE_ERRORW kept = handle->connectionError;
        DB_registered_table_delete_imv_view(conn, &reg);
        handle->connectionError = kept;
    }
    rc = svEndTableChange(handle, rc);
    if (rc == 0)
        registration_touch(registry_of(handle), reg.id);
    return rc;
}

int table_delete_imv_view(srvr_info* handle, const WCHAR* table) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    if ((rc = svMultiversionView(handle, table, true, &reg)) != 0)
        return rc;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    DB_trans_updt_start(conn);
    rc = DB_registered_table_delete_imv_view(conn, &reg);
    // A view that is gone already is what was asked for.
    if (rc == ZE_TABLE_NOEXIST)
        rc = 0;
    if (rc != 0) {
        svTableXerr(handle, rc);
        return svEndTableChange(handle, rc);
    }
    reg.view_name[0] = 0;
    rc = svEndTableChange(handle, register_imv_view_creation(registry_of(handle), &reg));
    if (rc == 0)
        registration_touch(registry_of(handle), reg.id);
    return rc;
}

int SV_table_create_imv_view(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText], view[kTableText];
    if (CH_read_string(ch, table, kTableText) != 0 || CH_read_string(ch, view, kTableText) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    int rc = svRefuseReadOnly(handle);
    if (rc == 0)
        rc = DB_check_identifier(handle->dbConnection, view);
    if (rc == 0)
        rc = table_create_imv_view(handle, table, view);
    return clntret(ch, rc);
}

int SV_table_delete_imv_view(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText];
    if (CH_read_string(ch, table, kTableText) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return clntret(ch, table_delete_imv_view(handle, table));
}

// ---- Table locks -----------------------------------------------------------------------

int table_lock(srvr_info* handle, const WCHAR* table, LONG mode) {
    ZE_REGINFO reg;
    int rc = svLockedRegistration(handle, table, &reg);
    if (rc != 0)
        return rc;
    if ((mode == 1 && (reg.privileges & 0x2) == 0) ||
        (mode == 2 && (reg.privileges & (0x4 | 0x8 | 0x10)) == 0))
        return kNoPermission;
    if (handle->sharedState == nullptr)
        return 0;
    rc = SM_table_lock_add(handle->sharedState, reg.id, static_cast<int>(mode));
    if (rc != 0) {
        clear_connection_error(handle);
        handle->connectionError.zel_error = rc;
        return rc;
    }
    svPublish(handle);
    return 0;
}

int table_free_lock(srvr_info* handle, const WCHAR* table) {
    ZE_REGINFO reg;
    int rc = svLockedRegistration(handle, table, &reg);
    if (rc != 0 || handle->sharedState == nullptr)
        return rc;
    rc = SM_table_lock_delete(handle->sharedState, reg.id);
    if (rc != 0)
        return rc;
    svPublish(handle);
    return 0;
}

namespace {

struct SvTableLocks {
    srvr_info* handle;
    std::vector<ZE_TABLE_LOCK> list;
    int failure;
};

int svCollectTableLock(DB_TableLockRecord* record, void* argument) {
    auto* c = static_cast<SvTableLocks*>(argument);
    _DB_ProcessInfo* holder = SM_pinfo_find(c->handle->sharedState, record->zel_id);
    if (holder == nullptr) {
        c->failure = ZE_FAILURE;
        return ZE_FAILURE;
    }
    ZE_TABLE_LOCK e;
    std::memset(&e, 0, sizeof e);
    ZES_wstrncpy(e.user, holder->owner, 35);
    e.lock_type = record->code;
    c->list.push_back(e);
    return 0;
}

} // namespace

int table_get_locks(srvr_info* handle, const WCHAR* table, LONG* count, ZE_TABLE_LOCK** list) {
    *count = 0;
    *list = nullptr;
    ZE_REGINFO reg;
    int rc = svLockedRegistration(handle, table, &reg);
    if (rc != 0 || handle->sharedState == nullptr)
        return rc;
    SvTableLocks c{handle, {}, 0};
    rc = SM_locks_find_on_table(handle->sharedState, reg.id, 1, svCollectTableLock, &c);
    if (c.failure != 0)
        rc = c.failure;
    if (rc != 0 || c.list.empty())
        return rc;
    auto* out = static_cast<ZE_TABLE_LOCK*>(std::malloc(c.list.size() * sizeof(ZE_TABLE_LOCK)));
    if (out == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(out, c.list.data(), c.list.size() * sizeof(ZE_TABLE_LOCK));
    *list = out;
    *count = static_cast<LONG>(c.list.size());
    return 0;
}

int SV_table_lock(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText];
    LONG mode = 0;
    if (CH_read_string(ch, table, kTableText) != 0 || CH_read_long(ch, &mode) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    // A read-only instance takes no lock: shared modes pass, mode 2 is refused.
    if (handle->readOnly)
        return clntret(ch, mode == 2 ? handle->readOnlyStatus : 0);
    return clntret(ch, table_lock(handle, table, mode));
}

int SV_table_free_lock(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText];
    if (CH_read_string(ch, table, kTableText) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (handle->readOnly)
        return clntret(ch, 0);
    return clntret(ch, table_free_lock(handle, table));
}

int SV_table_get_locks(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText];
    if (CH_read_string(ch, table, kTableText) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    LONG count = 0;
    ZE_TABLE_LOCK* list = nullptr;
    int rc = table_get_locks(handle, table, &count, &list);
    if (clntret(ch, rc) != 0) {
        std::free(list);
        return rc;
    }
    if (rc == 0 && (CH_write_long(ch, count) != 0 ||
                    (count > 0 && CH_write_ze_table_lock_list(ch, list, count) != 0))) {
        clntret(ch, ZE_NET_FAILURE);
        rc = ZE_NET_FAILURE;
    }
    std::free(list);
    return rc;
}

// ---- UUID columns --------------------------------------------------------------------

int populate_uuid_column(srvr_info* handle, const WCHAR* table, const WCHAR* column) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    SHORT count = 0;
    ZE_COLUMN_DEFW* columns = nullptr;
    rc = table_describe(handle, table, &count, &columns);
    if (rc != 0)
        return rc;
    bool found = false;
    for (SHORT i = 0; !found && i < count; ++i)
        found = columns[i].zel_type == ZE_UUID_TYPE &&
                ZES_wstrcasecmp(columns[i].column_name, column) == 0;
    ZES_free(columns);
    if (!found)
        return column[0] != 0 ? kBadUuidColumn : kNoUuidColumn;
    // No other connection changes the table while its rows are filled.
    rc = table_lock(handle, table, 2);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    const int registered = svRegistered(handle, table, &reg);
    if (registered < 0) {
        rc = registered;
    } else if (registered == 0 || reg.rowid_column[0] == 0) {
        rc = kNoRowIdColumn;
    } else {
        DB_trans_updt_start(handle->dbConnection);
        rc = DB_table_populate_uuid_column(handle->dbConnection, &reg, column);
        if (rc != 0)
            svTableXerr(handle, rc);
        rc = svEndTableChange(handle, rc);
    }
    if (rc != 0 && handle->connectionError.zel_error == 0)
        svTableXerr(handle, rc);
    ZE_ERRORW kept = handle->connectionError;
    table_free_lock(handle, table);
    if (rc != 0)
        handle->connectionError = kept;
    return rc;
}

int SV_table_populate_uuid_column(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText], column[kTableText];
    if (CH_read_string(ch, table, kTableText) != 0 || CH_read_string(ch, column, kTableText) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    int rc = svRefuseReadOnly(handle);
    if (rc == 0)
        rc = S_check_history(handle, table);
    if (rc == 0)
        rc = populate_uuid_column(handle, table, column);
    return clntret(ch, rc);
}

// ---- Load-only and normal I/O mode -------------------------------------------------------

namespace {

// The table's XML columns switched: each column of the XML type read from
// its record, its indexes dropped for load-only mode (1) or made again for
// normal mode (2) and its record's flag written. The first failure.
int xmlColumnsSetMode(srvr_info* handle, const ZE_REGINFO& reg, const WCHAR* full, LONG mode) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    if (DB_table_describe(conn, full, &reg, &count, &defs) != 0)
        return 0;
    // The XML columns, which the description gives as integers.
    int rc = db_find_xml_column(conn, &reg, count, defs);
    for (SHORT i = 0; rc == 0 && i < count; ++i) {
        if (defs[i].zel_type != ZE_XML_TYPE)
            continue;
        _ZE_XmlColumnInfo column;
        std::memset(&column, 0, sizeof column);
        rc = DB_xmlcolumn_get_info(conn, full, defs[i].column_name, &column);
        if (rc == 0) {
            const bool loading = (column.mode_flags & DB_XML_LOAD_ONLY) != 0;
            if (mode == 1 && !loading) {
                rc = DB_xml_set_load_mode(conn, &column);
                if (rc == 0)
                    column.mode_flags |= DB_XML_LOAD_ONLY;
            } else if (mode == 2 && loading) {
                rc = DB_xml_set_normal_mode(conn, &column);
                if (rc == 0)
                    column.mode_flags &= ~static_cast<LONG>(DB_XML_LOAD_ONLY);
            }
            if (rc == 0)
                rc = DB_xmlcolumn_update(conn, &column);
        }
        ZES_xmlcolumn_free_index(&column);
    }
    ZES_free(defs);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

} // namespace

int table_set_mode(srvr_info* handle, const ZE_REGINFO& reg, LONG mode) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    WCHAR user[DB_NAME_UNITS + 3] = {0}, full[DB_NAME_OUT_UNITS] = {0};
    int rc = DB_instance_get_current_user(conn, user);
    if (rc != 0)
        return rc;
    DB_table_make_name(conn, reg.owner, reg.table, full);
    // The table's layer is switched.
    if ((reg.flags & SV_REG_LAYER) != 0) {
        _ZE_LayerRecord* layer = nullptr;
        rc = DB_layer_get_info_by_table_name(conn, nullptr, full, nullptr, user, &layer);
        if (rc != 0 || layer == nullptr)
            return rc != 0 ? rc : static_cast<int>(ZE_LAYER_NOT_FOUND);
        const bool loading = (layer->eflags & ZE_LAYER_LOAD_MODE) != 0;
        if (mode == 1 && !loading) {
            rc = DB_layer_set_load_only_mode(conn, layer, &reg);
            if (rc == 0)
                layer->eflags |= ZE_LAYER_LOAD_MODE;
        } else if (mode == 2 && loading) {
            rc = DB_layer_set_normal_io_mode(conn, layer, &reg);
            if (rc == 0)
                layer->eflags &= ~static_cast<ULONG>(ZE_LAYER_LOAD_MODE);
        }
        if (rc != 0)
            return rc;
        rc = DB_sp_layers_def_update(conn, layer);
        if (rc == kDbmsConnectionLost)
            return rc;
        if (rc == 0 && handle->sharedState != nullptr)
            SM_layer_touch(handle->sharedState, layer->layer_id);
    }
    // So are its XML columns.
    if ((reg.flags & SV_REG_XML) != 0) {
        if ((rc = xmlColumnsSetMode(handle, reg, full, mode)) != 0)
            return rc;
        if (handle->sharedState != nullptr)
            SM_xml_touch(handle->sharedState);
    }
    return 0;
}
