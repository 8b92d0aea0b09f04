// Enabling a business table as a layer's table: its spatial column, the
// delete cascade trigger that keeps F<n> and S<n> in step with the business
// rows, the attribute and adds indexes, and the engine owner's SELECT grant.
#pragma once

#include "zeldb_catalog.h"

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

// Makes the cascade trigger again, as the present release writes it, for
// every layer kept as engine binary whose business table has one (the
// instance upgrade calls it). 0, or -51 when the triggers cannot be read.
int DB_layer_upgrade_user_triggers(_DB_ConnectionRecord* conn);
int db_disable_user_trigger(_DB_ConnectionRecord* conn, const WCHAR* base, LONG layer_id);
// A layer cannot lose its annotation: always -160.
int DB_layer_delete_anno_column(_DB_ConnectionRecord* conn, LONG layer_id);
enum { DB_LAYER_ANNO_FIXED = -160 };

// ---- Grants of a layer to other users: the business table and the side
// Reads what the grantee holds on the business table, then revokes as below.
int DB_layer_revoke_access(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int privileges,
                           const WCHAR* grantee);
