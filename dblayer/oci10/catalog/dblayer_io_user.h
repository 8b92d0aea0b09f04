// Enabling a business table as a layer's table: its spatial column, the
// delete cascade trigger that keeps F<n> and S<n> in step with the business
// rows, the attribute and adds indexes, and the engine owner's SELECT grant.
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct ZE_REGINFO;

enum {
    DB_LAYER_COLUMN_NOT_NULL = -129, // the spatial column holds values already
    DB_TABLE_NO_ACCESS = -25,
    DB_TABLE_NOT_FOUND = -37,
};

// Runs one statement of a layer's set-up (kind as the access layer's
// DB_EXEC_ kinds); an Oracle failure is recorded on the connection. 0, the
// Oracle number, or an engine code.
int db_layer_run_logged(_DB_ConnectionRecord* conn, const WCHAR* sql, int kind);

// Adds the spatial column (INTEGER for the engine kinds), the cascade
// trigger (disabled in load-only mode) and the attribute index; on a
// multiversioned registration the column and the adds index go to the adds
// table instead and no trigger is made. 0, -129, -25, -196 (spatial-type
// kinds), -51.
int DB_layer_alter_user_table(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                              const ZE_REGINFO* reg);
// SPCOL_DEL_CASCADE_<n>: deletes the F<n> and S<n> rows of a business row's
// feature when the row goes or its spatial column becomes NULL, and refuses
// (-20013) a change of the feature id. Nothing for a history table.
int DB_layer_create_user_trigger(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
// Makes the cascade trigger again, as the present release writes it, for
// every layer kept as engine binary whose business table has one (the
// instance upgrade calls it). 0, or -51 when the triggers cannot be read.
int DB_layer_upgrade_user_triggers(_DB_ConnectionRecord* conn);
// Drop, enable and disable of <base>_<n> in the connected user's schema: a
// missing trigger counts as done. 0 or -51.
int DB_layer_drop_user_trigger(_DB_ConnectionRecord* conn, LONG layer_id);
int db_enable_user_trigger(_DB_ConnectionRecord* conn, const WCHAR* base, LONG layer_id);
int db_disable_user_trigger(_DB_ConnectionRecord* conn, const WCHAR* base, LONG layer_id);
// The annotation text column anno_text of F<n> (an existing one counts as
// added): 0, -37, -196 (spatial-type kinds), -51, or the layer read's error.
int DB_layer_add_anno_column(_DB_ConnectionRecord* conn, LONG layer_id);
// A layer cannot lose its annotation: always -160.
int DB_layer_delete_anno_column(_DB_ConnectionRecord* conn, LONG layer_id);
enum { DB_LAYER_ANNO_FIXED = -160 };
// Grants (grant 1) or revokes SELECT on the business table to the engine
// owner: 0, -37, -51.
int DB_layer_grant_zel_privileges(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                  int grant);

// ---- Grants of a layer to other users: the business table and the side
// tables (F<n> and S<n>; nothing for ST_GEOMETRY; SDO_GEOMETRY refused, -196).
// Grants the privileges on the business table (SELECT added with UPDATE,
// INSERT or DELETE) and the same on the side tables (INSERT and DELETE
// added with UPDATE, which edits there insert and delete): 0 or the first
// failure (-25, -9, -105, -322, -51).
int DB_layer_grant_access(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int privileges,
                          int with_grant, const WCHAR* grantee);
// Reads what the grantee holds on the business table, then revokes as below.
int DB_layer_revoke_access(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int privileges,
                           const WCHAR* grantee);
// Revokes from the business table, then from the side tables: SELECT stays
// while the grantee keeps UPDATE, INSERT or DELETE (-441 when nothing else
// was asked); a revoked UPDATE takes INSERT and DELETE of the side tables
// along unless the grantee keeps them on the business table, and while the
// grantee keeps UPDATE they stay on the side tables. 0 or the first failure.
int db_layer_revoke_access(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int privileges,
                           const WCHAR* grantee, int current);
