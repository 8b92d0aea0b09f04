#pragma once

// The statement corpus: with ORA_CORPUS_DIR set when a session opens, every
// Oracle text a statement of that session is prepared with goes once (by its corpus key) to
// <dir>/<program>.sql, in the corpus format: a "#k <key>" line, the text, a
// line holding "/". scripts/record-ora-corpus.sh gathers the files into
// platform/sqlcompat/tests/corpus/recorded.sql.

#include <string>
#include <string_view>

namespace oradrv {

// The corpus directory ORA_CORPUS_DIR names now (empty: none), read by a
// session when it opens.
std::string corpusDirectory();

// Records sql, a text that translated, in the corpus directory dir unless
// its key is recorded already (or dir is empty).
void recordForCorpus(std::string_view sql, const std::string& dir);

} // namespace oradrv
