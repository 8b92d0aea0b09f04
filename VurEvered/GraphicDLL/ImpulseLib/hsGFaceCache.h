#pragma once

typedef struct _cairo_font_face cairo_font_face_t;

// FreeType faces of the listed fonts, wrapped for cairo; the glyph cache of
// the library. Callers hold g_Mutex.
class hsGFaceCache {
  public:
    // The face for a font id (the default face when the id is not listed),
    // borrowed until Clear; null when there is no face at all or its data
    // cannot be read.
    static cairo_font_face_t* Get(unsigned long fontId);
    static void Clear();
};
