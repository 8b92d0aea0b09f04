#include "hsGFaceCache.h"

#include <atomic>
#include <unordered_map>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "GraphicGlobals.h"
#include "OruMutex.h"
#include "hsGFont.h"
#include "hsGGlobalFontList.h"

namespace {

const cairo_user_data_key_t kFaceKey = {};

// Bumped by Clear: a thread whose faces are older drops them.
std::atomic<unsigned> gFaceGeneration{0};

// Keeps the font bytes, the FreeType library and face alive as long as cairo
// holds the face. Each face has its own library: cairo may let go of a face
// on any thread, and a FreeType library serves one thread at a time.
struct FaceHolder {
    hsGFont::Data data;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

void destroyHolder(void* p) {
    FaceHolder* h = static_cast<FaceHolder*>(p);
    if (h->face)
        FT_Done_Face(h->face);
    if (h->library)
        FT_Done_FreeType(h->library);
    delete h;
}

// The faces of one thread.
struct ThreadFaces {
    unsigned generation = 0;
    std::unordered_map<unsigned long, cairo_font_face_t*> faces;

    void drop() {
        for (auto& kv : faces)
            cairo_font_face_destroy(kv.second);
        faces.clear();
    }
    ~ThreadFaces() { drop(); }
};

thread_local ThreadFaces t_faces;

// A cairo face over the font's bytes, or null.
cairo_font_face_t* makeFace(const hsGFont::Data& data, int logicalNumber) {
    if (!data || data->empty())
        return nullptr;
    FaceHolder* holder = new FaceHolder();
    holder->data = data;
    if (FT_Init_FreeType(&holder->library) != 0) {
        holder->library = nullptr;
        destroyHolder(holder);
        return nullptr;
    }
    if (FT_New_Memory_Face(holder->library, holder->data->data(), FT_Long(holder->data->size()),
                           logicalNumber, &holder->face) != 0) {
        holder->face = nullptr;
        destroyHolder(holder);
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
    return face;
}

} // namespace

cairo_font_face_t* hsGFaceCache::Get(unsigned long fontId) {
    ThreadFaces& mine = t_faces;
    const unsigned generation = gFaceGeneration.load(std::memory_order_acquire);
    if (mine.generation != generation) {
        mine.drop();
        mine.generation = generation;
    }
    auto it = mine.faces.find(fontId);
    if (it != mine.faces.end())
        return it->second;
    hsGFont::Data data;
    int logicalNumber = 0;
    {
        // The list and the font's bytes are read under the library lock; the
        // bytes are immutable once read and shared by every thread's face.
        OruMutexLock lock(g_Mutex);
        hsGGlobalFontList* list = hsGGlobalFontList::GetGlobalList();
        if (!list)
            return nullptr;
        hsGFont* font = list->FindByID(fontId);
        if (!font)
            font = list->GetDefaultFont();
        if (!font)
            return nullptr;
        data = font->GetData();
        logicalNumber = font->GetLogicalFontNumber();
    }
    cairo_font_face_t* face = makeFace(data, logicalNumber);
    if (face)
        mine.faces[fontId] = face;
    return face;
}

unsigned hsGFaceCache::Generation() {
    return gFaceGeneration.load(std::memory_order_acquire);
}

void hsGFaceCache::Clear() {
    gFaceGeneration.fetch_add(1, std::memory_order_acq_rel);
    t_faces.drop();
}
