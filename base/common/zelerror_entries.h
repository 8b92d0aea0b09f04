// The public entries of zelerror.h, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// zelerror.h declares them from this list, exported from the library; the
// exported-symbol test of the library reads the same list. Define
// ZEL_ENTRY, include this file, undefine it.
// (No include guard: it is meant to be read more than once.)

// Copies the narrow text of code into text (room for ZE_ERR_MSG1_LEN chars):
// 0, -65 for a null buffer, -66 for a code without a text (text untouched).
ZEL_ENTRY(int, ZE_error_get_string, (LONG code, CHAR* text), (code, text))
// The same text widened to UTF-16 (room for ZE_ERR_MSG1_LEN units).
ZEL_ENTRY(int, ZE_error_get_stringW, (LONG code, WCHAR* text), (code, text))
