#pragma once

// What the storage-configuration sources share: the fetch of DBTUNE rows in
// arrays of 100 and the helpers of one keyword's reading.

#include "dbcli.h"
#include "dbdbtune.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

// Rows of (keyword, parameter name, configuration string), or of their
// first one or two columns, fetched 100 at a time.
class DbtuneRows {
  public:
    enum { kRows = 100 };
    explicit DbtuneRows(_DB_ConnectionRecord* conn);
    ~DbtuneRows();
    DbtuneRows(const DbtuneRows&) = delete;
    DbtuneRows& operator=(const DbtuneRows&) = delete;

    // Prepares and executes the query. 0, or the CLI layer's result with the
    // statement's diagnostic as the connection's extended error.
    int open(const WCHAR* query, int columns);
    // The next batch: its row count with *rc 0; 0 with *rc -4 after the last
    // row or the failure's code (recorded as for open).
    int next(int* rc);
    WCHAR* keyword(int row);
    WCHAR* parameter(int row);
    WCHAR* value(int row); // "" for a NULL string

  private:
    struct Buffers;
    _DB_ConnectionRecord* conn_;
    DB_CLI_DEF def_;
    Buffers* b_ = nullptr;
};

// The keyword upper-cased (at most 32 characters) with every quote doubled
// for a literal; out holds 65 units.
void db_dbtune_quoted_upper(const WCHAR* text, WCHAR* out);
// Cuts trailing spaces, line feeds and tabs.
void db_dbtune_trim(WCHAR* text);
// Reads the rows of keyword and of the fallback keyword into a fresh set
// (freed on failure); found: the keyword has rows of its own.
int db_dbtune_read_keyword(_DB_ConnectionRecord* conn, const WCHAR* keyword, const char* fallback,
                           DB_DbtuneParamSet* set, int* found);
// The override texts of a built-in keyword become default values. 0 or -12.
int db_dbtune_builtin_overrides(int index, DB_DbtuneParamSet* set);
