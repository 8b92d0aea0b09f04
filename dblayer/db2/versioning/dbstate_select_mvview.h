// Multiversion views on DB2: a view that shows a multiversioned table with
// the content of the state the current DB2 application has chosen (its
// lineage in ZEL.current_state_lineage under zel.getappid()), and the
// INSTEAD OF triggers that turn inserts, updates and deletes on the view
// into versioned edits of the adds and deletes tables. Creating, replacing
// and dropping them belongs to the registration operations; this file
// writes their texts. Also the GRANT and REVOKE of privileges.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct ZE_REGINFO;

enum { DB_IMV_TRIGGER_INSERT = 0, DB_IMV_TRIGGER_DELETE = 1, DB_IMV_TRIGGER_UPDATE = 2 };

// The CREATE VIEW text of the registration's multiversion view over the
// columns given (the adds table's, ZEL_STATE_ID among them). size above 0:
// into the caller's buffer *text of size units (cleared first; 2147483647:
// the caller made it large enough); 0 or below: a new text stored in *text
// on success, which the caller frees. 0, -250, -12.
int db_make_imv_view_create_statement(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                      WCHAR** columns, int32_t count, int32_t size, WCHAR** text);
// The trigger of the kind (insert, delete, update) on the view, with the
// same buffer rules; the insert trigger refuses a shape value of the
// layer's spatial column when a layer is given. -66 for another kind.
int db_make_imv_trigger_create_statement(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                         const _ZE_LayerRecord* layer, WCHAR** columns,
                                         int32_t count, int32_t kind, int32_t size, WCHAR** text);
// GRANT (grant non-zero) or REVOKE of the privileges ("SELECT, INSERT")
// on the object to the grantee (PUBLIC as it stands, any other with
// "USER " in front), executed and committed: its result.
int db_alter_privileges(_DB_ConnectionRecord* conn, const void* reserved, const char* privileges,
                        const WCHAR* object, const WCHAR* grantee, int32_t grant,
                        int32_t with_grant_option);
