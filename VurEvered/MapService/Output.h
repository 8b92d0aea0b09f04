#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "COruUString.h"
#include "OruObjectImpl.h"
#include "OutputNameManager.h"

class IMapBuffer;
class IOruServerOutputStream;
class OutputPlugins;

enum { ORU_IID_OUTPUT = 3002 };

// Turns finished map buffers into image files (or inline Base64 images of
// a streamed response): names the file, chooses the type and its settings,
// and hands the buffer to the output plug-ins. One per component.
//
// Files are created exclusively: an image never replaces a file that
// exists, so no two requests share a file. A name that a request gives
// (when the host allows requests to name output) is a bare file name in the
// entry's directory.
//
// Image files expire after the lifetime the component sets: when it writes
// a file, the object deletes the images whose lifetime has run out (by their
// time of last change) in the directories it has written to, at most once
// every tenth of the lifetime (a minute at most) per directory. It deletes
// only what the service made: files under generated names of this machine
// (of any service, from any process) with an extension the object wrote
// there, and files it wrote itself under a request's name, as long as they
// are the very files it wrote. Links, directories and other names stay.
class Output : public TOruObject<IOruObject, ORU_IID_OUTPUT>, public COruAllocated {
  public:
    Output();
    ~Output() override;

    // Not owned: the component keeps the plug-ins.
    void setOutputPlugins(OutputPlugins* plugins) { m_plugins = plugins; }
    OutputPlugins* getOutputPlugins() const { return m_plugins; }

    // The map entry (0); setDir and setBaseUrl also set every entry not
    // named explicitly.
    // Names keep only their last path component: files go to the entry's
    // directory.
    void setName(const COruUString& path) { m_names.setName(m_mapEntry, baseName(path)); }
    void setDir(const COruUString& dir);
    void setUrl(const COruUString& url);
    void setBaseUrl(const COruUString& url);
    int getName(COruUString& out) const { return m_names.getName(m_mapEntry, out); }
    int getUrl(COruUString& out) const { return m_names.getUrl(m_mapEntry, out); }
    // The legend entry (1).
    void setLegendName(const COruUString& path) { m_names.setName(m_legendEntry, baseName(path)); }
    void setLegendDir(const COruUString& dir) { m_names.setDir(m_legendEntry, dir, false); }
    void setLegendUrl(const COruUString& url) { m_names.setUrl(m_legendEntry, url); }
    void setLegendBaseUrl(const COruUString& url) { m_names.setBaseUrl(m_legendEntry, url, false); }
    int getLegendName(COruUString& out) const { return m_names.getName(m_legendEntry, out); }
    int getLegendUrl(COruUString& out) const { return m_names.getUrl(m_legendEntry, out); }
    // Any entry.
    int setNameForIndex(int index, const COruUString& path) {
        return m_names.setName(index, baseName(path));
    }
    int setDirForIndex(int index, const COruUString& dir) {
        return m_names.setDir(index, dir, false);
    }
    int setUrlForIndex(int index, const COruUString& url) { return m_names.setUrl(index, url); }
    int setBaseUrlForIndex(int index, const COruUString& url) {
        return m_names.setBaseUrl(index, url, false);
    }
    int getNameForIndex(int index, COruUString& out) const { return m_names.getName(index, out); }
    int getUrlForIndex(int index, COruUString& out) const { return m_names.getUrl(index, out); }

    // 1 when the entry's directory can be read and written.
    int checkPath() const { return checkPathForIndex(m_mapEntry); }
    int checkLegendPath() const { return checkPathForIndex(m_legendEntry); }
    int checkPathForIndex(int index) const;

    // The first part of generated names.
    void setService(const COruUString& name);
    // The type, when the plug-ins know it, with its extension; otherwise
    // type and extension stay.
    void setType(const COruUString& type);
    void setType(const char* type);
    const COruUString& getType() const { return m_type; }
    const COruUString& getExtension() const { return m_ext; }
    // The response stream of a streamed image (reference held), or null.
    void setStream(IOruServerOutputStream* stream);
    void setJpegQuality(int quality) { m_jpegQuality = quality; }
    void setPngCompression(int level) { m_pngCompression = level; }
    void setInterlacedGIF(int interlaced) { m_interlacedGif = interlaced ? 1 : 0; }
    int getJpegQuality() const { return m_jpegQuality; }
    int getPngCompression() const { return m_pngCompression; }
    int getInterlacedGIF() const { return m_interlacedGif; }
    int getDepth() const { return 32; }
    // Seconds an image file is kept (0: for ever; 600 by default).
    void setLifetime(long seconds) { m_lifetime = seconds < 0 ? 0 : seconds; }
    long getLifetime() const { return m_lifetime; }
    // Deletes the images whose lifetime has run out at `now` (seconds since
    // 1970) in the directories this object wrote to, when their turn has
    // come (`force`: now); the number deleted.
    int expireOld(long now, bool force = false);
    int getOutputMethod() const { return m_method; }
    void setOutputMethod(int method) { m_method = method; }

    // 1 when the image was written.
    int writeMapBuffer(IMapBuffer* buffer) { return writeBufferForIndex(m_mapEntry, buffer); }
    int writeLegendBuffer(IMapBuffer* buffer) { return writeBufferForIndex(m_legendEntry, buffer); }
    int writeBufferForIndex(int index, IMapBuffer* buffer);
    Output& operator<<(IMapBuffer* buffer) {
        writeMapBuffer(buffer);
        return *this;
    }
    // A new entry with the map directory and base URL; its index.
    int addOutputName();
    // Keeps the map and legend entries only.
    void resetNames() { m_names.resetNames(2); }

    // Everything a request may change: names, directories, URLs, the type
    // and the method. A component takes it before and puts it back after a
    // request so that nothing of one request reaches the next.
    struct State {
        std::vector<OutputNameManager::Entry> entries;
        COruUString type, ext, mapDir, mapUrl, mapBaseUrl;
        int method = 0;
    };
    State saveState() const;
    // No names, directories, URLs nor type; the file method.
    static State blankState();
    void restoreState(const State& state);

    // The last component of a path ('/' or '\\' separated).
    static COruUString baseName(const COruUString& path);

  private:
    int writeBufferToOutput(IMapBuffer* buffer, const COruUString& path, bool named);
    // Notes that a file is written to `file`'s directory with the current
    // extension.
    void noteDirectory(const std::string& file);

    // A directory this object writes images to, the extensions it wrote
    // there and when it was last swept.
    struct Written {
        std::string dir;
        std::vector<std::string> extensions;
        long swept = 0;
    };
    // A file written under a request's name: deleted only while it is the
    // same file.
    struct Named {
        std::string path;
        dev_t device;
        ino_t inode;
    };
    long m_lifetime = 600;
    std::vector<Written> m_written;
    std::vector<Named> m_named;

    COruUString m_service;
    COruUString m_machine;
    COruUString m_ext;
    OutputNameManager m_names;
    int m_mapEntry = 0;
    int m_legendEntry = 1;
    COruUString m_mapDir, m_mapUrl, m_mapBaseUrl;
    COruUString m_type;
    int m_method = 0;
    int m_jpegQuality = 85;
    int m_pngCompression = -1;
    int m_interlacedGif = 1;
    IOruServerOutputStream* m_stream = nullptr;
    OutputPlugins* m_plugins = nullptr;
};
