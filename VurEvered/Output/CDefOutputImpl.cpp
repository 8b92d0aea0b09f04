/*
 * Encodes a pixel buffer as JPG, GIF or PNG with the writer that fits the type name, and exports
 * the two entry functions for the plug-in. Each branch of process builds a writer and leaves the
 * common steps to defOutputWrite, passing a small function that applies the stored setting. Type
 * names are compared without regard to case.
 */
#include "CDefOutputImpl.h"

#include <strings.h>

#include "IOruPluginContext.h"
#include "OruImageWriters.h"

namespace {

// The length 5 is repeated in getCount and getType, and the names again in getDefaultExt and
// process, so a new type must be added in all of them.
const char* const kDefOutputTypes[5] = {"JPG", "GIF", "PNG8", "PNG24", "PNG"};

bool defOutputIs(const char* type, const char* name) {
    return strcasecmp(type, name) == 0;
}

// One writer over the buffer: refused before anything is written when it
// cannot encode the buffer; otherwise the context's pending text goes first.
template <class Writer, class Setting>
int defOutputWrite(Writer& writer, IOruPluginContext* context, std::ostream& out, Setting setting) {
    if (writer.hasError())
        return 0;
    if (context)
        context->beforeWritingEvent();
    setting(writer);
    out << writer;
    // This second check covers the encoding itself. A 0 from here can come after the pending text
    // and part of the image are already out.
    return writer.hasError() ? 0 : 1;
}

} // namespace

// The context may be null; otherwise it is held until the destructor releases it.
CDefOutputImpl::CDefOutputImpl(IOruPluginContext* context) : m_context(context) {
    if (m_context)
        m_context->addRef();
}

CDefOutputImpl::~CDefOutputImpl() {
    if (m_context)
        m_context->release();
}

IOruObject* CDefOutputImpl::queryInterface(long id) {
    if (id == ORU_IID_PLUGIN || id == ORU_IID_OUTPUTPLUGIN || id == 24) {
        addRef();
        return static_cast<IOutputPlugin*>(this);
    }
    return nullptr;
}

// The same object under its other interface. The added reference belongs to the caller, which must
// release it.
ITypeEnum* CDefOutputImpl::getSupportedTypes() {
    addRef();
    return static_cast<ITypeEnum*>(this);
}

const char* CDefOutputImpl::getType(int index) {
    return (index >= 0 && index < 5) ? kDefOutputTypes[index] : nullptr;
}

const char* CDefOutputImpl::getDefaultExt(const char* type) {
    if (!type)
        return nullptr;
    if (defOutputIs(type, "JPG"))
        return "jpg";
    if (defOutputIs(type, "GIF"))
        return "gif";
    if (defOutputIs(type, "PNG8") || defOutputIs(type, "PNG24") || defOutputIs(type, "PNG"))
        return "png";
    return nullptr;
}

int CDefOutputImpl::process(const char* type, std::ostream& out, const unsigned char* pixels,
                            int width, int height, int colorDepth, int hasTransparency,
                            int transColor, IColorTable* colors) {
    if (!type)
        return 0;
    try {
        if (defOutputIs(type, "JPG")) {
            JpegRenderer w(pixels, width, height, colorDepth, hasTransparency, transColor, colors);
            return defOutputWrite(w, m_context, out,
                                  [this](JpegRenderer& j) { j.setQuality(m_jpegQuality); });
        }
        if (defOutputIs(type, "GIF")) {
            GifRenderer w(pixels, width, height, colorDepth, hasTransparency, transColor, colors);
            return defOutputWrite(w, m_context, out,
                                  [this](GifRenderer& g) { g.setInterlaced(m_interlacedGif); });
        }
        // PNG8 asks the writer for 8 bits; PNG and PNG24 both ask for 24.
        const bool png8 = defOutputIs(type, "PNG8");
        if (png8 || defOutputIs(type, "PNG") || defOutputIs(type, "PNG24")) {
            PngRenderer w(pixels, width, height, colorDepth, hasTransparency, transColor, colors,
                          png8 ? 8 : 24);
            return defOutputWrite(w, m_context, out,
                                  [this](PngRenderer& p) { p.setCompression(m_pngCompression); });
        }
    } catch (...) {
        // A stream that throws: nothing more is written.
    }
    // Reached for an unknown type and after an exception, so neither gets past this function.
    return 0;
}

int initPlugin() {
    return 1;
}

IPlugin* createPlugin(IOruPluginContext* context) {
    CDefOutputImpl* plugin = new CDefOutputImpl(context);
    // The casts go by way of IOutputPlugin, and COutputPluginManager takes the same way back. The
    // caller owns the new object's first reference.
    return plugin ? static_cast<IPlugin*>(static_cast<IOutputPlugin*>(plugin)) : nullptr;
}
