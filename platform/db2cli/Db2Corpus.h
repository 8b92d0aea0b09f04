#pragma once

// The DB2 statement corpus: with DB2_CORPUS_DIR set, every DB2 text a
// statement is prepared or executed with goes once (by its corpus key) to
// <dir>/<program>.db2.sql, in the corpus format of the Oracle side: a
// "#k <key>" line, the text, a line holding "/".

#include <string_view>

namespace db2cli {

// Records sql, a text that translated, unless its key is recorded already
// (or DB2_CORPUS_DIR is unset).
void recordDb2Text(std::string_view sql);

} // namespace db2cli
