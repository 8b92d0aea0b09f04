#pragma once

// Characters and short texts of the metadata service: the character classes
// and noise words that make a word for the document indexer, Base64
// thumbnails, document identifiers, date texts and the number test. The
// functions keep no state and are safe on any thread.
//
// Characters are UTF-16 code units, each examined alone: the halves of a
// surrogate pair are never letters or digits.

#include "COruUString.h"

// A letter or digit of the Thai, CJK, kana, Hangul-compatibility or
// fullwidth ranges: such a character is a word by itself.
bool IsAsianLetter(char16_t c);
// A letter or digit that is no Asian letter.
bool IsWordLetter(char16_t c);
// Whether `c`, between `prev` and `next`, belongs to a word: a word letter;
// "-" or "_" between two word letters; ".", "," or ":" between two digits.
bool IsPartOfWord(char16_t prev, char16_t c, char16_t next);
// Whether the zero-terminated word is one of the noise words, compared
// without regard to case.
bool IsNoise(const char16_t* word);

// The code of one Base64 character: 0-63 for the alphabet, 64 for "=", 128
// for anything else.
unsigned char DecodeBase64Char(char16_t c);
// Decodes a zero-terminated Base64 text into a new byte array (released by
// the caller with delete[]) and its length. Characters outside the alphabet
// are skipped; a group cut short by the end of the text, or padded in its
// first or second place, yields nothing. False only when the array cannot be
// allocated (the outputs are then null and 0).
bool DecodeBinaryFromBase64(const char16_t* text, unsigned char** out, int* outLength);

// Whether the text is a braced identifier of hexadecimal groups 8-4-4-4-12.
bool isValidUUID(COruUString text);
// The text read as a local date ("Y-M-D", optionally a blank and "h", "h:m"
// or "h:m:s"), daylight saving off, in seconds since 1970; -1 when it is no
// date.
long StrTimeToInt(COruUString text);
// Whether the text, trimmed of white space, is digits with at most one "."
// and an optional leading "-", holding at least one digit.
bool IsNumber(const COruUString& text);
