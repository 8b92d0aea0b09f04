/*
 * Writes finished image buffers through the output plug-ins, either as Base64 into a response
 * stream or into a file named by the name manager. A write settles the entry's name, passes the
 * type's options to the plug-ins and encodes; a file takes its final name only at the end. File
 * writes also record their directory and extension, by which the expiry sweep finds images past
 * their lifetime. The stream is released once a write has run, so it must be set again for the
 * next streamed image.
 */
#include "Output.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

#include "IMapBuffer.h"
#include "IOruServerOutputStream.h"
#include "ImageOutputStream.h"
#include "OutputPlugins.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

// A write-only stream over a file descriptor that it closes.
class OutputFileBuffer : public std::streambuf {
  public:
    explicit OutputFileBuffer(int fd) : m_fd(fd) { setp(m_area, m_area + sizeof m_area); }
    ~OutputFileBuffer() override { close(); }
    // Flushes and closes; false when any write failed.
    bool close() {
        // A second call, such as the destructor's after an explicit close, only returns the
        // recorded result. The descriptor number may belong to another file by then and must not
        // be closed again.
        if (m_fd < 0)
            return m_good;
        sync();
        if (::close(m_fd) != 0)
            m_good = false;
        m_fd = -1;
        return m_good;
    }

  protected:
    int sync() override {
        const char* p = pbase();
        std::ptrdiff_t left = pptr() - pbase();
        while (left > 0 && m_good) {
            ssize_t n = ::write(m_fd, p, static_cast<size_t>(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_good = false;
                break;
            }
            // write may take fewer bytes than offered: when 5000 of 8192 are taken, the loop goes
            // on with the other 3192.
            p += n;
            left -= n;
        }
        setp(m_area, m_area + sizeof m_area);
        return m_good ? 0 : -1;
    }
    int_type overflow(int_type c) override {
        if (sync() != 0)
            return traits_type::eof();
        // sync has just emptied the area, so there is room for the character that did not fit.
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

  private:
    int m_fd;
    bool m_good = true;
    char m_area[8192];
};

bool outputTypeIs(const COruUString& type, const char16_t* name) {
    return type.isEqualTo(COruUString(name));
}

// An image is written under a hidden name beside its own, "." + name +
// "." + six random characters, and takes its name only when complete.
const size_t kPartTail = 7;

// "/img/a.png" becomes "/img/.a.png.XXXXXX". Staying in the same directory keeps the later rename
// within one file system, and mkostemp replaces the six X's.
std::string partialName(const std::string& file) {
    const size_t slash = file.rfind('/');
    const size_t at = slash == std::string::npos ? 0 : slash + 1;
    return file.substr(0, at) + "." + file.substr(at) + ".XXXXXX";
}

// The name of the image a partial file was to become; empty for others.
std::string partialOf(const char* entry) {
    const std::string name = entry;
    // ".a.png.k3Xq9Z" has 13 characters and a dot at position 13 - 7 = 6, so the 5 characters
    // after the first dot, "a.png", are returned. The size test also ensures that at least one
    // character of the name remains.
    if (name.size() <= kPartTail + 1 || name[0] != '.' || name[name.size() - kPartTail] != '.')
        return std::string();
    return name.substr(1, name.size() - kPartTail - 1);
}

// Gives `from` the name `to` unless `to` exists: an existing file is never
// replaced.
bool renameNew(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean that the exclusive rename is unsupported. Others, such as an
    // existing target, are final; link also refuses an existing target, so the fallback keeps the
    // same rule.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the exclusive rename: a second link, then the
    // partial name goes.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

} // namespace

COruUString Output::baseName(const COruUString& path) {
    COruUString corrected(path);
    corrected.correctPath();
    int32_t slash = corrected.lastIndexOf(u'/');
    COruUString base;
    // For "/img/a.png" the last slash is at 4 and the length is 10, so the 10 - 4 - 1 = 5
    // characters from position 5 are taken.
    corrected.extract(slash + 1, corrected.length() - slash - 1, base);
    return base;
}

Output::Output() {
    getCompName(m_machine);
}

Output::~Output() {
    oruRelease(m_stream);
}

void Output::setDir(const COruUString& dir) {
    m_names.setDir(m_mapEntry, dir, true);
    m_mapDir = dir;
}

void Output::setUrl(const COruUString& url) {
    m_names.setUrl(m_mapEntry, url);
    m_mapUrl = url;
}

void Output::setBaseUrl(const COruUString& url) {
    m_names.setBaseUrl(m_mapEntry, url, true);
    m_mapBaseUrl = url;
}

int Output::checkPathForIndex(int index) const {
    bool ok = false;
    if (!m_names.checkPath(index, ok))
        return 0;
    return ok ? 1 : 0;
}

void Output::setService(const COruUString& name) {
    m_service = name;
    m_names.setNameComponents(m_service, m_machine);
}

void Output::setType(const COruUString& type) {
    std::string narrow = type.toUTF8();
    // A type that the plug-ins do not support, or any type while there are none, leaves the
    // earlier type and extension in force.
    if (m_plugins && m_plugins->supportedType(narrow.c_str())) {
        m_type = type;
        m_ext = COruUString(u".");
        m_ext.append(m_plugins->getDefaultExt(narrow.c_str()));
    }
    m_names.setExt(m_ext);
}

void Output::setType(const char* type) {
    COruUString t;
    t.setUTF8String(type ? type : "");
    setType(t);
}

void Output::setStream(IOruServerOutputStream* stream) {
    oruReplace(m_stream, stream);
}

// The new entry starts from the map's directory and base URL as they are now; setDir and
// setBaseUrl pass on only the map's entry index later.
int Output::addOutputName() {
    int index = m_names.addNameInfo();
    m_names.setDir(index, m_mapDir, false);
    if (!m_mapBaseUrl.isEmpty())
        m_names.setBaseUrl(index, m_mapBaseUrl, false);
    return index;
}

int Output::writeBufferForIndex(int index, IMapBuffer* buffer) {
    if (!buffer || index < 0 || index >= m_names.getCount())
        return 0;
    // Read before a name is generated, because the write needs to know whether the name was given:
    // given names are tracked separately for expiry.
    bool named = m_names.isSet(index) != 0;
    // A name given explicitly is a bare file name in the entry's directory.
    if (named) {
        COruUString path, dir;
        m_names.getName(index, path);
        m_names.getDir(index, dir);
        // Any directory part of the given name is dropped: "x/a.png" with the directory "/img" is
        // written as "/img/a.png".
        int32_t slash = path.lastIndexOf(u'/');
        COruUString base;
        path.extract(slash + 1, path.length() - slash - 1, base);
        COruUString full(dir);
        if (!full.isEmpty() && !full.endsWith(COruUString(u"/")))
            full.append(u"/");
        full.append(base);
        m_names.setName(index, full);
    }
    m_names.generateNextName(index, false);
    COruUString path;
    if (!m_names.getName(index, path))
        return 0;
    int result = writeBufferToOutput(buffer, path, named);
    // The entry is reset after a failed write too.
    m_names.reset(index);
    return result;
}

int Output::writeBufferToOutput(IMapBuffer* buffer, const COruUString& path, bool named) {
    if (!m_plugins)
        return 0;
    std::string type = m_type.toUTF8();
    if (outputTypeIs(m_type, u"JPG"))
        m_plugins->setJpegQuality(m_jpegQuality);
    else if (outputTypeIs(m_type, u"PNG") || outputTypeIs(m_type, u"PNG8") ||
             outputTypeIs(m_type, u"PNG24"))
        m_plugins->setPngCompression(m_pngCompression);
    else if (outputTypeIs(m_type, u"GIF"))
        m_plugins->setInterlacedGIF(m_interlacedGif);

    int result = 0;
    // Streaming needs both a stream and method 1; in other cases a file is written.
    if (m_stream && m_method == 1) {
        bool delivered;
        {
            ImageOutputStream image(m_stream);
            {
                // The inner scope ends the encoding stream first, which pushes the last Base64
                // group into `image`. Only then do the flush and `delivered` cover the whole
                // image.
                base64OutputStream encoded(&image);
                result = m_plugins->process(type.c_str(), buffer, encoded) ? 1 : 0;
            }
            image.flush();
            delivered = image.delivered();
        }
        if (!delivered)
            result = 0;
    } else {
        std::string file = path.toUTF8();
        // Noted before the sweep, so that a directory seen for the first time is swept in this
        // same call.
        noteDirectory(file);
        expireOld(long(std::time(nullptr)));
        // Written under a partial name in the same directory and renamed
        // when complete, so that no reader (nor a crash) sees half an
        // image under its name. An existing file is never replaced: a
        // generated name that exists already (a counter that came round)
        // is not retried here; the write fails and says so.
        std::string partial = file.empty() ? std::string() : partialName(file);
        int fd = partial.empty() ? -1 : mkostemp(&partial[0], O_CLOEXEC);
        // The early look for an existing file saves encoding an image that could not take its
        // name. A file may still appear meanwhile, so renameNew decides in the end.
        if (fd < 0 || access(file.c_str(), F_OK) == 0) {
            if (fd >= 0) {
                close(fd);
                unlink(partial.c_str());
            }
            printMsg(1, "kellms", "msgMS_E_IMGDIRNOTFOUND");
            oruRelease(m_stream);
            return 0;
        }
        struct stat identity;
        // mkostemp makes the file accessible to its owner only; 0644 lets other accounts read it.
        // The device and inode are taken here because they stay the same through the rename.
        const bool haveIdentity = fchmod(fd, 0644) == 0 && fstat(fd, &identity) == 0;
        OutputFileBuffer fileBuffer(fd);
        std::ostream out(&fileBuffer);
        result = m_plugins->process(type.c_str(), buffer, out) ? 1 : 0;
        out.flush();
        // Closed before the rename, so that an error reported only by the last flush or by close
        // still keeps the image from getting its name.
        if (!fileBuffer.close())
            result = 0;
        if (result && !renameNew(partial, file)) {
            printMsg(1, "kellms", "msgMS_E_IMGDIRNOTFOUND");
            result = 0;
        }
        // No half-written image stays behind.
        if (!result) {
            // Only given names are remembered one by one; generated names are recognised by their
            // pattern during the sweep.
            unlink(partial.c_str());
        } else if (named && haveIdentity) {
            m_named.push_back({file, identity.st_dev, identity.st_ino});
        }
    }
    oruRelease(m_stream);
    return result;
}

void Output::noteDirectory(const std::string& file) {
    const size_t slash = file.rfind('/');
    // The directory keeps its trailing slash; a bare file name counts as the current directory.
    const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    const std::string ext = m_ext.toUTF8();
    for (Written& w : m_written) {
        if (w.dir != dir)
            continue;
        for (const std::string& e : w.extensions)
            if (e == ext)
                return;
        w.extensions.push_back(ext);
        return;
    }
    // A bounded number of directories: the one written to longest ago goes.
    if (m_written.size() >= 64)
        m_written.erase(m_written.begin());
    // A sweep time of 0 means never swept, which makes the directory due at once.
    m_written.push_back({dir, {ext}, 0});
}

int Output::expireOld(long now, bool force) {
    // A lifetime of zero or less turns expiry off, even when forced.
    if (m_lifetime <= 0)
        return 0;
    // The pause between sweeps is a tenth of the lifetime, at most 60 seconds: 300 gives 30 and
    // 3600 gives 60. A lifetime below 10 gives 0, so each call sweeps.
    const long every = m_lifetime / 10 < 60 ? m_lifetime / 10 : 60;
    const std::string machine = OutputNameManager::cleanPart(m_machine).toUTF8();
    int removed = 0;
    bool swept = false;
    for (Written& w : m_written) {
        if (!force && w.swept != 0 && now < w.swept + every)
            continue;
        // Set before opening, so a directory that cannot be opened also waits for the next
        // interval.
        w.swept = now;
        swept = true;
        DIR* d = opendir(w.dir.c_str());
        if (!d)
            continue;
        while (struct dirent* e = readdir(d)) {
            // What a write that never finished left behind goes too.
            const std::string partial = partialOf(e->d_name);
            bool generated = false;
            // Two kinds match: names generated for this machine with a recorded extension, and
            // partial files whose final name ends in one.
            for (const std::string& ext : w.extensions)
                generated = generated ||
                            OutputNameManager::isGeneratedName(e->d_name, machine, ext) ||
                            (!partial.empty() && partial.size() > ext.size() &&
                             partial.compare(partial.size() - ext.size(), ext.size(), ext) == 0);
            if (!generated)
                continue;
            struct stat st;
            // Links are not followed and are not regular files, so a link with a matching name
            // stays. Going through the open directory's descriptor keeps the check and the removal
            // in the directory being listed.
            if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                continue;
            // With a lifetime of 300, a file last modified at 1000 goes from 1300 on.
            if (long(st.st_mtime) + m_lifetime <= now && unlinkat(dirfd(d), e->d_name, 0) == 0)
                ++removed;
        }
        closedir(d);
    }
    // The named files are looked at only when some directory was due, which holds their checks to
    // the same interval.
    if (!swept)
        return removed;
    // i moves on only when an entry stays, since erasing shifts the next one into its place. `n`
    // refers into the vector, so the unlink below has to come before the erase.
    for (size_t i = 0; i < m_named.size();) {
        const Named& n = m_named[i];
        struct stat st;
        // Only the file this object wrote: a file made later under the same
        // name is someone else's.
        if (lstat(n.path.c_str(), &st) != 0 || st.st_dev != n.device || st.st_ino != n.inode) {
            m_named.erase(m_named.begin() + long(i));
            continue;
        }
        if (long(st.st_mtime) + m_lifetime <= now) {
            if (unlink(n.path.c_str()) == 0)
                ++removed;
            m_named.erase(m_named.begin() + long(i));
            continue;
        }
        ++i;
    }
    return removed;
}

Output::State Output::blankState() {
    State s;
    s.entries.assign(2, OutputNameManager::Entry());
    return s;
}

// The stream, the quality settings and the records of written files are not part of the state, so
// restoring one does not stop earlier images from expiring.
Output::State Output::saveState() const {
    State s;
    s.entries = m_names.entries();
    s.type = m_type;
    s.ext = m_ext;
    s.mapDir = m_mapDir;
    s.mapUrl = m_mapUrl;
    s.mapBaseUrl = m_mapBaseUrl;
    s.method = m_method;
    return s;
}

void Output::restoreState(const State& state) {
    m_names.setEntries(state.entries);
    m_type = state.type;
    m_ext = state.ext;
    // The name manager is told the extension separately from its entries, so it must be passed
    // again to match m_ext.
    m_names.setExt(m_ext);
    m_mapDir = state.mapDir;
    m_mapUrl = state.mapUrl;
    m_mapBaseUrl = state.mapBaseUrl;
    m_method = state.method;
}
