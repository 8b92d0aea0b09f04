// The public shape and annotation entries implemented under their public
// names, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// The public header zel_shape.h declares them from this list (C linkage),
// exported from the library; the
// exported-symbol test of the library reads the same list. Define
// ZEL_ENTRY, include this file, undefine it.
// (No include guard: it is meant to be read more than once.)

// Narrow text forms in the default code page (no wide twin in the list).
ZEL_ENTRY(int, ZE_shape_generate_from_text, (const CHAR* text_shape, ZE_SHAPE shape),
          (text_shape, shape))
ZEL_ENTRY(int, ZE_shape_as_text, (ZE_SHAPE shape, LONG alloc_size, CHAR* text_shape),
          (shape, alloc_size, text_shape))
ZEL_ENTRY(int, ZE_shape_evaluate_CBM,
          (const ZE_CBM_INFO* info, const CHAR* scltext, BOOL* testresult),
          (info, scltext, testresult))
// text: room for 256 bytes.
ZEL_ENTRY(int, ZE_anno_get_text, (ZE_ANNO anno, CHAR* text), (anno, text))
ZEL_ENTRY(int, ZE_anno_set_text, (ZE_ANNO anno, const CHAR* text), (anno, text))
