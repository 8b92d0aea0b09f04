// What the commands of zellayer share: text conversions, the reporting of
// the engine's codes, and names checked before they reach the engine.
#pragma once

#include <iosfwd>
#include <string>

#include "zellayer_tool.h"
#include "zeltypes.h"

namespace zellayer {

// UTF-8 to UTF-16 and back (invalid sequences become U+FFFD).
std::u16string wide(const std::string& utf8);
std::string narrow(const char16_t* utf16);

// Writes "zellayer: <what>: <engine text> (<code>)" and the connection's
// extended error when it has one.
void report(std::ostream& err, Connection c, const std::string& what, int code);

// True for a plain identifier: a letter, then letters, digits or '_', at
// most `room` characters.
bool plainName(const std::string& name, size_t room);

// A table name as the user gave it, checked: an identifier, optionally
// with its owner ("owner.table").
bool tableName(const std::string& name, std::string& error);

// The layer's shape column of table in the form the layer calls take.
struct LayerName {
    std::u16string table, column;
    LayerName(const std::string& t, const std::string& c) : table(wide(t)), column(wide(c)) {}
};

} // namespace zellayer
