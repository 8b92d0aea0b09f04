#pragma once

// DB2 registrations of external routines: "CREATE PROCEDURE name (params)
// ... EXTERNAL NAME 'library!entry' ..." and the same for CREATE FUNCTION
// with its RETURNS clause. On PostgreSQL the routine libraries are schemas
// of the template database, and a registration becomes a call of
// sysibm.register_routine, which makes the routine from the library's entry
// of that name (platform/db2cli/sql/90_zelsrvsp.sql).

#include <string>
#include <vector>

#include "SqlTokens.h"

namespace db2cli {

enum class Db2RoutineText {
    NotExternal, // not a registration of an external routine: other rules apply
    Translated,  // out holds the call
    Refused      // a registration in a form that is not understood: why says what
};

// toks: the statement's significant tokens (no blanks or comments), quoted
// names already folded as the other rules fold them.
Db2RoutineText translateExternalRoutine(const std::vector<sqlcompat::Token>& toks, std::string& out,
                                        std::string& why);

} // namespace db2cli
