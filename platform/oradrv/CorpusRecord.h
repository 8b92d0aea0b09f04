#pragma once

// The statement corpus: with ORA_CORPUS_DIR set, every Oracle text a
// statement of any driver is prepared with goes once (by its corpus key) to
// <dir>/<program>.sql, in the corpus format: a "#k <key>" line, the text, a
// line holding "/". scripts/record-ora-corpus.sh gathers the files into
// platform/sqlcompat/tests/corpus/recorded.sql.

#include <string_view>

namespace oradrv {

// Records sql, a text that translated, unless its key is recorded already
// (or ORA_CORPUS_DIR is unset).
void recordForCorpus(std::string_view sql);

} // namespace oradrv
