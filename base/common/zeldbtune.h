// Storage keyword (DBTUNE) files: reading them into keyword lists, writing
// them back, and the storage clauses of the engine's own system tables.
//
// File format: sections open with "##<keyword>" and close with a line whose
// first word begins with "END"; inside, each line is a parameter name and its
// value (bare, or between double quotes and then possibly spread over
// several lines); "#" starts a comment.
#pragma once

#include <cstdint>

#include "zel_storage.h"
#include "zeltypes.h"

// (ZE_DBTUNE_NAME_LEN, the records' names: 31 characters and a terminator.)
enum {
    ZE_DBTUNE_VALUE_MAX = 8000, // characters of one value
    ZE_DBTUNE_LINE_MAX = 8032,  // characters of one line
    ZE_DBTUNE_SYSTABLES = 13,
};

struct ZE_DBTUNEPARAM {
    WCHAR name[ZE_DBTUNE_NAME_LEN];
    WCHAR* value; // allocated for this parameter; an empty string for no value
};

struct ZE_DBTUNEKEYWORD {
    WCHAR name[ZE_DBTUNE_NAME_LEN];
    int num_parameters;
    ZE_DBTUNEPARAM* parameters; // grown one record at a time
};

// Storage clauses of the system tables, in the order of
// ZES_DBTUNE_SYSTABLE_NAMES; marker 100 once filled.
struct ZES_DBTUNE_SYSCONFIG {
    int16_t marker;
    WCHAR values[ZE_DBTUNE_SYSTABLES][ZE_DBTUNE_VALUE_MAX + 1];
};
extern const char* const ZES_DBTUNE_SYSTABLE_NAMES[ZE_DBTUNE_SYSTABLES];

// Reads the file (its name converted to the process code page): every
// keyword, or with a non-empty keyword only that one (case ignored). The
// list is one block of pointers followed by the records; free it with
// ZES_dbtunekeywordinfo_free_list. 0; -287 the file cannot be read; -429 a
// value longer than 8000 characters; -13; a conversion code. On failure
// the list is null and the count 0.
int ZES_dbtuneinfo_read_file(ZE_DBTUNEKEYWORD*** list, int* count, const WCHAR* file_name,
                             const WCHAR* keyword);
// 0, or -156 when the file cannot be created.
int ZES_dbtuneinfo_write_file(ZE_DBTUNEKEYWORD** list, int count, const WCHAR* file_name);
int ZES_dbtuneFile_read_sysconfig(const WCHAR* keyword, const WCHAR* file_name,
                                  ZES_DBTUNE_SYSCONFIG* record);
void ZES_dbtunekeywordinfo_free_list(ZE_DBTUNEKEYWORD** list, int count);
// Frees the values of count records walked from list[0], then the list's
// block, or, for records that do not follow the list's pointer array (a
// record made alone, passed by the address of the caller's pointer), that
// allocation, clearing the caller's pointer.
void ZES_dbtuneparameterinfo_free_list(ZE_DBTUNEPARAM** parameters, int count);
void ZES_dbtune_free_keyword_list(WCHAR** array, int count);
void ZES_dbtune_free_parameter_list(WCHAR** array, int count);
