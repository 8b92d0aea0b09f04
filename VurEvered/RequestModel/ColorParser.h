#pragma once

// Colours written as three numbers separated by commas ("255,0,10").

#include "GColor.h"

class COruUString;

// A new colour (the caller deletes it): black unless the text holds three
// comma-separated parts with something after the second comma; each part is
// read as a decimal number (leading blanks skipped, reading stops at the
// first other character) and held to 0..255. Null for a null text.
GColor* colorParser(const COruUString* text);
// The same colour as a value.
GColor colorParserValue(const COruUString& text);
