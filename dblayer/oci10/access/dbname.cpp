// Names of system and per-object tables, and the parsers of client names.
#include "dbname.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dberror.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbsqltext.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// Builds the names of system, per-object and log-file tables, and splits names given by clients
// into owner, table and column. Most builders pick an owner and pass a short format to one of a
// few helpers, which write into a caller's buffer of DB_NAME_OUT_UNITS units. The parsers split at
// the last dot outside double quotes, fill in a default owner where one is missing and map the
// parts to upper case; the comparison functions parse first and then compare the parts. Two names
// are not composed but looked up: the history table through a server callback, and the spatial
// index table by a query.
const WCHAR kDbnQuote = u'"';

bool dbnEmpty(const WCHAR* s) {
    return s == nullptr || s[0] == 0;
}

// out must really hold DB_NAME_OUT_UNITS units, since that is the limit given to the formatter
// whatever the caller allocated. In the formats %U takes a UTF-16 string, %s an 8-bit one and %d
// an int; an argument of another type would be misread, as the compiler cannot check it.
void dbnFormat(WCHAR* out, const char* format, ...) {
    if (out == nullptr)
        return;
    va_list ap;
    va_start(ap, format);
    ZES_vwsprintf(out, DB_NAME_OUT_UNITS, format, ap);
    va_end(ap);
}

// Gives an empty string instead of null when there is no connection, so that the result can go
// straight to %U.
const WCHAR* dbnInstanceOwner(const _DB_ConnectionRecord* conn) {
    return conn != nullptr ? conn->instance_owner : u"";
}

// Log-file tables may have an owner of their own; an empty logfile_owner means the instance owner.
const WCHAR* dbnLogfileOwner(const _DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return u"";
    return conn->logfile_owner[0] != 0 ? conn->logfile_owner : conn->instance_owner;
}

// A system table of the instance owner.
void dbnSystem(_DB_ConnectionRecord* conn, WCHAR* out, const char* table) {
    // The table name becomes part of the format, so it must not contain a percent sign. With
    // instance owner ZEL, "LAYERS" makes the format "%U.LAYERS" and the name ZEL.LAYERS.
    if (out == nullptr)
        return;
    std::string format = "%U.";
    format += table;
    dbnFormat(out, format.c_str(), dbnInstanceOwner(conn));
}

// "owner.<form>" with a non-null owner, "<form>" with a null one; when
// `empty_is_none`, an empty owner counts as none.
void dbnObject(WCHAR* out, const WCHAR* owner, bool empty_is_none, const char* form, int id) {
    if (out == nullptr)
        return;
    // Owner GIS, form "A%d" and id 12 give GIS.A12, and a null owner gives A12. An empty owner is
    // dropped only when empty_is_none is set; otherwise it counts as an owner and the name begins
    // with the dot.
    const bool qualified = empty_is_none ? !dbnEmpty(owner) : owner != nullptr;
    if (qualified) {
        // The form must consume exactly one int, the id, because it is the only argument after the
        // owner.
        std::string format = "%U.";
        format += form;
        dbnFormat(out, format.c_str(), owner, id);
    } else {
        dbnFormat(out, form, id);
    }
}

// Copies n units of src into out of `room` units, cut to fit, terminated.
void dbnCopy(WCHAR* out, size_t room, const WCHAR* src, size_t n) {
    if (out == nullptr || room == 0)
        return;
    // One unit is kept back for the terminator. memmove allows the source to overlap the output.
    n = std::min(n, room - 1);
    std::memmove(out, src, n * sizeof(WCHAR));
    out[n] = 0;
}

void dbnCopy(WCHAR* out, size_t room, const std::u16string& src) {
    db_copy_text(out, room, src);
}

void dbnSetEmpty(WCHAR* out) {
    if (out != nullptr)
        out[0] = 0;
}

// The last dot outside double quotes, or npos.
size_t dbnLastDot(const std::u16string& s) {
    // Dots inside quotes belong to the name: in "A.B".C the result is 5, the dot after the closing
    // quote, and not 2.
    const WCHAR* p = ZES_dstrrchr(s.c_str(), u'.', kDbnQuote, kDbnQuote);
    return p == nullptr ? std::u16string::npos : static_cast<size_t>(p - s.c_str());
}

// A quoted owner keeps its case. For any other, the buffer must hold DB_OWNER_UNITS units, the
// capacity passed to the mapping.
void dbnUpperOwner(_DB_ConnectionRecord* conn, WCHAR* owner) {
    if (owner != nullptr && owner[0] != kDbnQuote)
        UPPERCASE(conn, owner, DB_OWNER_UNITS);
}

const WCHAR* dbnCurrentUser(const _DB_ConnectionRecord* conn) {
    return conn != nullptr ? conn->session_user : u"";
}

} // namespace

// ---- System tables -----------------------------------------------------------

void db_make_layer_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnSystem(conn, out, "LAYERS");
}
void db_make_geocol_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnSystem(conn, out, "GEOMETRY_COLUMNS");
}
void db_make_zelmetadata_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnSystem(conn, out, "METADATA");
}
void db_make_zellocators_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnSystem(conn, out, "LOCATORS");
}
void db_make_rascol_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnSystem(conn, out, "RASTER_COLUMNS");
}
// Some of these names are in lower case and some in upper. Oracle folds unquoted names to upper
// case, so both work in SQL, but a comparison of the texts has to ignore case.
void db_make_srid_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnSystem(conn, out, "spatial_references");
}
void db_make_registration_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnSystem(conn, out, "table_registry");
}
void db_make_process_info_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnSystem(conn, out, "process_information");
}
void db_make_svr_config_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnSystem(conn, out, "server_config");
}
void db_make_release_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnSystem(conn, out, "VERSION");
}
void db_make_xmltags_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnSystem(conn, out, "zel_xml_tags");
}
void db_make_xmlindextags_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnSystem(conn, out, "zel_xml_index_tags");
}
void db_make_xmlindexes_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnSystem(conn, out, "zel_xml_indexes");
}
void db_make_xmlcolumns_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnSystem(conn, out, "zel_xml_columns");
}

// Uses the owner of the log files, which may differ from the instance owner used by the system
// tables above.
void db_make_logfile_pool_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnFormat(out, "%U.ZEL_logfile_pool", dbnLogfileOwner(conn));
}

void db_make_zel_logfiles_table_name(_DB_ConnectionRecord*, const WCHAR* owner, WCHAR* out) {
    dbnFormat(out, "%U.ZEL_logfiles", owner != nullptr ? owner : u"");
}

// The owner is fixed to ZEL and does not follow the connection's instance owner.
void db_make_instances_table_name(_DB_ConnectionRecord*, WCHAR* out) {
    dbnFormat(out, "%s.instances", "ZEL");
}

void db_make_archives_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    const WCHAR* owner = dbnInstanceOwner(conn);
    // Without an instance owner the name falls back to the fixed owner zel, so it is qualified in
    // either case.
    if (owner[0] == 0)
        dbnFormat(out, "zel.ZEL_archives");
    else
        dbnFormat(out, "%U.ZEL_archives", owner);
}

void db_make_spatial_reference_aux_table_name(_DB_ConnectionRecord*, WCHAR*) {}

// ---- Per-object tables -----------------------------------------------------------

void db_make_adds_table_name(int id, const WCHAR* owner, WCHAR* out) {
    // The builders from here to the deletes index treat only a null owner as missing. Callers that
    // want an unqualified name must pass null, not an empty string.
    dbnObject(out, owner, false, "A%d", id);
}
void db_make_deletes_table_name(int id, const WCHAR* owner, WCHAR* out) {
    dbnObject(out, owner, false, "D%d", id);
}
void db_make_rows_table_name(int id, const WCHAR* owner, WCHAR* out) {
    dbnObject(out, owner, false, "R%d", id);
}
// Gives the same text as db_make_rows_table_name for the same id and owner.
void db_make_rowid_sequence_name(int id, const WCHAR* owner, WCHAR* out) {
    dbnObject(out, owner, false, "R%d", id);
}
void db_make_equivalence_table_name(int id, const WCHAR* owner, WCHAR* out) {
    dbnObject(out, owner, false, "E%d", id);
}
void db_make_lock_table_name(int id, const WCHAR* owner, WCHAR* out) {
    dbnObject(out, owner, false, "L%d", id);
}
void db_make_adds_rowid_index_name(int id, const WCHAR* owner, WCHAR* out) {
    dbnObject(out, owner, false, "A%d_ROWID_IX1", id);
}
void db_make_business_shape_index_name(int id, const WCHAR* owner, WCHAR* out) {
    dbnObject(out, owner, false, "A%d_IX1", id);
}
void db_make_business_rowid_index_name(int id, const WCHAR* owner, WCHAR* out) {
    dbnObject(out, owner, false, "R%d_ZEL_ROWID_UK", id);
}
// Makes two names in one call, for id 12 D12_IDX1 and D12_PK. Either output may be null and is
// then skipped without affecting the other.
void db_make_deletes_index_name(int id, const WCHAR* owner, WCHAR* index_out, WCHAR* key_out) {
    dbnObject(index_out, owner, false, "D%d_IDX1", id);
    dbnObject(key_out, owner, false, "D%d_PK", id);
}

// For the XML tables and sequences an empty owner means none, as a null one does, and the name is
// then left unqualified.
void db_make_xmldoc_table_name(int id, const WCHAR* owner, WCHAR* out) {
    dbnObject(out, owner, true, "zel_xml_doc%d", id);
}
void db_make_xmldoc_sequence_name(int id, const WCHAR* owner, WCHAR* out) {
    dbnObject(out, owner, true, "xml_doc%d_id_generator", id);
}
void db_make_xmlidx_table_name(int id, const WCHAR* owner, WCHAR* out) {
    dbnObject(out, owner, true, "zel_xml_idx%d", id);
}
void db_make_xmlidx_sequence_name(int id, const WCHAR* owner, WCHAR* out) {
    dbnObject(out, owner, true, "xml_idx%d_id_generator", id);
}

// ---- Log-file tables ---------------------------------------------------------------

void db_make_logfile_session_table_name(_DB_ConnectionRecord* conn, const WCHAR* owner, const void*,
                                        WCHAR* out) {
    // Without a connection the session number is 0, so the name is still well formed but tied to
    // no session.
    const int sid = conn != nullptr ? conn->session_id : 0;
    dbnObject(out, owner, true, "ZEL_session_%d", sid);
}

void db_make_logfile_standalone_table_name(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                           const void*, WCHAR* out) {
    const int sid = conn != nullptr ? conn->session_id : 0;
    // The counter is read and not advanced here, so repeated calls give the same name until it is
    // changed elsewhere. Owner GIS, session 41 and count 3 give GIS.ZEL_logdata41_3. The form is
    // written out because dbnObject takes a single number.
    const int count = conn != nullptr ? conn->standalone_log_count : 0;
    if (!dbnEmpty(owner))
        dbnFormat(out, "%U.ZEL_logdata%d_%d", owner, sid, count);
    else
        dbnFormat(out, "ZEL_logdata%d_%d", sid, count);
}

// With a connection the name is qualified by the log-file owner; a null connection gives the bare
// table name.
void db_make_logpool_table_name(_DB_ConnectionRecord* conn, int pool, WCHAR* out) {
    if (conn != nullptr)
        dbnFormat(out, "%U.ZEL_logpool_%d", dbnLogfileOwner(conn), pool);
    else
        dbnFormat(out, "ZEL_logpool_%d", pool);
}

void db_make_keyset_table_name(_DB_ConnectionRecord* conn, const WCHAR* owner, WCHAR* out) {
    // The table made for the connection, else the name by its engine id.
    if (conn != nullptr && dbnEmpty(owner) && conn->keyset_table_name[0] != 0) {
        // An owner passed by the caller skips this stored name, and the name is then composed from
        // the id below.
        dbnCopy(out, DB_NAME_OUT_UNITS, std::u16string(conn->keyset_table_name));
        return;
    }
    // A positive engine id comes first, then the session id, and 0 without a connection. With
    // zel_id 0 and session 41 the name is keyset_41.
    const int id = conn == nullptr ? 0 : conn->zel_id > 0 ? conn->zel_id : conn->session_id;
    dbnObject(out, owner, true, "keyset_%d", id);
}

// ---- Further names -------------------------------------------------------------------

void db_make_block_index_name(int id, WCHAR* out) {
    // The name of a block table, as db_get_block_table_name forms it, with _UK added and no owner:
    // raster column 7 gives ZEL_BLK_7_UK.
    dbnFormat(out, "ZEL_BLK_%d_UK", id);
}

void db_get_user_table_name(const WCHAR* owner, const WCHAR* table, WCHAR* out) {
    dbnFormat(out, "%U.%U", owner != nullptr ? owner : u"", table != nullptr ? table : u"");
}

void DB_table_make_name(_DB_ConnectionRecord*, const WCHAR* owner, const WCHAR* table, WCHAR* out) {
    db_get_user_table_name(owner, table, out);
}

int db_make_history_table_name(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                               WCHAR* out) {
    // The connection keeps the callback as an untyped pointer, so this signature must match the
    // function installed there. The cast below hides any difference from the compiler.
    typedef int (*ArchiveFind)(void* server_ctx, const WCHAR* table, const WCHAR* unused,
                               _ZE_ArchiveInfo* archive);
    if (conn == nullptr || registration == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    if (conn->server_link.CB_archive_find == nullptr)
        return ZE_FAILURE;
    WCHAR table[DB_NAME_OUT_UNITS];
    DB_table_make_name(conn, registration->owner, registration->table, table);
    _ZE_ArchiveInfo archive;
    // Zeroed first, so that a field the callback does not fill reads as empty.
    std::memset(&archive, 0, sizeof archive);
    auto find = reinterpret_cast<ArchiveFind>(conn->server_link.CB_archive_find);
    const int rc = find(conn->server_link.server_ctx, table, nullptr, &archive);
    // The callback's code goes back unchanged, and out is not written on this or any earlier
    // return.
    if (rc != 0)
        return rc;
    const size_t units = sizeof archive.history_table / sizeof archive.history_table[0];
    // Forces an end within the array before the unbounded copy. out has to be at least as large as
    // archive.history_table.
    archive.history_table[units - 1] = 0;
    ZES_wstrcpy(out, archive.history_table);
    return 0;
}

// Kind 0 is insert, 1 delete and 2 update, so id 7 and kind 1 give V7_DELETE. For any other kind
// out keeps what it held.
void db_make_imv_trigger_name(int id, int kind, WCHAR* out) {
    static const char* const kForms[] = {"V%d_INSERT", "V%d_DELETE", "V%d_UPDATE"};
    if (kind >= 0 && kind < 3)
        dbnFormat(out, kForms[kind], id);
}

namespace {
void dbnIndexName(const WCHAR* base, WCHAR* out, const char16_t* suffix) {
    if (out == nullptr)
        return;
    // An empty base gives an empty name, not the suffix alone.
    if (dbnEmpty(base)) {
        out[0] = 0;
        return;
    }
    // The base is shortened before the suffix is added. Cutting the finished name instead could
    // drop the suffix and make the _a and _h names equal. Long bases that agree in their first
    // DB_INDEX_BASE_UNITS units do give the same name.
    std::u16string name(base, std::min<size_t>(ZES_wstrlen(base), DB_INDEX_BASE_UNITS));
    name += suffix;
    dbnCopy(out, DB_NAME_OUT_UNITS, name);
}
} // namespace

void db_make_adds_index_name(const WCHAR* base, WCHAR* out) {
    dbnIndexName(base, out, u"_a");
}

void db_make_history_index_name(const WCHAR* base, WCHAR* out) {
    dbnIndexName(base, out, u"_h");
}

void db_get_feature_table_name(const _ZE_LayerRecord* layer, WCHAR* out, int qualified) {
    if (out == nullptr)
        return;
    out[0] = 0;
    if (layer == nullptr)
        return;
    const uint32_t flags = layer->eflags;
    // The layer has a feature table of its own when one of the first two flags is set, or when
    // neither of the last two is. Flags of 0 and layer 12 give F12; 0x8000000 alone gives the
    // user's table; 0x8000000 with 0x2000000 gives F12 again, as the first pair wins.
    const bool own_table =
        (flags & (0x2000000u | 0x4000000u)) != 0 || (flags & (0x8000000u | 0x800000u)) == 0;
    if (own_table) {
        if (qualified)
            dbnFormat(out, "%U.F%d", layer->owner, static_cast<int>(layer->layer_id));
        else
            dbnFormat(out, "F%d", static_cast<int>(layer->layer_id));
    } else if (qualified) {
        dbnFormat(out, "%U.%U", layer->owner, layer->table);
    } else {
        dbnFormat(out, "%U", layer->table);
    }
}

// Names the table the user sees, whatever the storage flags say, unlike db_get_feature_table_name.
// A null argument leaves out untouched.
void db_make_user_table_name(const _ZE_LayerRecord* layer, WCHAR* out) {
    if (layer != nullptr && out != nullptr)
        dbnFormat(out, "%U.%U", layer->owner, layer->table);
}

void DB_get_qualify_table_name(const _ZE_LayerRecord* layer, WCHAR* out) {
    if (layer == nullptr || out == nullptr)
        return;
    // A dot outside quotes means that the stored table name already carries its owner, and adding
    // it again would give a name of three parts.
    if (ZES_dstrchr(layer->table, u'.', kDbnQuote, kDbnQuote) != nullptr)
        dbnFormat(out, "%U", layer->table);
    else
        dbnFormat(out, "%U.%U", layer->owner, layer->table);
}

void db_get_block_table_name(const ZE_RASCOLINFO* raster_column, WCHAR* out) {
    if (raster_column != nullptr && out != nullptr)
        dbnFormat(out, "%U.ZEL_BLK_%d", raster_column->owner, static_cast<int>(raster_column->id));
}

// The flags of the log file decide in order: 0x40 takes the stored name as it is, 0x10 or 0x20
// qualifies it with the data owner unless it has a dot already, and anything else, a null log file
// included, uses the shared ZEL_logfile_data. The owner argument matters in that last case alone.
void db_make_logfile_data_table_name(_DB_ConnectionRecord*, const _ZE_LogFile* log_file,
                                     const WCHAR* owner, WCHAR* out) {
    if (out == nullptr)
        return;
    if (log_file != nullptr) {
        const LONG flags = log_file->flags;
        const WCHAR* name = log_file->logfile_data_table;
        if ((flags & 0x40) != 0) {
            dbnFormat(out, "%U", name);
            return;
        }
        if ((flags & (0x10 | 0x20)) != 0) {
            if (ZES_dstrchr(name, u'.', kDbnQuote, kDbnQuote) != nullptr)
                dbnFormat(out, "%U", name);
            else
                dbnFormat(out, "%U.%U", log_file->logfile_data_owner, name);
            return;
        }
    }
    if (!dbnEmpty(owner))
        dbnFormat(out, "%U.ZEL_logfile_data", owner);
    else
        dbnFormat(out, "ZEL_logfile_data");
}

// Looks only in the dictionary views of the session's own user and compares the names as given, so
// table and column must be in the case the dictionary stores. Returns 0 with the name, a positive
// 1403 when there is no such index, or a negative engine code; out is written on success alone.
int db_make_sqltype_sidx_table_name(_DB_ConnectionRecord* conn, const WCHAR* table,
                                    const WCHAR* column, WCHAR* out) {
    static const char16_t kSql[] =
        u"select sdo_index_table from user_sdo_index_metadata where sdo_index_name = (select "
        u"index_name from user_ind_columns where table_name = :table_name and column_name = "
        u":column_name )";
    if (conn == nullptr || table == nullptr || column == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    DB_SDA_DEF sda{};
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 2;
    sda.ndfn_cols = 1;
    // These copies give the binds writable memory. Oracle reads bound values by address when the
    // statement runs, so they must live until after the execute.
    std::u16string t(table), c(column);
    WCHAR found[DB_TABLE_UNITS] = {};
    int16_t ind = 0;
    int rc = db_sda_prepare_stmt(&sda, kSql);
    // Lengths are in bytes and leave out the terminator: ROADS has five units and is bound as 10
    // bytes.
    if (rc == 0)
        rc = db_sda_bind_by_name_with_charset(&sda, ":table_name", &t[0], int32_t(2 * t.size()), 1,
                                              nullptr, nullptr, 1, DB_OCI_UTF16ID);
    if (rc == 0)
        rc = db_sda_bind_by_name_with_charset(&sda, ":column_name", &c[0], int32_t(2 * c.size()), 1,
                                              nullptr, nullptr, 1, DB_OCI_UTF16ID);
    if (rc == 0)
        rc = db_sda_define_by_pos(&sda, 1, found, sizeof found, 5, &ind, nullptr, nullptr);
    // Has to follow the define, whose column it switches to UTF-16 before the fetch fills the
    // buffer.
    if (rc == 0)
        rc = db_sda_set_define_unicode_attrs(conn, &sda, 1);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&sda, 1);
    // Finding no row is an ordinary answer and is not recorded as an error. The recorded text
    // comes out of sda, so it is read before the free.
    if (rc > 0 && rc != 1403)
        dberr(conn, db_sda_oci_error(&sda));
    db_sda_free(&sda);
    if (rc == 1403)
        return 1403;
    if (rc != 0)
        return ZE_DBMS_ERROR;
    found[DB_TABLE_UNITS - 1] = 0;
    ZES_wstrcpy(out, found);
    return 0;
}

// ---- Parsers ---------------------------------------------------------------------------

int db_parse_table_name(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* default_owner,
                        WCHAR* database, WCHAR* owner, WCHAR* table) {
    dbnSetEmpty(database);
    const WCHAR* text = name != nullptr ? name : u"";
    const size_t length = ZES_wstrlen(text);
    // Tells whether an output starts within the name itself, its terminator included. Writing one
    // part there would destroy text that is still to be read.
    const auto inside = [&](const WCHAR* out) {
        return out != nullptr && out >= text && out <= text + length;
    };
    if (!inside(owner) && !inside(table) && !inside(database)) {
        // The parts are copied straight from the name (no part is written
        // over it).
        const WCHAR* dot = ZES_dstrrchr(text, u'.', kDbnQuote, kDbnQuote);
        // "gis.roads" gives GIS and ROADS. Only the last dot splits, so all the text before it
        // goes to the owner: "a.b.c" gives owner A.B and table C. With no dot the default owner is
        // used, or an empty one if that is null.
        if (dot != nullptr) {
            dbnCopy(owner, DB_OWNER_UNITS, text, static_cast<size_t>(dot - text));
            dbnCopy(table, DB_TABLE_UNITS, dot + 1, static_cast<size_t>(text + length - dot - 1));
        } else {
            dbnCopy(owner, DB_OWNER_UNITS, default_owner != nullptr ? default_owner : u"",
                    default_owner != nullptr ? ZES_wstrlen(default_owner) : 0);
            dbnCopy(table, DB_TABLE_UNITS, text, length);
        }
        dbnUpperOwner(conn, owner);
        if (table != nullptr)
            UPPERCASE(conn, table, DB_TABLE_UNITS);
        return 0;
    }
    // An output overlaps the name, so the parts are taken from a private copy. The rules must stay
    // the same as in the branch above.
    const std::u16string work = text;
    const size_t dot = dbnLastDot(work);
    if (dot != std::u16string::npos) {
        dbnCopy(owner, DB_OWNER_UNITS, work.substr(0, dot));
        dbnCopy(table, DB_TABLE_UNITS, work.substr(dot + 1));
    } else {
        dbnCopy(owner, DB_OWNER_UNITS, default_owner != nullptr ? default_owner : u"",
                default_owner != nullptr ? ZES_wstrlen(default_owner) : 0);
        dbnCopy(table, DB_TABLE_UNITS, work);
    }
    dbnUpperOwner(conn, owner);
    if (table != nullptr)
        UPPERCASE(conn, table, DB_TABLE_UNITS);
    return 0;
}

// Uses the session's user as the default owner, so a bare table name is taken to be the user's
// own.
int DB_table_parse_name(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* database,
                        WCHAR* owner, WCHAR* table) {
    return db_parse_table_name(conn, name, dbnCurrentUser(conn), database, owner, table);
}

int db_parse_column_name(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* default_owner,
                         WCHAR* database, WCHAR* owner, WCHAR* table, WCHAR* column) {
    dbnSetEmpty(database);
    const std::u16string work = name != nullptr ? name : u"";
    const size_t dot = dbnLastDot(work);
    if (dot == std::u16string::npos) {
        // A bare column says nothing of its table, so owner and table are left empty and the
        // default owner is not applied. db_equal_column_names relies on the empty table.
        dbnSetEmpty(owner);
        dbnSetEmpty(table);
        dbnCopy(column, DB_OWNER_UNITS, work);
    } else {
        dbnCopy(column, DB_OWNER_UNITS, work.substr(dot + 1));
        // The rest is split again in the same way: "gis.roads.len" gives GIS, ROADS and LEN, while
        // "roads.len" gives ROADS and LEN with the default owner.
        const std::u16string front = work.substr(0, dot);
        const size_t dot2 = dbnLastDot(front);
        if (dot2 != std::u16string::npos) {
            dbnCopy(table, DB_TABLE_UNITS, front.substr(dot2 + 1));
            dbnCopy(owner, DB_OWNER_UNITS, front.substr(0, dot2));
        } else {
            dbnCopy(table, DB_TABLE_UNITS, front);
            dbnCopy(owner, DB_OWNER_UNITS, default_owner != nullptr ? default_owner : u"",
                    default_owner != nullptr ? ZES_wstrlen(default_owner) : 0);
        }
        if (table != nullptr)
            UPPERCASE(conn, table, DB_TABLE_UNITS);
        dbnUpperOwner(conn, owner);
    }
    if (column != nullptr)
        UPPERCASE(conn, column, DB_OWNER_UNITS);
    return 0;
}

int DB_column_parse_name(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* database,
                         WCHAR* owner, WCHAR* table, WCHAR* column) {
    return db_parse_column_name(conn, name, dbnCurrentUser(conn), database, owner, table, column);
}

int DB_version_parse_name(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* owner,
                          WCHAR* version) {
    const std::u16string work = name != nullptr ? name : u"";
    const size_t dot = dbnLastDot(work);
    if (dot != std::u16string::npos) {
        dbnCopy(owner, DB_OWNER_UNITS, work.substr(0, dot));
        dbnCopy(version, DB_VERSION_UNITS, work.substr(dot + 1));
    } else {
        const WCHAR* user = dbnCurrentUser(conn);
        dbnCopy(owner, DB_OWNER_UNITS, user, ZES_wstrlen(user));
        dbnCopy(version, DB_VERSION_UNITS, work);
    }
    // Only the owner is mapped. The version keeps its case, so "gis.Default" gives GIS and
    // Default.
    dbnUpperOwner(conn, owner);
    return 0;
}

int db_parse_column_with_aggregate(_DB_ConnectionRecord* conn, const WCHAR* name,
                                   const WCHAR* default_owner, const void*, WCHAR* owner,
                                   WCHAR* table, WCHAR* column, WCHAR* function) {
    WCHAR o[DB_OWNER_UNITS] = {}, t[DB_TABLE_UNITS] = {}, c[DB_OWNER_UNITS] = {};
    // The parser knows nothing of functions, so their text ends up in the first part:
    // "sum(gis.roads.len)" comes back as owner SUM(GIS, table ROADS and column LEN).
    db_parse_column_name(conn, name, default_owner, nullptr, o, t, c);
    std::u16string so(o), st(t), sc(c), sf;
    // An aggregate is split only if the caller asked for the function, a table was given and the
    // column ends in a parenthesis. "count(len)" has no dot and therefore no table, so it stays
    // whole as the column and the function is empty.
    if (function != nullptr && !st.empty() && !sc.empty() && sc.back() == u')') {
        sc.pop_back();
        // With three parts the opening parenthesis is in the owner: SUM(GIS gives function SUM and
        // owner GIS. With two parts it is in the table: MAX(ROADS gives MAX and ROADS, and the
        // owner is the default one. The function is cut at the parenthesis afterwards for both.
        const size_t open_in_owner = so.find(u'(');
        if (open_in_owner != std::u16string::npos) {
            sf = so;
            so = so.substr(open_in_owner + 1);
        } else {
            sf = st;
            const size_t open_in_table = st.find(u'(');
            if (open_in_table != std::u16string::npos)
                st = st.substr(open_in_table + 1);
        }
        const size_t cut = sf.find(u'(');
        if (cut != std::u16string::npos)
            sf.resize(cut);
    }
    dbnCopy(owner, DB_OWNER_UNITS, so);
    dbnCopy(table, DB_TABLE_UNITS, st);
    dbnCopy(column, DB_OWNER_UNITS, sc);
    dbnCopy(function, DB_OWNER_UNITS, sf);
    return 0;
}

int db_equal_table_names(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* owner,
                         const WCHAR* table) {
    if (owner == nullptr || table == nullptr)
        return 0;
    WCHAR o[DB_OWNER_UNITS], t[DB_TABLE_UNITS];
    DB_table_parse_name(conn, name, nullptr, o, t);
    // Case is ignored on both sides, so owner and table may come as stored or as typed. A name
    // without an owner matches only if the expected owner is the session's user.
    return ZES_wstrcasecmp(o, owner) == 0 && ZES_wstrcasecmp(t, table) == 0 ? 1 : 0;
}

int db_equal_column_names(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* default_owner,
                          const WCHAR*, const WCHAR* owner, const WCHAR* table,
                          const WCHAR* column) {
    if (column == nullptr)
        return 0;
    WCHAR o[DB_OWNER_UNITS], t[DB_TABLE_UNITS], c[DB_OWNER_UNITS];
    db_parse_column_name(conn, name, default_owner, nullptr, o, t, c);
    // An exact comparison against a name the parser has put in upper case, so the expected column,
    // and the table below, must be in upper case to match.
    if (ZES_wstrcmp(c, column) != 0)
        return 0;
    // A bare column name matches whatever the table and owner are, even when these are null.
    if (t[0] == 0)
        return 1;
    if (table == nullptr || owner == nullptr || ZES_wstrcmp(t, table) != 0)
        return 0;
    // An expected owner in quotes is compared without regard to case; any other must equal the
    // parsed owner exactly, which is in upper case unless it was typed in quotes.
    const bool owner_matches =
        owner[0] == kDbnQuote ? ZES_wstrcasecmp(o, owner) == 0 : ZES_wstrcmp(o, owner) == 0;
    return owner_matches ? 1 : 0;
}

// Expects the bare name: a quote is itself among the special characters, so a name already in
// quotes gives 1. An empty or null name gives 0.
int db_username_needs_quotes(const WCHAR* name) {
    if (dbnEmpty(name))
        return 0;
    static const char16_t kSpecial[] = u" !%&()*+,-./:;<=>?[]^{|}~@\"'\\`";
    static const char16_t kNoFirst[] = u"0123456789_#$";
    // These characters are allowed later in a name but not at its start: GIS_1 passes, while 1GIS
    // and _GIS need quotes.
    for (const char16_t* f = kNoFirst; *f != 0; ++f)
        if (name[0] == *f)
            return 1;
    for (const WCHAR* p = name; *p != 0; ++p) {
        // Oracle would fold an unquoted lower-case letter to upper case and so look for another
        // user: "Gis" needs quotes, GIS does not.
        if (*p >= u'a' && *p <= u'z')
            return 1;
        for (const char16_t* s = kSpecial; *s != 0; ++s)
            if (*p == *s)
                return 1;
    }
    return 0;
}
