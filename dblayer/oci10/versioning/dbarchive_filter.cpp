// The statement builders of archiving: the predefined summary queries of a
// versioned or history table, and the archiving form of the standard
// version filter that fills a history table.
#include <cstdlib>
#include <cstring>

#include "dbarchive.h"
#include "dbconn.h"
#include "dbname.h"
#include "dbs_registry.h"
#include "dbsql_elements.h"
#include "dbstate_select.h"
#include "dbstate_select_int.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbutil.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

// Builds SQL text in an SQLStringBuilder and leaves binding and running it to the caller. One path
// picks a summary query by kind, marks the stream with what the query returns, and hands out the
// text. The other checks a state selection and passes it to the shared standard-filter builder
// together with a form record, whose callbacks supply the archiving select list and decide on the
// closing line. Builder steps return 0 or an error code, and the first error ends the build, so a
// text may be left half written. ARC_TRY carries that rule through the nested helpers.
#define ARC_TRY(expr)                                                                              \
    do {                                                                                           \
        const int rc_ = (expr);                                                                    \
        if (rc_ != 0)                                                                              \
            return rc_;                                                                            \
    } while (0)

// The stream kinds of the predefined queries, by query kind 1..3.
const int32_t kPredefinedStreamKind[] = {6, 7, 8};

// The lineage range subquery both summaries share.
int addLineageRange(_DB_ConnectionRecord* conn, SQLStringBuilder* sb) {
    // The opening bracket here is closed by the last line of this helper, so callers place the
    // text directly after IN.
    ARC_TRY(db_SQLstring_addline(sb, "(SELECT  /*+  */ l.lineage_id ", nullptr));
    ARC_TRY(
        db_SQLstring_addlineW(sb, u"FROM ", conn->instance_owner, u".state_lineages l ", nullptr));
    // The three markers are positional: lineage name, lower bound, upper bound. Reordering these
    // lines would change which value the caller's binds reach.
    ARC_TRY(db_SQLstring_addline(sb, "WHERE l.lineage_name = ? AND ", nullptr));
    ARC_TRY(db_SQLstring_addline(sb, "l.lineage_id > ? AND ", nullptr));
    // The range is open below and closed above: bounds 5 and 8 give the lineage ids 6, 7 and 8.
    // State 5 itself is left out.
    return db_SQLstring_addline(sb, "l.lineage_id <= ?) ", nullptr);
}

// Summarises the adds table of a versioned table: for each row id, how many versions the lineage
// range holds and the first and last state that wrote one. A row written in states 6 and 8 of the
// range gives count 2, minimum 6, maximum 8. The only markers are the three of the lineage range.
int addsSummary(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, SQLStringBuilder* sb) {
    WCHAR adds[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(reg->id, reg->owner, adds);
    const WCHAR* r = reg->rowid_column;
    ARC_TRY(db_SQLstring_addlineW(sb, u"SELECT ", r, u" ZEL_ADDS_ROW_ID, count (", r,
                                  u") COUNT_ROW_ID,min(zel_state_id)  MIN_ZEL_STATE_ID,"
                                  u"max(zel_state_id) MAX_ZEL_STATE_ID ",
                                  nullptr));
    ARC_TRY(db_SQLstring_addlineW(sb, u"FROM ", adds, u" ", nullptr));
    ARC_TRY(db_SQLstring_addline(sb, "WHERE ZEL_STATE_ID IN ", nullptr));
    ARC_TRY(addLineageRange(conn, sb));
    ARC_TRY(db_SQLstring_addlineW(sb, u"GROUP BY ", r, u" ", nullptr));
    return db_SQLstring_addlineW(sb, u"ORDER BY ", r, u" ", nullptr);
}

// The counterpart of addsSummary for the deletes table. It groups on ZEL_DELETES_ROW_ID and ranges
// over DELETED_AT, the state in which a version was removed, not the state that had written it.
// The column names are fixed, so the registration's row-id column is not needed.
int deletesSummary(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, SQLStringBuilder* sb) {
    WCHAR deletes[DB_NAME_OUT_UNITS];
    db_make_deletes_table_name(reg->id, reg->owner, deletes);
    ARC_TRY(db_SQLstring_addline(sb,
                                 "SELECT ZEL_DELETES_ROW_ID, count (ZEL_DELETES_ROW_ID) "
                                 "COUNT_ROW_ID,min (DELETED_AT) MIN_DELETED_AT,max (DELETED_AT) "
                                 "MAX_DELETED_AT ",
                                 nullptr));
    ARC_TRY(db_SQLstring_addlineW(sb, u"FROM ", deletes, u" ", nullptr));
    ARC_TRY(db_SQLstring_addline(sb, "WHERE DELETED_AT IN ", nullptr));
    ARC_TRY(addLineageRange(conn, sb));
    ARC_TRY(db_SQLstring_addline(sb, "GROUP BY ZEL_DELETES_ROW_ID ", nullptr));
    return db_SQLstring_addline(sb, "ORDER BY ZEL_DELETES_ROW_ID ", nullptr);
}

// A name field of an outside record, terminated within its room.
void copyField(WCHAR* out, const WCHAR* field, size_t room) {
    size_t n = 0;
    // The bound is tested before the unit is read, so a field without a terminator is not read
    // past its room. With room 32, at most 31 units are copied and the last place is kept for the
    // terminator.
    for (; n + 1 < room && field[n] != 0; ++n)
        out[n] = field[n];
    out[n] = 0;
}

// Gives the full time span of the rows whose history was touched in a window. Here reg is the
// history table's registration; the archiving table's registration is looked up from the archive
// description, because its row-id column is the one that groups the versions of a row.
int historySpan(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const ZE_REGINFO* reg,
                const _ZE_ArchiveInfo* archive, SQLStringBuilder* sb) {
    if (archive == nullptr)
        return ZE_INVALID_POINTER;
    // The tag is checked before any name is taken from the description, since those names go into
    // the SQL text.
    if (!db_archive_info_ok(archive))
        return DB_ARCHIVE_BAD_INFO;
    WCHAR archiving[226], from[32], to[32];
    copyField(archiving, archive->archiving_table, 226);
    copyField(from, archive->from_date_name, 32);
    copyField(to, archive->to_date_name, 32);
    // The date columns are names written into the text: they must be names.
    ARC_TRY(db_column_check_name(conn, from));
    ARC_TRY(db_column_check_name(conn, to));
    ZE_REGINFO business;
    std::memset(&business, 0, sizeof business);
    // The look-up must succeed before the text is begun: both the row-id column and the stream's
    // row registration come from it.
    ARC_TRY(db_registration_find_by_name(conn, archiving, &business));
    // Its first column holds row ids of the archiving table.
    if (stream != nullptr)
        stream->predefined_rows_reg_id = business.id;
    const WCHAR* r = business.rowid_column;
    WCHAR history[DB_NAME_OUT_UNITS];
    DB_table_make_name(conn, reg->owner, reg->table, history);
    ARC_TRY(db_SQLstring_addlineW(sb, u"SELECT ", r, u" ZEL_ROW_ID, MIN (", from,
                                  u") MIN_FROM_DATE,MAX (", to, u") MAX_TO_DATE ", nullptr));
    ARC_TRY(db_SQLstring_addlineW(sb, u"FROM ", history, u" ", nullptr));
    ARC_TRY(db_SQLstring_addlineW(sb, u"WHERE ", r, u" IN ", nullptr));
    // The inner query only picks row ids, and the outer one reads all versions of those rows. With
    // versions 1 to 5 and 5 to 9 and a window above 4 up to 6, the result is 1 and 9, not the part
    // inside the window.
    ARC_TRY(db_SQLstring_addlineW(sb, u"(SELECT ", r, nullptr));
    ARC_TRY(db_SQLstring_addlineW(sb, u" FROM ", history, u" ", nullptr));
    // AND binds tighter than OR, so a row qualifies when either date falls in the window. The four
    // markers are the lower and upper bound for the from date, then the same pair again for the to
    // date.
    ARC_TRY(db_SQLstring_addlineW(sb, u"WHERE ", from, u" > ? AND ", from, u" <= ? OR ", to,
                                  u" > ? AND ", to, u" <= ?) ", nullptr));
    ARC_TRY(db_SQLstring_addlineW(sb, u"GROUP BY ", r, u" ", nullptr));
    return db_SQLstring_addlineW(sb, u"ORDER BY ", r, u" ", nullptr);
}

// The closing line of the archiving filter: with a stream, unless its layer
// is kept in a DBMS spatial type and the query code closes the layer table
// itself; without one, only when it does not.
bool archivingFilterCloses(const _DB_StreamRecord* stream, const _DB_StateSelect* sel) {
    if (stream == nullptr)
        return sel->layer_table_versioned == 0;
    // A stream without a layer counts as not being of a DBMS spatial type, so its filter gets the
    // closing line whatever layer_table_versioned says.
    const bool dbmsType =
        stream->layer != nullptr &&
        (stream->layer->eflags & (ZE_LAYER_STORAGE_SQL | ZE_LAYER_STORAGE_EXTERNAL)) != 0;
    return !(dbmsType && sel->layer_table_versioned != 0);
}

// The form handed to the shared builder. Its two callbacks are what this file contributes to the
// archiving filter, so a change to either signature must match DB_StdFilterForm.
const DB_StdFilterForm kArchivingForm = {&S_add_archiving_version_select, true,
                                         &archivingFilterCloses};

} // namespace

// A null description gives 0, so callers may test the pointer and the tag in one call. The fourth
// byte must be zero too: a tag that continues after 'C' is refused.
int db_archive_info_ok(const _ZE_ArchiveInfo* info) {
    return info != nullptr && info->tag[0] == 'A' && info->tag[1] == 'r' && info->tag[2] == 'C' &&
                   info->tag[3] == 0
               ? 1
               : 0;
}

// Chooses the summary by kind and returns its text through *text. After the null check on text
// itself, *text is null for a refused call and otherwise holds whatever was built, even when the
// result is an error, so the caller frees it in both cases.
int DB_registered_table_make_predefined_query(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                              const ZE_REGINFO* registration,
                                              const _ZE_ArchiveInfo* archive, int32_t kind,
                                              WCHAR** text) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    *text = nullptr;
    // This range check also protects the table access further down: kinds 1 to 3 become indexes 0
    // to 2 of kPredefinedStreamKind.
    if (kind < DB_PREDEFINED_ADDS_SUMMARY || kind > DB_PREDEFINED_HISTORY_SPAN)
        return DB_ARCHIVE_UNSUPPORTED;
    if (conn == nullptr || registration == nullptr)
        return ZE_INVALID_POINTER;
    // The stream is marked before the text is built, and the marks stay if building fails. For a
    // history span the row registration starts at 0 and historySpan sets it once the archiving
    // table has been found.
    if (stream != nullptr) {
        stream->predefined_query = 1;
        stream->predefined_query_reg_id = registration->id;
        stream->predefined_query_kind = kPredefinedStreamKind[kind - 1];
        stream->predefined_query_made = 1;
        // The summaries of a versioned table's changes name its own rows.
        stream->predefined_rows_reg_id = kind == DB_PREDEFINED_HISTORY_SPAN ? 0 : registration->id;
    }
    SQLStringBuilder sb;
    sel_init_growable(&sb);
    int rc = 0;
    switch (kind) {
    case DB_PREDEFINED_ADDS_SUMMARY:
        rc = addsSummary(conn, registration, &sb);
        break;
    case DB_PREDEFINED_DELETES_SUMMARY:
        rc = deletesSummary(conn, registration, &sb);
        break;
    default:
        rc = historySpan(conn, stream, registration, archive, &sb);
        break;
    }
    // An incomplete text is the caller's to free as well.
    *text = sb.text;
    return rc;
}

int S_add_archiving_version_select(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                   const _DB_StateSelectTable* entry, const char* alias,
                                   const _ZE_LayerRecord* layer, SQLStringBuilder* sb) {
    // The fixed 1 is the row-address flag. Without a layer a null spatial column is passed.
    return S_add_column_list(conn, stream, entry, alias, 1,
                             layer != nullptr ? layer->spatial_column : nullptr, nullptr, sb);
}

int S_make_archiving_version_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                    const _DB_StateSelect* selection, const _ZE_LayerRecord* layer,
                                    const WCHAR* table, const WCHAR* owner, int32_t table_index,
                                    SQLStringBuilder* sb) {
    return S_make_standard_version_filter_form(conn, stream, selection, layer, table, owner,
                                               table_index, &kArchivingForm, sb);
}

namespace {

// Checks shared by the three output modes of db_make_archiving_state_select_clause, made before
// anything is written to the builder.
int buildArchivingFilter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                         const _DB_StateSelect* sel, const _ZE_LayerRecord* layer,
                         const WCHAR* table, const WCHAR* owner, int32_t table_index,
                         SQLStringBuilder* sb) {
    if (sel->select_type != DB_SELECT_STANDARD)
        return ZE_INVALID_PARAM_VALUE;
    // The index is used to address sel->tables just below, so it must lie between 0 and
    // table_count - 1; with a count of 1 only 0 passes.
    if (table_index < 0 || table_index >= sel->table_count || sel->tables == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    // The state check needs a stream. Callers that pass none, as the first fill of a history table
    // does, go straight to the filter.
    if (stream != nullptr)
        ARC_TRY(sel_check_for_state_id(conn, stream, &sel->tables[table_index]));
    return S_make_archiving_version_filter(conn, stream, sel, layer, table, owner, table_index, sb);
}

} // namespace

int db_make_archiving_state_select_clause(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                          const _DB_StateSelect* selection,
                                          const _ZE_LayerRecord* layer, const WCHAR* table,
                                          const WCHAR* owner, int32_t table_index, int32_t capacity,
                                          WCHAR** text, int32_t /*reserved*/,
                                          SQLStringBuilder* builder) {
    if (conn == nullptr || selection == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    // A given builder takes precedence: the text goes into it, and text and capacity are not
    // looked at.
    if (builder != nullptr)
        return buildArchivingFilter(conn, stream, selection, layer, table, owner, table_index,
                                    builder);
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    SQLStringBuilder sb;
    // A positive capacity means that *text already points to the caller's buffer. Zero or less
    // means that the text is allocated here and *text is overwritten.
    if (capacity > 0) {
        if (*text == nullptr)
            return ZE_INVALID_POINTER;
        // The caller's buffer, counted in bytes.
        db_SQLstring_init_fixed(&sb, *text, static_cast<uint32_t>(capacity));
        // The largest capacity stands for a buffer of unknown size, so the builder's length check
        // is switched off and the caller answers for the room.
        if (capacity == 0x7fffffff)
            sb.unchecked = 1;
        return buildArchivingFilter(conn, stream, selection, layer, table, owner, table_index, &sb);
    }
    sel_init_growable(&sb);
    // The result is kept until *text has been set, so a partial text after an error still reaches
    // the caller, who must free it.
    const int rc =
        buildArchivingFilter(conn, stream, selection, layer, table, owner, table_index, &sb);
    *text = sb.text;
    return rc;
}
