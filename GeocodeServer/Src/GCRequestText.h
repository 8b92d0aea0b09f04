#pragma once

// Texts of the GET_GEOCODE roads: messages of the catalogue "kellgc", the
// match key's name, values placed in an answer and in an index query.

#include "COruString.h"

// Logs the catalogue message `key` at `level`, with one argument or none.
void gcReqLog(int level, const char* key, const COruString* argument = nullptr);
// The match key's name: the file name behind the last "/" of the
// standardization command file's path, cut at its first ".".
COruString gcMatchKeyName(const COruString& stnFile);
// Narrow text in the default code page as UTF-8 with the XML entities of
// the five special characters, for an attribute value of the answer.
COruString gcXmlValue(const COruString& text);
// A value for a quoted term of an index query: a double quote cannot stand
// inside the term (it would end it), so it is left out.
COruString gcIndexQuoted(const COruString& value);
