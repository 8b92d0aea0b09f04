// Connection-level calls that ask the per-connection server without opening
// a stream: localized error texts and extended errors, what the connection
// knows about its server, its settings, transactions and databases; and the
// client-side helpers that copy records between the narrow and the UTF-16
// forms, split qualified table names and check envelopes and shape types.
#pragma once

#include <ctime>

#include "zelconn.h"
#include "zelrecords.h"
#include "zelshape.h"
#include "zelstream.h"

// ---- Localized error texts and extended errors.
int ZE_connection_get_error_stringW(ZE_CONNECTION connection, LONG code, WCHAR* text);
int ZE_connection_get_error_stringW_API(ZE_CONNECTION connection, LONG code, WCHAR* text);
int ZE_connection_get_error_string(ZE_CONNECTION connection, LONG code, CHAR* text);
int ZE_connection_get_ext_errorW(ZE_CONNECTION connection, ZE_ERRORW* error);
int ZE_connection_get_ext_errorW_API(ZE_CONNECTION connection, ZE_ERRORW* error);
int ZE_connection_get_ext_error(ZE_CONNECTION connection, ZE_ERROR* error);
int ZE_stream_get_ext_errorW(ZE_STREAM stream, ZE_ERRORW* error);
int ZE_stream_get_ext_errorW_API(ZE_STREAM stream, ZE_ERRORW* error);
int ZE_stream_get_ext_error(ZE_STREAM stream, ZE_ERROR* error);

// ---- What the connection knows about its server.
int ZE_connection_get_releaseW(ZE_CONNECTION connection, ZE_RELEASEW* release);
int ZE_connection_get_release(ZE_CONNECTION connection, ZE_RELEASE* release);
// The server's time in seconds since 1970 (the server sends it as a 32-bit
// value), or a negative code.
int ZE_connection_get_server_time(ZE_CONNECTION connection);
// The database's time as local broken-down time.
int ZE_connection_get_database_time(ZE_CONNECTION connection, struct tm* time);
int ZE_connection_get_dbms_info(ZE_CONNECTION connection, LONG* dbms_id, LONG* dbms_properties);
// name holds ZE_NAME_LEN units (chars).
int ZE_connection_get_sql_infoW(ZE_CONNECTION connection, LONG sql_id, WCHAR* sql_name);
int ZE_connection_get_sql_info(ZE_CONNECTION connection, LONG sql_id, CHAR* sql_name);
// A copy of the reserved keywords (ZE_NAME_LEN each, one block).
int ZE_connection_get_keyword_infoW(ZE_CONNECTION connection, LONG* count, WCHAR*** list);
int ZE_connection_get_keyword_info(ZE_CONNECTION connection, LONG* count, CHAR*** list);
void ZE_connection_free_keyword_infoW(LONG count, WCHAR** list);
void ZE_connection_free_keyword_info(LONG count, CHAR** list);
// Outputs of ZE_NAME_LEN + 1 units (the instance name: ZE_INSTANCE_LEN + 1).
int ZE_connection_get_server_nameW(ZE_CONNECTION connection, WCHAR* name);
int ZE_connection_get_server_name(ZE_CONNECTION connection, CHAR* name);
int ZE_connection_get_instance_nameW(ZE_CONNECTION connection, WCHAR* name);
int ZE_connection_get_instance_name(ZE_CONNECTION connection, CHAR* name);
// Outputs of ZE_NAME_LEN units.
int ZE_connection_get_schema_nameW(ZE_CONNECTION connection, WCHAR* schema_name);
int ZE_connection_get_schema_name(ZE_CONNECTION connection, CHAR* schema_name);
int ZE_connection_get_user_nameW(ZE_CONNECTION connection, WCHAR* user_name);
int ZE_connection_get_user_name(ZE_CONNECTION connection, CHAR* user_name);
int ZE_connection_get_zeldba_nameW(ZE_CONNECTION connection, WCHAR* user_name);
int ZE_connection_get_zeldba_name(ZE_CONNECTION connection, CHAR* user_name);
// DBMS kinds from the server's release description.
int ZES_get_dbms_id(ZE_CONNECTION connection, LONG* kind);
int ZES_is_extended_dbms(ZE_CONNECTION connection, LONG* extended);
LONG ZES_dbms_id_of(const char* description);

// ---- Settings.
int ZE_connection_set_application_ids(ZE_CONNECTION connection, const LONG* ids, LONG count);
int ZE_connection_set_propertyW(ZE_CONNECTION connection, const WCHAR* property,
                                const WCHAR* value);
int ZE_connection_set_property(ZE_CONNECTION connection, const CHAR* property, const CHAR* value);
enum { ZE_DBTUNE_CONFIG_STR_LEN = 2048 };
// keyword and param_name hold ZE_NAME_LEN units, config_str
// ZE_DBTUNE_CONFIG_STR_LEN.
int ZE_connection_import_dbtuneW(ZE_CONNECTION connection, const WCHAR* dbtune_file, WCHAR* keyword,
                                 WCHAR* param_name, WCHAR* config_str);
int ZE_connection_import_dbtune(ZE_CONNECTION connection, const CHAR* dbtune_file, CHAR* keyword,
                                CHAR* param_name, CHAR* config_str);
int ZE_connection_export_dbtuneW(ZE_CONNECTION connection, const WCHAR* dbtune_file);
int ZE_connection_export_dbtune(ZE_CONNECTION connection, const CHAR* dbtune_file);
int ZE_connection_update_table_statsW(ZE_CONNECTION connection, const WCHAR* option);
int ZE_connection_update_table_stats(ZE_CONNECTION connection, const CHAR* option);
int ZE_connection_is_admin(ZE_CONNECTION connection, BOOL* is_admin);
int ZE_connection_disable_tlm_check(ZE_CONNECTION connection);
int ZE_connection_enable_tlm_check(ZE_CONNECTION connection);
int ZE_connection_test_server(ZE_CONNECTION connection, LONG seconds);
int ZE_stream_set_invalidshape_mode(ZE_STREAM stream, LONG mode);
int ZE_stream_get_invalidshape_mode(ZE_STREAM stream, BOOL* is_set);

// ---- Databases. Lists are one block (ZE_NAME_LEN + 1 units per name),
// freed with free().
int ZE_database_listW(ZE_CONNECTION connection, LONG* num_databases, WCHAR*** databases);
int ZE_database_list(ZE_CONNECTION connection, LONG* num_databases, CHAR*** databases);
int ZE_database_useW(ZE_CONNECTION connection, const WCHAR* database);
int ZE_database_use(ZE_CONNECTION connection, const CHAR* database);
// Outputs of ZE_NAME_LEN units.
int ZE_connection_get_admin_databaseW(ZE_CONNECTION connection, WCHAR* database);
int ZE_connection_get_admin_database(ZE_CONNECTION connection, CHAR* database);
int ZE_connection_get_databaseW(ZE_CONNECTION connection, WCHAR* database);
int ZE_connection_get_database(ZE_CONNECTION connection, CHAR* database);
int ZE_connection_get_default_databaseW(ZE_CONNECTION connection, WCHAR* database);
int ZE_connection_get_default_database(ZE_CONNECTION connection, CHAR* database);

// ---- Transactions.
int ZE_connection_start_transaction(ZE_CONNECTION connection);
int ZE_connection_commit_transaction(ZE_CONNECTION connection);
int ZE_connection_rollback_transaction(ZE_CONNECTION connection);
int ZE_connection_set_transaction_autocommit(ZE_CONNECTION connection, LONG interval);
int ZE_connection_get_transaction_autocommit(ZE_CONNECTION connection, LONG* interval);
int ZES_convert_binary_layer(ZE_CONNECTION connection, const WCHAR* table, const WCHAR* column,
                             LONG mode);
int ZES_convert_binary_table(ZE_CONNECTION connection, const WCHAR* table, LONG mode);
int ZES_list_blob_tables();
// Walks the connection's streams: flushes (or drops) the buffered rows of
// executing insert and update streams; with return_rowids each stream also
// hands back its unused row ids.
int ZES_flush_all_streams(ZE_CONNECTION connection, int stop_on_error, int return_rowids);
int ZES_discard_all_streams(ZE_CONNECTION connection);

// ---- Qualified table names: the database of at most 31 units, owner and
// table of at most 159 (outputs of ZE_NAME_LEN, 160 and 160 units).
int ZES_parse_table_name(ZE_CONNECTION connection, const WCHAR* name, WCHAR* database, WCHAR* owner,
                         WCHAR* table);

// ---- Record copies between the narrow and the UTF-16 forms (cnv: the
// connection's code-page converter, or null for the process default).
int ZE_sql_construct_alloc(LONG num_tables, ZE_SQL_CONSTRUCT** construct);
int ZE_sql_construct_allocW(LONG num_tables, ZE_SQL_CONSTRUCTW** construct);
// Frees the table array and the record, not the where clause.
void ZE_sql_construct_free(ZE_SQL_CONSTRUCT* construct);
void ZE_sql_construct_freeW(ZE_SQL_CONSTRUCTW* construct);
int ZES_alloc_copy_sql_construct_w(ZES_CPGCNV* cnv, const ZE_SQL_CONSTRUCT* narrow,
                                   ZE_SQL_CONSTRUCTW** wide);
// Frees such a copy with its where clause.
void ZES_free_sql_construct_w(ZE_SQL_CONSTRUCTW* wide);
int ZES_alloc_copy_column_defs_w(ZES_CPGCNV* cnv, int count, const ZE_COLUMN_DEF* defs,
                                 ZE_COLUMN_DEFW** copies);
int ZES_alloc_copy_column_defs_a(ZES_CPGCNV* cnv, int count, const ZE_COLUMN_DEFW* defs,
                                 ZE_COLUMN_DEF** copies);
int ZES_alloc_copy_index_defs_w(ZES_CPGCNV* cnv, int count, const ZE_INDEX_DEF* defs,
                                ZE_INDEX_DEFW** copies);
int ZES_alloc_copy_index_defs_a(ZES_CPGCNV* cnv, int count, const ZE_INDEX_DEFW* defs,
                                ZE_INDEX_DEF** copies);
void ZES_free_index_defs_w(int count, ZE_INDEX_DEFW* defs);
void ZES_free_index_defs_a(int count, ZE_INDEX_DEF* defs);
// One block of count strings of size characters (and a terminator each).
int ZES_alloc_copy_wstring_array(ZES_CPGCNV* cnv, int count, const CHAR* const* strings, int size,
                                 WCHAR*** array);
int ZES_alloc_copy_astring_array(ZES_CPGCNV* cnv, int count, const WCHAR* const* strings, int size,
                                 CHAR*** array);
// A copy of text: into *copy when it already points at a buffer (which must
// hold 2 x strlen + 1 units, or 2 x length + 1 bytes, as ZES_wastrcpy and
// ZES_awstrcpy require), else into a new one.
int ZES_alloc_copy_wstring(ZES_CPGCNV* cnv, const CHAR* text, WCHAR** copy);
int ZES_alloc_copy_astring(ZES_CPGCNV* cnv, const WCHAR* text, CHAR** copy);
void ZES_init_column_bind_info(int count, ZES_COLUMN_BIND* binds);
int ZES_validate_envelope(const ZE_SYSTEM_ENVELOPE* envelope);
int ZES_validate_ze_envelope(const ZE_ENVELOPE* envelope);
// 0 when a shape of this entity type and these properties may go into a
// layer with the shape-type mask; -29 unknown type; -35 not allowed.
int ZES_verify_allowable_entity(LONG entity, int has_z, int has_m, int has_annotation,
                                LONG cad_length, LONG mask);
// The shape's entity and parts against the allowed mask: 0, -65, -35.
int ZES_verify_allowable_features(_ZE_ClientRecord* connection, ZE_SHAPE shape, LONG mask);

// ---- UUIDs for clients: lists are one block of count texts of 40
// characters (units), freed with ZE_uuidgenerator_free_uuids.
struct ZES_UUID_GENERATOR;
typedef ZES_UUID_GENERATOR* ZE_UUIDGENERATOR;
int ZE_uuidgenerator_create(ZE_UUIDGENERATOR* generator);
void ZE_uuidgenerator_free(ZE_UUIDGENERATOR generator);
int ZE_uuidgenerator_get_uuids(ZE_UUIDGENERATOR generator, LONG count, CHAR*** list);
int ZE_uuidgenerator_get_uuidsW(ZE_UUIDGENERATOR generator, LONG count, WCHAR*** list);
void ZE_uuidgenerator_free_uuids(CHAR** list, LONG count);
void ZE_uuidgenerator_free_uuidsW(WCHAR** list, LONG count);
