// The public entries of the error texts, one line each, in the form zelentry.h
// describes: ZEL_TRACED_ENTRY for an entry whose public form writes the call
// trace around its implementation, ZEL_API_ENTRY for one passing to its
// implementation (name with _API added); both public forms are made in
// clerror_public.cpp. The public header zel_errors.h declares the public entries
// from this list (C linkage), zelerror.h also the implementations; the
// library exports exactly these names, and its exported-symbol test reads
// the same list. Define the forms, include this file, undefine them.
// (No include guard: it is meant to be read more than once.)

// Copies the narrow text of code into text (room for ZE_ERR_MSG1_LEN chars):
// 0, -65 for a null buffer, -66 for a code without a text (text untouched).
ZEL_API_ENTRY(int, ZE_error_get_string, (LONG code, CHAR* text), (code, text))
// The same text widened to UTF-16 (room for ZE_ERR_MSG1_LEN units).
ZEL_API_ENTRY(int, ZE_error_get_stringW, (LONG code, WCHAR* text), (code, text))
