#pragma once

// The one escaping of text written into XML by the request protocol and the
// service model.

class COruUString;

// Escapes `text` in place for an attribute value: "&", "'", '"', "<" and
// ">" become their entities, and TAB, LF and CR become the character
// references "&#9;", "&#10;" and "&#13;" (written raw, a reader would turn
// them into blanks).
void vxlEscape(COruUString& text);
// Undoes vxlEscape: the entities and character references it writes become
// their characters again.
void vxlUnescape(COruUString& text);
// True when `text` holds a character that vxlEscape changes.
bool vxlNeedsEscape(const COruUString& text);
// The request text as it may be logged: the value of every attribute named
// "password" (in any letter case, preceded by white space) emptied in place.
void vxlHidePasswords(COruUString& text);
