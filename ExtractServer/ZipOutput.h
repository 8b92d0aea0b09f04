#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "COruUString.h"
#include "OruObjectImpl.h"

class COruUStringArray;

enum { ORU_IID_ZIPOUTPUT = 3002 };

// Names and builds the archive of one extract request. The component makes
// one and lends it to every request, which runs one at a time:
//
//   beginRequest                 forget everything of the request before
//   setService, setDir, setBaseUrl, (setName, setUrl)
//   makeTempDir                  a private directory (0700, made by mkdtemp
//                                below the temporary root, never inside the
//                                published directory) and the archive's name
//   claimFileName, getFullTempName   where each layer writes its files
//   compress                     the archive, built in the private directory
//   publish                      moved into the published directory under its
//                                name, created exclusively
//   removeTempDir                the private directory and what it holds
//
// Generated names are "<service>_<machine>_<process>_<thread>_<counter>_
// <random>" and the extension; the random part (64 bits) makes a name that
// nobody can guess before the response gives it. A name the request gives is
// a bare file name in the published directory. Archives published under
// generated names expire after the configured lifetime (expireOld).
class ZipOutput : public TOruObject<IOruObject, ORU_IID_ZIPOUTPUT>, public COruAllocated {
  public:
    enum Type { kTar = 0, kZip = 1, kCompressedTar = 2, kGzipTar = 3 };

    ZipOutput();
    // Copies the settings and names; the counter starts at 0, the temporary
    // directory, service name and base name are not copied.
    ZipOutput(const ZipOutput& other);
    ZipOutput& operator=(const ZipOutput& other);
    ~ZipOutput() override;
    IOruObject* clone() const override { return new ZipOutput(*this); }

    // Forgets the names, directory, URLs and service of the request before
    // (and removes a private directory it left).
    void beginRequest();
    void setService(const COruUString& name);
    // The published directory ('\\' becomes '/').
    void setDir(const COruUString& dir);
    void setBaseUrl(const COruUString& url);
    // The archive's name for this request: only its last path component is
    // kept, made a plain base name, in the published directory.
    void setName(const COruUString& path);
    void setUrl(const COruUString& url);
    // 0 tar, 1 zip, 2 compressed tar, 3 gzip-compressed tar: the extension
    // follows; other values change nothing. Only zip archives are written.
    void setType(int type);
    int getType() const { return m_type; }
    const COruUString& getExtension() const { return m_ext; }
    // Where private directories are made (empty: $TMPDIR, else /tmp).
    void setTempRoot(const COruUString& root) { m_tempRoot = root; }
    // Seconds a published archive is kept (0: for ever).
    void setLifetime(long seconds) { m_lifetime = seconds < 0 ? 0 : seconds; }
    long getLifetime() const { return m_lifetime; }

    COruUString& getName() { return m_archive; }
    COruUString& getUrl() { return m_url; }
    // The private directory of the request (empty before makeTempDir).
    COruUString& getTempName() { return m_tempDir; }
    const COruUString& getDir() const { return m_dir; }
    const COruUString& getBaseName() const { return m_baseName; }

    // 1 when the published directory can be read and written.
    int checkPath();
    // Names the archive (unless the request named it) and makes the private
    // directory; false with the message key in `errorKey`.
    bool makeTempDir(const char*& errorKey);
    // A base name for a layer's files, plain and not yet used by this
    // request (letter case ignored): "roads", then "roads_1" ...
    COruUString claimFileName(const COruUString& wanted);
    // path = the private directory joined with `file`.
    void getFullTempName(const COruUString& file, COruUString& path);
    // Deletes a file (or an empty directory); 1.
    int deleteFile(COruUString path);
    // Deletes the listed files, then the private directory; 1.
    int deletePath(COruUStringArray& files);
    // Builds the archive of the listed files in the private directory, then
    // deletes the listed files; nonzero when the archive was written whole.
    int compress(COruUStringArray& files);
    // The archive built by compress (empty before).
    const COruUString& getPrivateArchive() const { return m_privateArchive; }
    // Moves the archive into the published directory under getName(), never
    // replacing a file; a generated name that exists already gets a new
    // random part (getName and getUrl follow). 1, or 0 with `errorKey` set.
    int publish(const char*& errorKey);
    // Removes the private directory and everything in it.
    void removeTempDir();
    // Deletes archives of this service in the published directory whose
    // lifetime has run out at `now` (seconds since 1970): files with a
    // generated name of this service, and archives published under a
    // request's name by this object. The number deleted.
    int expireOld(long now);

    // The counter of generated names (0 to 999999; for tests).
    int getCounter() const { return m_counter; }
    void setCounter(int counter) { m_counter = counter < 0 || counter > 999999 ? 0 : counter; }

    // A generated archive name of `service` (for tests and expiry).
    static bool isGeneratedName(const std::string& file, const std::string& service,
                                const std::string& extension);
    // Only [A-Za-z0-9_.-], at most `limit` characters (may be empty).
    static std::string plainPart(const COruUString& text, size_t limit);

  private:
    void nextFile();
    void applyNames();
    std::string randomPart();

    int m_type = kZip;
    COruUString m_archive;
    COruUString m_tempDir;
    COruUString m_url;
    COruUString m_baseUrl;
    COruUString m_dir;
    COruUString m_computer;
    UChar m_separator = u'/';
    COruUString m_ext;
    int m_counter = 0;
    COruUString m_service;
    COruUString m_baseName;
    int m_nameGiven = 0;
    int m_urlGiven = 0;
    COruUString m_givenName;
    COruUString m_givenUrl;
    COruUString m_tempRoot;
    long m_lifetime = 3600;
    COruUString m_privateArchive;
    std::set<std::string> m_claimed;
    struct Published {
        std::string path;
        long time;
        dev_t device;
        ino_t inode;
    };
    std::vector<Published> m_published;
};
