// The public entries of zelerror.h, one line each, in the form zelentry.h
// describes: ZEL_API_ENTRY for an entry implemented under its name with _API
// added (its public entry made in clerror_public.cpp), ZEL_ENTRY for one
// implemented under its public name. zelerror.h declares them from this list,
// exported from the library; the exported-symbol test of the library reads
// the same list. Define ZEL_API_ENTRY and ZEL_ENTRY, include this file,
// undefine them.
// (No include guard: it is meant to be read more than once.)

// Copies the narrow text of code into text (room for ZE_ERR_MSG1_LEN chars):
// 0, -65 for a null buffer, -66 for a code without a text (text untouched).
ZEL_ENTRY(int, ZE_error_get_string, (LONG code, CHAR* text), (code, text))
// The same text widened to UTF-16 (room for ZE_ERR_MSG1_LEN units).
ZEL_API_ENTRY(int, ZE_error_get_stringW, (LONG code, WCHAR* text), (code, text))
