#pragma once

// The built-in output plug-in of the image service: JPG, GIF, PNG8, PNG24
// and PNG through the renderer library's image writers.

#include "IOutputPlugin.h"
#include "ITypeEnum.h"
#include "OruObjectImpl.h"

class IOruPluginContext;

class CDefOutputImpl : public TOruRefCounted<IOutputPlugin>,
                       public ITypeEnum,
                       public COruAllocated {
  public:
    explicit CDefOutputImpl(IOruPluginContext* context);
    ~CDefOutputImpl() override;
    CDefOutputImpl(const CDefOutputImpl&) = delete;
    CDefOutputImpl& operator=(const CDefOutputImpl&) = delete;

    // One count for both faces.
    void addRef() override { TOruRefCounted::addRef(); }
    void release() override { TOruRefCounted::release(); }
    IOruObject* queryInterface(long id) override;
    IOruObject* clone() const override { return nullptr; }
    ITypeEnum* getSupportedTypes() override;
    int process(const char* type, std::ostream& out, const unsigned char* pixels, int width,
                int height, int colorDepth, int hasTransparency, int transColor,
                IColorTable* colors) override;
    const char* getDefaultExt(const char* type) override;
    int getCount() override { return 5; }
    const char* getType(int index) override;

    void setJpegQuality(int quality) { m_jpegQuality = quality; }
    void setPngCompression(int level) { m_pngCompression = level; }
    void setInterlacedGIF(int interlaced) { m_interlacedGif = interlaced; }

  private:
    IOruPluginContext* m_context;
    int m_jpegQuality = 85;
    int m_pngCompression = -1;
    int m_interlacedGif = 1;
};

// The entries every plug-in library exports; the image service library
// exports them for its built-in plug-in.
extern "C" {
__attribute__((visibility("default"))) int initPlugin();
__attribute__((visibility("default"))) IPlugin* createPlugin(IOruPluginContext* context);
}
