#pragma once

// Pieces the table files of the DB2 layer share (dbtable_io*.cpp): the DB2
// type names of a column clause, the clause itself, name checks, one-shot
// prepared statements and the error-text suffix. Internal to the layer.

#include <cstdint>
#include <string>

#include "dbcli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_COLUMN_DEFW;

namespace db2tab {

// The spatial column types (Spatial Extender types): the shape type and
// the codes from point to geometry.
enum { kStPoint = 20, kStMultiPolygon = 30, kStGeometry = 31 };

// The DB2 type names a column clause uses, by position.
enum {
    kTypeInteger,
    kTypeSmallint,
    kTypeBigint,
    kTypeChar,
    kTypeVarchar,
    kTypeVargraphic,
    kTypeDouble,
    kTypeDecimal,
    kTypeClob,
    kTypeDbclob,
    kTypeBlob,
    kTypeCount
};

// The large-object option and size texts of a create.
struct LobTexts {
    const WCHAR* blob_option = u"";
    const WCHAR* blob_size = u"1M";
    const WCHAR* clob_option = u"";
    const WCHAR* clob_size = u"32K";
    std::u16string blob_option_text, clob_option_text;
};

// The kTypeCount names from the driver: 0 or DB_get_data_type's failure.
int typeNames(_DB_ConnectionRecord* conn, const WCHAR* names[]);
// The type clause of a column of a created table (adding 0) or of an added
// column (adding 1, lob unused): 0, -53 (logged) or -56.
int typeClause(_DB_ConnectionRecord* conn, const ZE_COLUMN_DEFW& def, const WCHAR* const* names,
               const LobTexts* lob, int16_t source_kind, bool adding, std::u16string& out);
// 0 when the name has one to max_parts parts, each a regular or a
// delimited identifier; -322 otherwise.
int checkParts(const WCHAR* name, int max_parts);
// Prepares and executes the text on the current connection: 0, -12, or the
// CLI code of the failure (never 0) with its error record in *error.
int runPrepared(_DB_ConnectionRecord* conn, const std::u16string& sql, DB_CliErrorRecord* error);
bool sameState(const DB_CliErrorRecord& e, const char* state);
// "(table)" behind the message of the connection's extended error.
void appendTableToError(_DB_ConnectionRecord* conn, const WCHAR* table);
// The start of a copy from one table to another: both names checked, the
// source's owner (DB_OWNER_UNITS) and bare name (DB_TABLE_UNITS) parsed
// with the current user as default owner. 0, -65 without connection, -322.
int duplicateSource(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target,
                    WCHAR* owner, WCHAR* bare);

} // namespace db2tab
