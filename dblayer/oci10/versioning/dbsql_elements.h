// Element writers of the version filters: the select list of one branch
// (with the constant state 0 of base rows, the row address and state id that
// blob fetches need, the attributes of an ST_GEOMETRY shape), the subqueries
// and predicates that restrict a branch to a log file, a keyset or a bound
// collection of row ids, and three helpers on user WHERE clauses. Each
// writer appends to an SQL text builder and returns 0 or its error (-250,
// -12) unless it says otherwise.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _DB_StateSelectTable;
struct _ZE_LogFile;
struct SQLStringBuilder;
struct ZE_KEYSET_PARAMS;

// Flags of a describe property list.
enum {
    DB_PLIST_NOT_USABLE_1 = 0x0001,
    DB_PLIST_ROW_ADDRESS = 0x0004,
    DB_PLIST_EXTRA_1 = 0x0008,
    DB_SELECT_STATE_ID_FLAG = 0x0010,
    DB_PLIST_EXTRA_2 = 0x0020,
    DB_PLIST_EXTRA_3 = 0x0040,
    DB_PLIST_NOT_USABLE_2 = 0x2000,
    DB_PLIST_NOT_USABLE_3 = 0x4000,
    DB_PLIST_NOT_USABLE_4 = 0x8000,
    DB_PLIST_STGEOM_COLUMN = 0x20000
};

// One column description of a property list: its name, the five fields of
// the describe (in its order) and how the column is fetched.
struct DB_PlistColumn {
    WCHAR name[32];
    int32_t fields[5];
    int32_t fetch_length;
    int32_t fetch_type; // an external type (6: VARNUM)
};

// The describe property list a stream's query set-up caches: the described
// column names by position and the positions of the special columns (-1
// when absent), and the column descriptions (malloc'ed, owned by the list's
// maker; they grow by realloc).
struct DB_SelectPropertyList {
    DB_PlistColumn* described;
    int32_t described_count;
    int32_t described_capacity;
    WCHAR** names;
    int32_t name_count;
    int32_t spatial_position;
    int32_t state_id_position;
    int32_t row_address_position;
    int32_t extra_count;        // further columns counted
    int32_t extra_positions[3]; // the 0x08, 0x20 and 0x40 columns
    int32_t stgeom_position;    // the 0x20000 column
    int32_t flags;
};

// One XPath constraint of a stream, on one XML column of one table: a
// text predicate on the column's document table, or the ids of the
// documents a search found, kept in a log file (data id 1 or more). The
// XML code fills them; the filters read them.
struct DB_XPathConstraint {
    const WCHAR* table;          // the constrained table, as the query names it
    const WCHAR* xml_column;     // the XML column
    int32_t xml_column_id;       // names its document table zel_xml_doc<id>
    const WCHAR* text_predicate; // the condition on the document table, or null
    int32_t result_data_id;      // the result log file's data id, 0 without
};

// Registered-column flag that asks for the row address in the select list.
enum { DB_REGCOL_NEEDS_ROW_ADDRESS = 0x08 };

// 1 when the text is null or holds only blanks, line feeds and tabs.
int db_is_string_empty(const WCHAR* text);
// Appends a user constraint to statement in place (the caller's buffer must
// hold it): nothing for an empty one; otherwise a blank, then a constraint
// that begins with "where " loses that word and follows "and ", one that
// begins with "order", "group" or "union" stands as it is, any other
// follows "and " (words in any case, after leading blanks).
void DB_sql_append_constraint(WCHAR* statement, const WCHAR* constraint);
// True when the name is not "null" (any case) and is a valid identifier.
int S_is_column_name(_DB_ConnectionRecord* conn, const WCHAR* name);

// 1 when the stream's property list may write the select list.
int S_set_desc_cache_plist(const _DB_StreamRecord* stream);
// The select list of one branch of a filter (alias "b" the business table,
// "a" the adds table), ended by a blank and a line end. The error of the
// column-registry callback is returned.
int S_add_column_list(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                      const _DB_StateSelectTable* entry, const char* alias, int32_t row_address,
                      const WCHAR* spatial_column, const _ZE_LogFile* output_log,
                      SQLStringBuilder* sb);
// After a branch's select list of a table without registered columns:
// the branch's row address and its state id (0 for the business table's
// branch, alias "b"), which the blob statements of long binary columns
// find a row again by.
int S_add_row_address_items(SQLStringBuilder* sb, const char* alias);
// The attributes of an ST_GEOMETRY shape column under the alias.
int S_stgeom_add_aliased_attributes(const _DB_StreamRecord* stream, SQLStringBuilder* sb,
                                    const char* alias, const WCHAR* spatial_column, int first);

// The registration's layer stored as SDO_GEOMETRY: *sdo 1 and its spatial
// column (ZE_LAYER_NAME_LEN units); else *sdo 0. The look-ups' errors.
int S_verify_spatialtype(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t* sdo,
                         WCHAR* spatial_column);
// The select list of the UPDATE_NOCHANGE filter: that of S_add_column_list
// without the ST_GEOMETRY forms, the spatial column of an SDO_GEOMETRY layer
// and ZE_ANNO_CAD_DATA as the constant 1 under their names.
int S_add_column_list_update_nochg(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                   const _DB_StateSelectTable* entry, const char* alias,
                                   int32_t sdo, const WCHAR* spatial_column, SQLStringBuilder* sb);

// Log file: the subquery of its ids (alias LF) and the predicate for alias.
int S_add_logfile_query_expression(_DB_ConnectionRecord* conn, const _ZE_LogFile* log_file,
                                   SQLStringBuilder* sb);
int S_add_logfile_where_element(_DB_ConnectionRecord* conn, const _ZE_LogFile* log_file,
                                const char* alias, SQLStringBuilder* sb);
// Keyset: the subquery of one keyset's values (alias KS) and the predicate.
int S_add_keyset_query_expression(_DB_ConnectionRecord* conn, const ZE_KEYSET_PARAMS* keyset,
                                  SQLStringBuilder* sb);
int S_add_keyset_where_element(_DB_ConnectionRecord* conn, const ZE_KEYSET_PARAMS* keyset,
                               const char* alias, SQLStringBuilder* sb);
// XPath: the FROM elements of the stream's constraints on the table (their
// document tables or result log files, "," between them) and their
// predicates for the alias (" AND " between them); *written tells whether
// anything was. The log-file look-up's error is returned.
int S_add_xpath_from_element(_DB_StreamRecord* stream, const WCHAR* table, int32_t* written,
                             SQLStringBuilder* sb);
int S_add_xpath_where_element(_DB_StreamRecord* stream, const _DB_StateSelectTable* entry,
                              const char* alias, int32_t* written, SQLStringBuilder* sb);

// Bound collection of row ids (":numtab", alias lf) and the predicate.
int S_add_multiset_logfile_query_expression(_DB_ConnectionRecord* conn, SQLStringBuilder* sb);
int S_add_multiset_where_element(_DB_ConnectionRecord* conn, const char* alias,
                                 const WCHAR* row_id_column, SQLStringBuilder* sb);
