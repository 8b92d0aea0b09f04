// Pieces the system-table code of the DB2 layer shares: statement texts with
// the engine's "%U" conversion, the storage text of a parameter, one-shot
// statements and the plain probes of a table. Internal to the layer.
#pragma once

#include <string>

#include "dbsqltext.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZES_DBTUNE_SYSCONFIG;

namespace db2sys {

// Positions of the storage parameters in the storage record.
enum StorageParam {
    kBStorage = 0,
    kBIndexUser = 1,
    kBIndexRowid = 2,
    kStatesTable = 3,
    kStatesIndex = 4,
    kStateLineagesTable = 5,
    kStateLineagesIndex = 6,
    kVersionsTable = 7,
    kVersionsIndex = 8,
    kMvtablesModifiedTable = 9,
    kMvtablesModifiedIndex = 10,
    kXmlIndexTagsTable = 11,
    kXmlIndexTagsIndex = 12
};

// Statement texts and string literals as both layers make them.
using dbsql::literal;
using dbsql::sqlf;

// The parameter's storage text when the record is valid (marker 100 or
// more), else null; an empty text is null too.
const WCHAR* storageText(const ZES_DBTUNE_SYSCONFIG* storage, StorageParam param);
// The statement with the parameter's storage text appended.
std::u16string withStorage(std::u16string sql, const ZES_DBTUNE_SYSCONFIG* storage,
                           StorageParam param);

// db_execute_ddlsql of the text on the main connection: record 1 records a
// failure as the extended error; commit 1 commits on success.
int ddl(_DB_ConnectionRecord* conn, const std::u16string& sql, int record, int commit);
// "GRANT SELECT ON <table> TO PUBLIC", recorded and committed.
int grantSelect(_DB_ConnectionRecord* conn, const WCHAR* table);

// "SELECT * FROM <table>" executed without fetching, committing or
// recording: 0, -37 or the execution's code.
int probeTable(_DB_ConnectionRecord* conn, const WCHAR* table);

// A message to the connection's error log; "DBMS error code: %d\n%U\n%U\n"
// with the connection's extended error.
void logf(_DB_ConnectionRecord* conn, const char* format, ...);
void logDbmsError(_DB_ConnectionRecord* conn);

} // namespace db2sys
