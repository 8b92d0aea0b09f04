#pragma once

typedef struct _cairo_font_face cairo_font_face_t;

// FreeType faces of the listed fonts, wrapped for cairo; the glyph cache of
// the library.
//
// Thread rules: each thread has faces of its own (its own FreeType library
// and face, so cairo's glyph caches are per thread too), made on first use
// from the font bytes the list shares read-only. Measuring and drawing text
// take no lock; only the first use of a font on a thread takes g_Mutex, to
// read the list. Clear makes every thread drop its faces on its next Get.
class hsGFaceCache {
  public:
    // The face for a font id (the default face when the id is not listed),
    // borrowed by the calling thread until its next Get after a Clear; null
    // when there is no face at all or its data cannot be read.
    static cairo_font_face_t* Get(unsigned long fontId);
    static void Clear();
    // Moves on with every Clear: what was worked out from the faces before
    // (text measures) no longer holds once it has moved.
    static unsigned Generation();
};
