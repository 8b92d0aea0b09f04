// The metadata records of the instance. See dbmetadata_io.h.
#include "dbmetadata_io.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbsqltext.h"
#include "dbupdate.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

using dbadm::sqlf;
using oradrv::ext::DAT;
using oradrv::ext::INT;
using oradrv::ext::STR;

namespace {

enum {
    kMetadataIoNameUnits = 160,
    kShortUnits = 32,
    kMetadataIoValueUnits = 255,
    kMetadataIoDescriptionUnits = 64,
    kMetadataIoNoData = 1403,
    kTableMissing = 942,
    kBlockCompile = 6550,
    kMetadataIoDbmsError = -51,
    kMetadataIoNoMemory = -12,
};

const char kColumns[] = "SELECT record_id, object_name, object_owner, object_type, class_name, "
                        "property, prop_value, description, creation_date";

std::u16string metadataTable(_DB_ConnectionRecord* conn) {
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    db_make_zelmetadata_table_name(conn, name);
    return name;
}

void copyUnits(WCHAR* out, const WCHAR* in, int room) {
    db_copy_text(out, static_cast<size_t>(room), in);
}

// One fetched row; every text has a unit more than its field, so that a
// full column still ends.
struct Row {
    int32_t id = 0, type = 0;
    WCHAR name[kMetadataIoNameUnits + 1], owner[kShortUnits + 1], class_name[kShortUnits + 1];
    WCHAR property[kShortUnits + 1], value[kMetadataIoValueUnits + 1],
        description[kMetadataIoDescriptionUnits + 1];
    unsigned char date[7];
    int16_t ind[9];

    int define(DB_SDA_DEF* sda) {
        int rc = db_sda_define_by_pos(sda, 1, &id, 4, INT, &ind[0], nullptr, nullptr);
        struct Text {
            int pos;
            WCHAR* buf;
            size_t bytes;
        } texts[] = {{2, name, sizeof name},
                     {3, owner, sizeof owner},
                     {5, class_name, sizeof class_name},
                     {6, property, sizeof property},
                     {7, value, sizeof value},
                     {8, description, sizeof description}};
        if (rc == 0)
            rc = db_sda_define_by_pos(sda, 4, &type, 4, INT, &ind[3], nullptr, nullptr);
        for (const Text& t : texts)
            if (rc == 0)
                rc = db_sda_define_by_pos(sda, t.pos, t.buf, static_cast<int32_t>(t.bytes), STR,
                                          &ind[t.pos - 1], nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_define_by_pos(sda, 9, date, 7, DAT, &ind[8], nullptr, nullptr);
        return rc;
    }
    void clear() { std::memset(this, 0, sizeof *this); }
    // Into a record, its first four bytes kept; NULL texts are empty.
    void into(ZE_METADATAINFO* r) const {
        char tag[4];
        std::memcpy(tag, r->tag, 4);
        std::memset(r, 0, sizeof *r);
        std::memcpy(r->tag, tag, 4);
        r->id = ind[0] == -1 ? 0 : id;
        r->object_type = ind[3] == -1 ? 0 : type;
        auto text = [&](WCHAR* out, const WCHAR* in, int pos, int room) {
            if (ind[pos - 1] != -1)
                copyUnits(out, in, room);
        };
        text(r->object_name, name, 2, kMetadataIoNameUnits);
        text(r->object_owner, owner, 3, kShortUnits);
        text(r->class_name, class_name, 5, kShortUnits);
        text(r->property, property, 6, kShortUnits);
        text(r->value, value, 7, kMetadataIoValueUnits);
        text(r->description, description, 8, kMetadataIoDescriptionUnits);
        r->date_modified = ind[8] == -1 ? 0 : dbadm::dateToSeconds(date);
    }
};

// A text bound as UTF-16, NULL when empty.
template <int Units> struct MetadataIoTextBind {
    WCHAR value[Units + 1];
    int16_t ind;
    void set(const WCHAR* text) {
        copyUnits(value, text, Units + 1);
        ind = value[0] == 0 ? -1 : 0;
    }
    int bind(DB_SDA_DEF* sda, const char* name) {
        return db_sda_bind_by_name(sda, name, value, sizeof value, STR, &ind, nullptr);
    }
};

// A listing of a connection: its statement and the row it fetches into.
struct Listing {
    dbsstate::Stmt st;
    Row row;
    MetadataIoTextBind<kMetadataIoNameUnits> name{};
    MetadataIoTextBind<kShortUnits> owner{};
    explicit Listing(_DB_ConnectionRecord* conn) : st(conn) {}
};

std::mutex listingsLock;
std::map<const _DB_ConnectionRecord*, std::unique_ptr<Listing>>& listings() {
    static std::map<const _DB_ConnectionRecord*, std::unique_ptr<Listing>> all;
    return all;
}

void endListing(const _DB_ConnectionRecord* conn) {
    std::unique_ptr<Listing> gone;
    std::lock_guard<std::mutex> hold(listingsLock);
    auto it = listings().find(conn);
    if (it != listings().end()) {
        gone = std::move(it->second);
        listings().erase(it);
    }
}

Listing* listingOf(const _DB_ConnectionRecord* conn) {
    std::lock_guard<std::mutex> hold(listingsLock);
    auto it = listings().find(conn);
    return it == listings().end() ? nullptr : it->second.get();
}

// A fetch's result: 0 with the row in record, -4 at the end (the listing
// released), -51 with the DBMS error.
int afterFetch(_DB_ConnectionRecord* conn, Listing* l, int rc, ZE_METADATAINFO* record) {
    if (rc == 0) {
        l->row.into(record);
        return 0;
    }
    if (rc != kMetadataIoNoData)
        dberr(conn, db_sda_oci_error(&l->st.sda));
    endListing(conn);
    return rc == kMetadataIoNoData ? static_cast<int>(DB_METADATA_END)
                                   : static_cast<int>(kMetadataIoDbmsError);
}

// The package convention with the message of the procedure.
std::u16string failureText(const char* procedure) {
    return dbsstate::W(
        (std::string("Error executing stored procedure zel.metadata_util.") + procedure).c_str());
}

int metadataIoBindFailed(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda) {
    dberr(conn, db_sda_oci_error(sda));
    return kMetadataIoDbmsError;
}

} // namespace

// ---- Reads -----------------------------------------------------------------------------

int DB_metadata_get_info_by_id(_DB_ConnectionRecord* conn, LONG id, ZE_METADATAINFO* record) {
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    const std::u16string sql = sqlf("%s FROM %U WHERE record_id = %d", kColumns,
                                    metadataTable(conn).c_str(), static_cast<int>(id));
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 9;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0) {
        const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
        dberr(conn, e);
        if (e.code == kTableMissing)
            return DB_METADATA_NO_TABLE;
        return rc < 0 ? rc : kMetadataIoDbmsError;
    }
    Row row;
    row.clear();
    if (row.define(&st.sda) != 0)
        return metadataIoBindFailed(conn, &st.sda);
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    if (rc == kTableMissing) {
        ZES_print_zelerr(conn->error_log, 0, "S_metadata_get_info() Execute/Fetch error (%d).\n",
                         kTableMissing);
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_METADATA_NO_TABLE;
    }
    if (rc != 0 && rc != kMetadataIoNoData) {
        ZES_print_zelerr(conn->error_log, 0, "S_metadata_get_info OCI Execute/Fetch error (%d).\n",
                         rc);
        dberr(conn, db_sda_oci_error(&st.sda));
        return kMetadataIoDbmsError;
    }
    if (rc == kMetadataIoNoData)
        row.clear();
    row.into(record);
    return 0;
}

int DB_metadata_first(_DB_ConnectionRecord* conn, ZE_METADATAINFO* record, const WCHAR* where,
                      const WCHAR* object_name) {
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    endListing(conn);
    DB_instance_clear_xerr(conn);
    const WCHAR* clause = nullptr;
    int rc = db_edit_user_clause(where, &clause);
    if (rc != 0)
        return rc;
    const std::u16string table = metadataTable(conn);
    std::unique_ptr<Listing> l;
    std::u16string sql;
    try {
        l.reset(new Listing(conn));
        if (clause != nullptr) {
            // The caller's condition stays one condition in its parentheses.
            sql = sqlf("%s FROM %U WHERE (%U) ORDER BY record_id", kColumns, table.c_str(), clause);
        } else if (object_name == nullptr || object_name[0] == 0) {
            sql = sqlf("%s FROM %U ORDER BY record_id", kColumns, table.c_str());
        } else {
            WCHAR owner[DB_OWNER_UNITS] = {0}, name[DB_TABLE_UNITS] = {0};
            rc = DB_table_parse_name(conn, object_name, nullptr, owner, name);
            if (rc != 0)
                return rc;
            l->name.set(name);
            l->owner.set(owner);
            sql = sqlf("%s FROM %U WHERE object_name = :object_name AND object_owner = "
                       ":object_owner ORDER BY record_id",
                       kColumns, table.c_str());
        }
    } catch (const std::bad_alloc&) {
        return kMetadataIoNoMemory;
    }
    l->st.sda.ndfn_cols = 9;
    l->st.sda.nbnd_cols = 2;
    rc = db_sda_prepare_stmt(&l->st.sda, sql.c_str());
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&l->st.sda));
        return rc < 0 ? rc : kMetadataIoDbmsError;
    }
    l->row.clear();
    if (l->row.define(&l->st.sda) != 0)
        return metadataIoBindFailed(conn, &l->st.sda);
    if (clause == nullptr && object_name != nullptr && object_name[0] != 0 &&
        (l->name.bind(&l->st.sda, ":object_name") != 0 ||
         l->owner.bind(&l->st.sda, ":object_owner") != 0))
        return metadataIoBindFailed(conn, &l->st.sda);
    Listing* live = l.get();
    {
        std::lock_guard<std::mutex> hold(listingsLock);
        listings()[conn] = std::move(l);
    }
    return afterFetch(conn, live, db_sda_execute_and_fetch(&live->st.sda, 1), record);
}

int DB_metadata_next(_DB_ConnectionRecord* conn, ZE_METADATAINFO* record, const WCHAR*,
                     const WCHAR*) {
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    Listing* l = listingOf(conn);
    if (l == nullptr)
        return DB_METADATA_END;
    return afterFetch(conn, l, db_sda_fetch(&l->st.sda, 1), record);
}

// ---- Writes through the package ----------------------------------------------------------

int DB_sp_metadata_def_insert(_DB_ConnectionRecord* conn, const ZE_METADATAINFO* records,
                              LONG count) {
    if (conn == nullptr || (count > 0 && records == nullptr))
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    if (count <= 0)
        return 0;
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    int rc = dbsstate::prepareBlock(
        st,
        dbsstate::withOwner(
            conn, "DECLARE metadata  %U.metadata_util.metadata_record_list_t; BEGIN /* VelZEL "
                  "plsql */ metadata(1).record_id := :record_id; metadata(1).object_name := "
                  ":object_name; metadata(1).object_owner := :object_owner; "
                  "metadata(1).object_type := :object_type; metadata(1).class_name := "
                  ":class_name; metadata(1).description := :description; metadata(1).property "
                  ":= :property; metadata(1).prop_value := :prop_value; "
                  "metadata(1).creation_date := SYSDATE; %U.metadata_util.insert_metadata "
                  "(metadata); :sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN "
                  ":sql_code := SQLCODE; :error_string := SQLERRM; END;"),
        8, &res);
    if (rc != 0)
        return rc;
    int32_t id = 0, type = 0;
    MetadataIoTextBind<kMetadataIoNameUnits> name{};
    MetadataIoTextBind<kShortUnits> owner{}, class_name{}, property{};
    MetadataIoTextBind<kMetadataIoValueUnits> value{};
    MetadataIoTextBind<kMetadataIoDescriptionUnits> description{};
    rc = db_sda_bind_by_name(&st.sda, ":record_id", &id, 4, INT, nullptr, nullptr);
    if (rc == 0)
        rc = name.bind(&st.sda, ":object_name");
    if (rc == 0)
        rc = owner.bind(&st.sda, ":object_owner");
    if (rc == 0)
        rc = db_sda_bind_by_name(&st.sda, ":object_type", &type, 4, INT, nullptr, nullptr);
    if (rc == 0)
        rc = class_name.bind(&st.sda, ":class_name");
    if (rc == 0)
        rc = description.bind(&st.sda, ":description");
    if (rc == 0)
        rc = property.bind(&st.sda, ":property");
    if (rc == 0)
        rc = value.bind(&st.sda, ":prop_value");
    if (rc != 0)
        return metadataIoBindFailed(conn, &st.sda);
    for (LONG i = 0; i < count; ++i) {
        const ZE_METADATAINFO& r = records[i];
        id = r.id;
        type = r.object_type;
        name.set(r.object_name);
        owner.set(r.object_owner);
        class_name.set(r.class_name);
        property.set(r.property);
        value.set(r.value);
        description.set(r.description);
        rc = dbsstate::executeBlock(st, &res, failureText("insert_metadata"));
        if (rc != 0)
            return rc;
    }
    return 0;
}

int DB_sp_metadata_def_update(_DB_ConnectionRecord* conn, const ZE_METADATAINFO* record) {
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    int rc = dbsstate::prepareBlock(
        st,
        dbsstate::withOwner(
            conn, "DECLARE metadata  %U.metadata_util.metadata_record_t; BEGIN /* VelZEL plsql "
                  "*/ metadata.record_id := :record_id; metadata.class_name := :class_name; "
                  "metadata.property := :property; metadata.prop_value := :prop_value; "
                  "metadata.description := :description; metadata.creation_date := SYSDATE; "
                  "%U.metadata_util.update_metadata (metadata); :sql_code := "
                  "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
                  ":error_string := SQLERRM; END;"),
        5, &res);
    if (rc != 0)
        return rc;
    int32_t id = record->id;
    MetadataIoTextBind<kShortUnits> class_name{}, property{};
    MetadataIoTextBind<kMetadataIoValueUnits> value{};
    MetadataIoTextBind<kMetadataIoDescriptionUnits> description{};
    class_name.set(record->class_name);
    property.set(record->property);
    value.set(record->value);
    description.set(record->description);
    rc = db_sda_bind_by_name(&st.sda, ":record_id", &id, 4, INT, nullptr, nullptr);
    if (rc == 0)
        rc = class_name.bind(&st.sda, ":class_name");
    if (rc == 0)
        rc = property.bind(&st.sda, ":property");
    if (rc == 0)
        rc = value.bind(&st.sda, ":prop_value");
    if (rc == 0)
        rc = description.bind(&st.sda, ":description");
    if (rc != 0)
        return metadataIoBindFailed(conn, &st.sda);
    return dbsstate::executeBlock(st, &res, failureText("update_metadata"));
}

int DB_sp_metadata_def_delete(_DB_ConnectionRecord* conn, LONG count, const LONG* ids) {
    if (conn == nullptr || (count > 0 && ids == nullptr))
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    if (count <= 0)
        return 0;
    std::vector<int32_t> list;
    std::vector<int16_t> ind;
    std::vector<uint16_t> lens;
    try {
        list.assign(ids, ids + count);
        ind.assign(static_cast<size_t>(count), 0);
        lens.assign(static_cast<size_t>(count), 4);
    } catch (const std::bad_alloc&) {
        return kMetadataIoNoMemory;
    }
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    int rc = dbsstate::prepareBlock(
        st,
        dbsstate::withOwner(conn, "BEGIN /* VelZEL plsql */ "
                                  "%U.metadata_util.delete_metadata(:record_list); :sql_code := "
                                  "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code "
                                  ":= SQLCODE; :error_string := SQLERRM; END;"),
        1, &res);
    if (rc != 0)
        return rc;
    uint32_t elements = static_cast<uint32_t>(count);
    if (db_sda_bind_array_by_name(&st.sda, ":record_list", list.data(), 4, INT, ind.data(),
                                  lens.data(), elements, &elements, 0, nullptr) != 0)
        return metadataIoBindFailed(conn, &st.sda);
    return dbsstate::executeBlock(st, &res, failureText("delete_metadata"));
}

int DB_sp_metadata_def_delete_by_where(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                       const WCHAR* where) {
    if (conn == nullptr || registration == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    const WCHAR* clause = nullptr;
    int rc = db_edit_user_clause(where, &clause);
    if (rc != 0)
        return rc;
    std::u16string text;
    try {
        text = dbsstate::withOwner(
            conn, "DECLARE delete_select_cursor %U.metadata_util.delete_info_cursor_t;BEGIN /* "
                  "VelZEL plsql */ OPEN delete_select_cursor FOR SELECT m.record_id FROM "
                  "%U.metadata m WHERE m.object_type = "
                  "%U.metadata_util.C_metadata_object_type_table ");
        // The caller's condition stays one condition in its parentheses.
        if (clause != nullptr)
            text += sqlf(" AND (%U) ", clause);
        text += dbsstate::withOwner(
            conn, "AND m.object_owner = :owner AND m.object_name = :table_name; "
                  "%U.metadata_util.delete_metadata (delete_select_cursor); CLOSE "
                  "delete_select_cursor; :sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN "
                  "OTHERS THEN IF delete_select_cursor%ISOPEN THEN CLOSE delete_select_cursor; "
                  "END IF; :sql_code := SQLCODE; :error_string := SQLERRM; END;");
    } catch (const std::bad_alloc&) {
        return kMetadataIoNoMemory;
    }
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    rc = dbsstate::prepareBlock(st, text, 2, &res);
    if (rc != 0)
        return rc == kMetadataIoDbmsError && db_sda_oci_error(&st.sda).code == kBlockCompile
                   ? static_cast<int>(DB_METADATA_BAD_CLAUSE)
                   : rc;
    MetadataIoTextBind<kShortUnits> owner{};
    MetadataIoTextBind<kMetadataIoNameUnits> table{};
    owner.set(registration->owner);
    table.set(registration->table);
    if (owner.bind(&st.sda, ":owner") != 0 || table.bind(&st.sda, ":table_name") != 0)
        return metadataIoBindFailed(conn, &st.sda);
    bool failed = false;
    rc = dbsstate::executeBlockSda(&st.sda, &res, failureText("delete_metadata"), &failed);
    if (failed && db_sda_oci_error(&st.sda).code == kBlockCompile)
        return DB_METADATA_BAD_CLAUSE;
    return rc;
}

int DB_sp_metadata_def_rename_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    const WCHAR* new_table) {
    if (conn == nullptr || registration == nullptr || new_table == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    std::u16string text;
    try {
        text = dbsstate::withOwner(
            conn, "BEGIN /* VelZEL plsql */ UPDATE %U.metadata m SET object_name = :new_name "
                  "WHERE m.object_type = 1 AND m.object_owner = :owner AND m.object_name = "
                  ":table_name; :sql_code := "
                  "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
                  ":error_string := SQLERRM; END;");
    } catch (const std::bad_alloc&) {
        return kMetadataIoNoMemory;
    }
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    int rc = dbsstate::prepareBlock(st, text, 3, &res);
    if (rc != 0)
        return rc;
    MetadataIoTextBind<kShortUnits> owner{};
    MetadataIoTextBind<kMetadataIoNameUnits> table{}, renamed{};
    owner.set(registration->owner);
    table.set(registration->table);
    renamed.set(new_table);
    if (owner.bind(&st.sda, ":owner") != 0 || table.bind(&st.sda, ":table_name") != 0 ||
        renamed.bind(&st.sda, ":new_name") != 0)
        return metadataIoBindFailed(conn, &st.sda);
    bool failed = false;
    return dbsstate::executeBlockSda(&st.sda, &res, failureText("rename_metadata"), &failed);
}
