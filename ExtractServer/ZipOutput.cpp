/*
 * Takes an archive from its name through a private work directory to a published file, and later
 * deletes it when its time has run out. The setters for directory, URLs, name and type store their
 * value and let applyNames rebuild the archive's path and URL together. makeTempDir draws a fresh
 * base name, so the service has to be set before it. compress leaves its result in
 * m_privateArchive, where publish picks it up. Archives published under a requested name are
 * remembered in m_published across requests, because expireOld cannot tell them by their name.
 */
#include "ZipOutput.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "COruUStringArray.h"
#include "ExtractExtension.h"
#include "ZipCompressor.h"
#include "kellfilertns.h"
#include "kellthread.h"

namespace {

// The file-system form of a path ("" when it has none).
std::string zoFs(const COruUString& path) {
    // The empty string stands for failure in these helpers, and callers test for it before they
    // use the path.
    char fs[ORU_FS_PATH_MAX];
    if (path.isEmpty() || veloru_getFileSystemPath(path, fs) != 0)
        return std::string();
    return fs;
}

COruUString zoFromFs(const std::string& path) {
    COruUString out;
    veloru_setFileSystemPath(out, path.c_str());
    return out;
}

std::string zoRealPath(const std::string& path) {
    // realpath follows symbolic links and needs an existing path, so a missing directory also
    // gives "".
    char resolved[PATH_MAX];
    if (path.empty() || !realpath(path.c_str(), resolved))
        return std::string();
    return resolved;
}

bool zoInside(const std::string& inner, const std::string& outer) {
    if (inner.empty() || outer.empty())
        return false;
    if (inner == outer)
        return true;
    // The added '/' makes the comparison end at a component: "/srv/out2" is not inside "/srv/out".
    // The root already ends in one.
    const std::string prefix = outer == "/" ? outer : outer + "/";
    return inner.compare(0, prefix.size(), prefix) == 0;
}

// Copies a file into a new one created exclusively; false (and nothing
// left at `to`) when any step fails.
bool zoCopyExclusive(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        // publish reads errno after a failed copy to tell an existing target from other failures,
        // so close must not change it.
        const int saved = errno;
        close(in);
        errno = saved;
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // write may take fewer bytes than offered; the loop goes on from where it stopped. A
        // result of 0 counts as failure, which keeps the loop from running for ever.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    close(in);
    // Some file systems report a failed write only at close, so its result decides too.
    if (close(out) != 0)
        ok = false;
    if (!ok)
        unlink(to.c_str());
    return ok;
}

// The path with the extension in place of the last component's own one.
COruUString zoWithExtension(const COruUString& path, const COruUString& ext) {
    COruUString out(path);
    const int32_t slash = out.lastIndexOf(u'/');
    const int32_t dot = out.lastIndexOf(u'.');
    // A dot before the last '/' belongs to a directory: "/a.b/roads" gets the extension appended,
    // while "/a.b/roads.shp" has ".shp" replaced.
    if (dot >= 0 && dot > slash)
        out.truncate(dot);
    out.append(ext);
    return out;
}

} // namespace

ZipOutput::ZipOutput() : m_ext(u".zip") {
    // The machine name has to be there before nextFile, which builds it into the base name.
    getCompName(m_computer);
    nextFile();
}

// The private directory must not be shared with the copy, since each destructor removes the
// directory its object names. The list of published archives stays behind as well, so only the
// source expires those.
ZipOutput::ZipOutput(const ZipOutput& other)
    : TOruObject(other), COruAllocated(), m_type(other.m_type), m_archive(other.m_archive),
      m_url(other.m_url), m_baseUrl(other.m_baseUrl), m_dir(other.m_dir),
      m_computer(other.m_computer), m_separator(other.m_separator), m_ext(other.m_ext),
      m_counter(0), m_nameGiven(other.m_nameGiven), m_urlGiven(other.m_urlGiven),
      m_givenName(other.m_givenName), m_givenUrl(other.m_givenUrl), m_tempRoot(other.m_tempRoot),
      m_lifetime(other.m_lifetime) {}

ZipOutput& ZipOutput::operator=(const ZipOutput& other) {
    if (this == &other)
        return *this;
    // The directory held so far goes first, as this object alone would remove it. m_service,
    // m_baseName and m_published keep their own values.
    removeTempDir();
    m_type = other.m_type;
    m_archive = other.m_archive;
    m_url = other.m_url;
    m_baseUrl = other.m_baseUrl;
    m_dir = other.m_dir;
    m_computer = other.m_computer;
    m_separator = other.m_separator;
    m_ext = other.m_ext;
    m_counter = 0;
    m_nameGiven = other.m_nameGiven;
    m_urlGiven = other.m_urlGiven;
    m_givenName = other.m_givenName;
    m_givenUrl = other.m_givenUrl;
    m_tempRoot = other.m_tempRoot;
    m_lifetime = other.m_lifetime;
    return *this;
}

ZipOutput::~ZipOutput() {
    removeTempDir();
}

std::string ZipOutput::plainPart(const COruUString& text, size_t limit) {
    std::string out;
    // Each UTF-16 unit outside the plain set becomes one '_', so "Straße 5" gives "Stra_e_5". The
    // second pass then turns "a..b" into "a._b".
    for (int32_t i = 0; i < text.length() && out.size() < limit; ++i) {
        const UChar c = text.charAt(i);
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.';
        out.push_back(plain ? char(c) : '_');
    }
    // No parent step and no hidden file.
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == '.' && (i == 0 || out[i - 1] == '.' || out[i - 1] == '_'))
            out[i] = '_';
    return out;
}

std::string ZipOutput::randomPart() {
    unsigned char bytes[8];
    size_t got = 0;
    // getrandom may be interrupted by a signal or return fewer bytes than asked, so the loop
    // collects until all eight are there.
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    if (got < sizeof bytes) {
        // No random source: the clock's nanoseconds, the address of this
        // object and the counter still make the name hard to guess.
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        unsigned long long mix = (unsigned long long)ts.tv_nsec * 6364136223846793005ULL ^
                                 (unsigned long long)(uintptr_t)this ^
                                 ((unsigned long long)ts.tv_sec << 20) ^ (unsigned)m_counter;
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(mix >> (8 * i));
    }
    char text[17];
    // Each step writes two digits and a 0 that the next step overwrites; the last 0 falls in the
    // 17th place.
    for (size_t i = 0; i < sizeof bytes; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return std::string(text, 16);
}

void ZipOutput::nextFile() {
    char numbers[96];
    // With service "Roads", machine "gis-1", process 812, thread 140 and counter 5 the name is
    // "Roads_gis-1_812_140_5_" and 16 hex digits. The last four parts hold no '_' themselves,
    // which lets isGeneratedName split them off from the right even when the service or machine
    // name has one.
    std::snprintf(numbers, sizeof numbers, "_%d_%lu_%d_", getProcessID(), getThreadID(), m_counter);
    ++m_counter;
    if (m_counter > 999999)
        m_counter = 0;
    // The parts are kept apart by '_', each made plain.
    std::string base =
        plainPart(m_service, 48) + "_" + plainPart(m_computer, 48) + numbers + randomPart();
    m_baseName.setUTF8String(base.c_str());
    applyNames();
}

// Rebuilds both m_archive and m_url from the stored parts, so it can run after each change and in
// any order of the setters. It must also run after m_baseName changes, or the old name would stay
// in use.
void ZipOutput::applyNames() {
    if (!m_nameGiven) {
        m_archive = m_dir;
        // The separator is added only between two parts: an empty directory leaves a bare file
        // name, and one ending in '/' gets no second.
        if (!m_archive.isEmpty() && !m_archive.endsWith(COruUString(u"/")))
            m_archive.append(m_separator);
        m_archive.append(m_baseName);
        m_archive.append(m_ext);
    } else {
        m_archive = m_dir;
        if (!m_archive.isEmpty() && !m_archive.endsWith(COruUString(u"/")))
            m_archive.append(m_separator);
        m_archive.append(zoWithExtension(m_givenName, m_ext));
    }
    if (!m_urlGiven) {
        m_url = m_baseUrl;
        if (!m_url.endsWith(COruUString(u"/")))
            m_url.append(u'/');
        m_url.append(m_baseName);
        m_url.append(m_ext);
    } else {
        // Only the last path component's extension is replaced: a point in
        // the host part of the URL stays.
        COruUString url(m_givenUrl);
        const int32_t scheme = url.indexOf(COruUString(u"://"));
        const int32_t slash = url.lastIndexOf(u'/');
        if (scheme >= 0 && slash <= scheme + 2) {
            url.append(m_ext);
        } else {
            url = zoWithExtension(url, m_ext);
        }
        m_url = url;
    }
}

// Type, extension, temporary root, lifetime, counter and the list of published archives stay,
// since they belong to the object and not to one request.
void ZipOutput::beginRequest() {
    removeTempDir();
    m_dir.remove();
    m_baseUrl.remove();
    m_service.remove();
    m_nameGiven = m_urlGiven = 0;
    m_givenName.remove();
    m_givenUrl.remove();
    m_archive.remove();
    m_url.remove();
    m_privateArchive.remove();
    m_claimed.clear();
}

void ZipOutput::setService(const COruUString& name) {
    // The names are not rebuilt here: the service enters them through m_baseName, which the next
    // nextFile makes.
    m_service = name;
}

void ZipOutput::setDir(const COruUString& dir) {
    m_dir = dir;
    m_dir.correctPath();
    applyNames();
}

void ZipOutput::setBaseUrl(const COruUString& url) {
    m_baseUrl = url;
    applyNames();
}

void ZipOutput::setName(const COruUString& path) {
    COruUString corrected(path);
    corrected.correctPath();
    // Without a '/' the index is -1, so the extraction starts at 0 and takes the whole text.
    const int32_t slash = corrected.lastIndexOf(u'/');
    COruUString base;
    corrected.extract(slash + 1, corrected.length() - slash - 1, base);
    std::string plain = plainPart(base, 128);
    // A name with nothing but marks, such as one made from "..", would say nothing, so a fixed
    // word takes its place.
    if (plain.empty() || plain.find_first_not_of("_.") == std::string::npos)
        plain = "extract";
    m_givenName.setUTF8String(plain.c_str());
    m_nameGiven = 1;
    applyNames();
}

void ZipOutput::setUrl(const COruUString& url) {
    m_givenUrl = url;
    m_urlGiven = 1;
    applyNames();
}

void ZipOutput::setType(int type) {
    // Indexed by the values of enum Type, so the order here and there must agree.
    static const char16_t* const kExtensions[] = {u".tar", u".zip", u".tar.Z", u".tar.gz"};
    m_type = type;
    if (type >= 0 && type <= 3) {
        m_ext = COruUString(kExtensions[type]);
        applyNames();
    }
}

int ZipOutput::checkPath() {
    const std::string dir = zoFs(m_dir);
    struct stat st;
    if (dir.empty() || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    // Mode 6 asks for read (4) and write (2) together.
    return veloru_accessFile(m_dir, 6) == 0 ? 1 : 0;
}

bool ZipOutput::makeTempDir(const char*& errorKey) {
    // A second call in one request starts over: the earlier directory, its archive and the claimed
    // names are all given up.
    removeTempDir();
    m_privateArchive.remove();
    m_claimed.clear();
    // Draws the name again now that the service is set; the one made by the constructor was built
    // without it.
    nextFile();
    std::string root = zoFs(m_tempRoot);
    if (root.empty()) {
        const char* env = std::getenv("TMPDIR");
        // TMPDIR counts only when it is an absolute path, so the place does not depend on the
        // current directory.
        root = env && *env == '/' ? env : "/tmp";
    }
    // Both paths are resolved before they are compared, so a symbolic link cannot hide that the
    // root lies in the published directory. A root of "/srv/out/tmp" is refused when archives go
    // to "/srv/out".
    const std::string realRoot = zoRealPath(root);
    const std::string published = zoRealPath(zoFs(m_dir));
    // Files being written are never where the archives are served from.
    if (realRoot.empty() || (!published.empty() && zoInside(realRoot, published))) {
        errorKey = "msgCANNOTCREATEDIR";
        return false;
    }
    std::string pattern = realRoot + (realRoot == "/" ? "" : "/") + "kellexsvc_XXXXXX";
    // mkdtemp writes the chosen letters over the six X's, so it needs a writable buffer with a
    // closing 0.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data())) {
        errorKey = "msgCANNOTCREATEDIR";
        return false;
    }
    m_tempDir = zoFromFs(buffer.data());
    return true;
}

COruUString ZipOutput::claimFileName(const COruUString& wanted) {
    const std::string base = ExtractExtension::safeFileName(wanted).toUTF8();
    // Folds ASCII letters only, for the comparison; the name handed out keeps its case. Names
    // differing just in case would overwrite one another where a file system ignores it.
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return s;
    };
    std::string name = base;
    // The number is always added to the base and not to the last try: after "Roads", a wanted
    // "roads" gives "roads_1", and a third one "roads_2".
    for (int n = 1; m_claimed.count(lower(name)); ++n)
        name = base + "_" + std::to_string(n);
    m_claimed.insert(lower(name));
    COruUString out;
    out.setUTF8String(name.c_str());
    return out;
}

void ZipOutput::getFullTempName(const COruUString& file, COruUString& path) {
    // No private directory, no place to write: never a path of its own.
    if (m_tempDir.isEmpty()) {
        path.remove();
        return;
    }
    path = m_tempDir;
    path.addFile(ExtractExtension::safeFileName(file));
}

int ZipOutput::deleteFile(COruUString path) {
    veloru_deleteFile(path);
    return 1;
}

int ZipOutput::deletePath(COruUStringArray& files) {
    // The listed files are deleted one by one because they need not lie in the private directory.
    for (int i = 0; i < files.getCount(); ++i)
        deleteFile(files[i]);
    removeTempDir();
    return 1;
}

int ZipOutput::compress(COruUStringArray& files) {
    if (m_tempDir.isEmpty())
        return 0;
    // The archive sits beside the layers' files, so removeTempDir also clears one that was never
    // published.
    m_privateArchive = m_tempDir;
    m_privateArchive.addFile(COruUString(u"archive"));
    m_privateArchive.append(m_ext);
    ZipCompressor zip;
    // For a type other than kZip nothing is built and the result is 0, but the listed files are
    // deleted all the same.
    const bool ok = m_type == kZip && zip.compress(m_privateArchive, files);
    for (int i = 0; i < files.getCount(); ++i)
        deleteFile(files[i]);
    if (!ok) {
        deleteFile(m_privateArchive);
        // An empty path is how publish knows that there is no archive to move.
        m_privateArchive.remove();
    }
    return ok ? 1 : 0;
}

int ZipOutput::publish(const char*& errorKey) {
    const std::string from = zoFs(m_privateArchive);
    if (from.empty()) {
        errorKey = "msgCANNOTCREATEARCHIVE";
        return 0;
    }
    // Only a generated name that is already taken leads to another pass; every other outcome
    // returns or leaves the loop. The path is read again each time because nextFile changes
    // m_archive.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string to = zoFs(m_archive);
        if (to.empty()) {
            errorKey = "msgCANNOTCREATEARCHIVE";
            return 0;
        }
        // A hard link publishes the whole file at once and never replaces
        // one; across file systems the archive is copied into a file
        // created exclusively.
        int rc = link(from.c_str(), to.c_str());
        // EEXIST must not lead to the copy, as the name is taken either way. Other errors, such as
        // EXDEV between two file systems, may still let a copy through.
        if (rc != 0 && errno != EEXIST) {
            if (zoCopyExclusive(from, to))
                rc = 0;
        }
        if (rc == 0) {
            // After a link both names lead to the same file, so removing the private one leaves
            // the published archive whole.
            unlink(from.c_str());
            m_privateArchive.remove();
            // Generated names are found again by their form; a requested name has none, so its
            // path is noted with device and inode to recognise the very file later.
            if (m_nameGiven) {
                struct stat st;
                if (lstat(to.c_str(), &st) == 0)
                    m_published.push_back({to, long(std::time(nullptr)), st.st_dev, st.st_ino});
            }
            return 1;
        }
        // errno comes from link, or from the exclusive open in zoCopyExclusive when another
        // process took the name in between.
        if (errno != EEXIST)
            break;
        if (m_nameGiven) {
            errorKey = "msgARCHIVEEXISTS";
            return 0;
        }
        nextFile();
    }
    errorKey = "msgCANNOTCREATEARCHIVE";
    return 0;
}

void ZipOutput::removeTempDir() {
    const std::string dir = zoFs(m_tempDir);
    // Cleared before the work, so that a further call, such as the one from the destructor, finds
    // nothing to do.
    m_tempDir.remove();
    if (dir.empty())
        return;
    // Only what this object made lives there: the layers' files and the
    // archive, no subdirectories.
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            // Without AT_REMOVEDIR a subdirectory is not removed, and rmdir then fails and leaves
            // the directory in place.
            unlinkat(dirfd(d), e->d_name, 0);
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

bool ZipOutput::isGeneratedName(const std::string& file, const std::string& service,
                                const std::string& extension) {
    if (file.size() <= extension.size() ||
        file.compare(file.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    // For service "Roads", "Roads_gis-1_812_140_5_0123456789abcdef.zip" loses its extension, then
    // the hex part, 5, 140 and 812. What remains, "Roads_gis-1", must begin with "Roads_".
    std::string stem = file.substr(0, file.size() - extension.size());
    // ..._<pid>_<tid>_<counter>_<16 hex>
    auto takeLast = [&stem](std::string& part) {
        const size_t at = stem.rfind('_');
        if (at == std::string::npos)
            return false;
        part = stem.substr(at + 1);
        // The '_' goes along with the part, so the next call finds the one before it.
        stem.erase(at);
        return true;
    };
    std::string random, counter, thread, process;
    if (!takeLast(random) || !takeLast(counter) || !takeLast(thread) || !takeLast(process))
        return false;
    if (random.size() != 16 || random.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    for (const std::string* digits : {&counter, &thread, &process})
        if (digits->empty() || digits->find_first_not_of("0123456789") != std::string::npos)
            return false;
    const std::string prefix = service + "_";
    return stem.compare(0, prefix.size(), prefix) == 0;
}

int ZipOutput::expireOld(long now) {
    if (m_lifetime <= 0)
        return 0;
    int removed = 0;
    const std::string dir = zoFs(m_dir);
    // Names carry the service in this plain, shortened form, so the raw text would not match them.
    const std::string service = plainPart(m_service, 48);
    const std::string ext = m_ext.toUTF8();
    if (!dir.empty()) {
        if (DIR* d = opendir(dir.c_str())) {
            while (struct dirent* e = readdir(d)) {
                if (!isGeneratedName(e->d_name, service, ext))
                    continue;
                struct stat st;
                // Links are looked at themselves and not followed, and only regular files go on to
                // be deleted.
                if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !S_ISREG(st.st_mode))
                    continue;
                // With a lifetime of 3600 a file last changed at 1000 goes once now reaches 4600;
                // the entries below keep the same limit.
                if (long(st.st_mtime) + m_lifetime <= now && unlinkat(dirfd(d), e->d_name, 0) == 0)
                    ++removed;
            }
            closedir(d);
        }
    }
    // The index moves on only past an entry that stays, because erase brings the next one to the
    // same place.
    for (size_t i = 0; i < m_published.size();) {
        const Published& p = m_published[i];
        if (p.time + m_lifetime > now) {
            ++i;
            continue;
        }
        struct stat st;
        // Only the file this object published: a file made later under the
        // same name is someone else's.
        if (lstat(p.path.c_str(), &st) == 0 && st.st_dev == p.device && st.st_ino == p.inode &&
            unlink(p.path.c_str()) == 0)
            ++removed;
        // The entry goes whether or not the file was deleted, so there is no second try. The
        // reference p is no longer valid after this.
        m_published.erase(m_published.begin() + long(i));
    }
    return removed;
}
