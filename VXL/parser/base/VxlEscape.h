#pragma once

// The one escaping of text written into XML by the request protocol and the
// service model.

#include <string>

class COruUString;

// Escapes `text` in place for an attribute value: "&", "'", '"', "<" and
// ">" become their entities, and TAB, LF and CR become the character
// references "&#9;", "&#10;" and "&#13;" (written raw, a reader would turn
// them into blanks).
void vxlEscape(COruUString& text);
// `text` as it is put into an answer, in UTF-8: every character that XML
// 1.0 cannot carry at all (control characters other than tab, line feed and
// carriage return, unpaired surrogates, U+FFFE and U+FFFF) replaced by
// U+FFFD, then escaped by vxlEscape, so that whatever a data source or a
// parser message holds, the answer stays one well-formed document.
std::string vxlXmlText(const COruUString& text);
// The same for UTF-8 text.
std::string vxlXmlTextUtf8(const char* utf8);
// Undoes vxlEscape: the entities and character references it writes become
// their characters again.
void vxlUnescape(COruUString& text);
// True when `text` holds a character that vxlEscape changes.
bool vxlNeedsEscape(const COruUString& text);
// The request text as it may be logged: the value of every attribute named
// "password" (in any letter case, preceded by white space) emptied in place.
void vxlHidePasswords(COruUString& text);
