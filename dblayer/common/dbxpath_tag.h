#pragma once

// The tag paths of XML indexes, as both database layers check them: a path
// of elements ("/a/b", "//b", "/a/@c") whose names are letters, digits and
// "_.:-@*#!$".

#include <cstddef>
#include <string>

// A letter or digit of a name at s[i] (a surrogate pair counts as one, of
// width 2), with its width.
bool zel_xpath_word_char(const std::u16string& s, size_t i, size_t* width);

// 0 for a valid tag path; else -355 (an empty element), -356 (a character
// or "//" out of place) or -346 (a step not supported: ".", or "*" other
// than a last step after "//"), with *at the failing position.
int zel_xpath_validate_path(const std::u16string& path, size_t* at);
