#pragma once

// The files the statement corpora are recorded in: with the named
// environment variable set to a directory, a text goes once (by its corpus
// key) to <dir>/<program><suffix> in the corpus format: a "#k <key>" line,
// the text, a line holding "/".

#include <string_view>

namespace sqlcompat {

// Records sql in the file of suffix under the directory dir_env names,
// unless its key is recorded there already (or the variable is unset).
void appendCorpusEntry(std::string_view sql, const char* dir_env, const char* suffix);
// The same into the directory dir itself (nothing when it is empty).
void appendCorpusEntryTo(std::string_view sql, const char* dir, const char* suffix);

} // namespace sqlcompat
