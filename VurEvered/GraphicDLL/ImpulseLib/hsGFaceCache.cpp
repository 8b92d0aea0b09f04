#include "hsGFaceCache.h"

#include <unordered_map>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "GraphicGlobals.h"
#include "OruMutex.h"
#include "hsGFont.h"
#include "hsGGlobalFontList.h"

namespace {

FT_Library gLibrary = nullptr; // kept for the life of the process
std::unordered_map<unsigned long, cairo_font_face_t*> gFaces;
const cairo_user_data_key_t kFaceKey = {};

// Keeps the font bytes and the FreeType face alive as long as cairo holds the face.
struct FaceHolder {
    hsGFont::Data data;
    FT_Face face = nullptr;
};

void destroyHolder(void* p) {
    FaceHolder* h = static_cast<FaceHolder*>(p);
    if (h->face)
        FT_Done_Face(h->face);
    delete h;
}

} // namespace

cairo_font_face_t* hsGFaceCache::Get(unsigned long fontId) {
    OruMutexLock lock(g_Mutex);
    auto it = gFaces.find(fontId);
    if (it != gFaces.end())
        return it->second;
    hsGGlobalFontList* list = hsGGlobalFontList::GetGlobalList();
    if (!list)
        return nullptr;
    hsGFont* font = list->FindByID(fontId);
    if (!font)
        font = list->GetDefaultFont();
    if (!font)
        return nullptr;
    if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0) {
        gLibrary = nullptr;
        return nullptr;
    }
    FaceHolder* holder = new FaceHolder();
    holder->data = font->GetData();
    if (!holder->data || holder->data->empty() ||
        FT_New_Memory_Face(gLibrary, holder->data->data(), FT_Long(holder->data->size()),
                           font->GetLogicalFontNumber(), &holder->face) != 0) {
        delete holder;
        return nullptr;
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(holder->face, 0);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(face, &kFaceKey, holder, destroyHolder) !=
            CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        destroyHolder(holder);
        return nullptr;
    }
    gFaces[fontId] = face;
    return face;
}

void hsGFaceCache::Clear() {
    OruMutexLock lock(g_Mutex);
    for (auto& kv : gFaces)
        cairo_font_face_destroy(kv.second);
    gFaces.clear();
}
