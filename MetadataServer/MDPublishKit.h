#pragma once

// What the catalogue's writing handlers share: SQL literals of request
// values, statements run under the catalogue-write mutex, and queries over
// one table with a where clause.

#include <string>

#include "COruUString.h"
#include "MDSearchKit.h"
#include "MetadataServer.h"

namespace mdpublish {

// The warning of a delete or update that finds no rows.
inline constexpr int kNoRowsDeleted = -1002;
inline constexpr int kNoRowsUpdated = -1005;
// The answer of a read of a column without a value.
inline constexpr int kNullValue = -1004;

// The relationship codes of the catalogue.
enum { kMember = 1, kSibling = 2, kAncestor = 3 };

// `text` as an SQL string literal: quoted, every single quote doubled, in
// the code page.
std::string literal(const COruUString& text, const char* codePage);
// Executes the prepared statement while holding the catalogue-write
// mutex; an exception counts as -1.
int executeLocked(ZE_STREAM stream);
// Prepares a query of `count` columns of `table` under `where` on a new
// stream of the connection. 0, or the failing call's code with `*step`
// naming it.
int prepareQuery(ZE_CONNECTION connection, mdsearch::ScopedQuery& q, const std::string& table,
                 short count, const char** columns, const std::string& where, const char** step);

} // namespace mdpublish
