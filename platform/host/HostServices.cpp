/*
 * Sorts request texts into administration commands and others, judges the answers to them, and
 * keeps service definitions on disk beside an in-memory map from service to component. The free
 * functions parse their text with hostxml::Document and keep no state between calls. In
 * HostServices the map and the files are separate: store and erase touch only files, set and
 * remove only the map, so a caller that wants them to agree must make both calls. One mutex guards
 * both, but for a single call at a time, so a sequence of calls is not atomic.
 */
#include "HostServices.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "HostXml.h"

using xercesc::DOMElement;

namespace {

bool hostServicesNamed(const xercesc::DOMNode* node, const char16_t* name) {
    if (!node || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        return false;
    // The same comparison as the request parser's: Unicode case folding.
    icu::UnicodeString actual(reinterpret_cast<const UChar*>(node->getNodeName()));
    return actual.caseCompare(icu::UnicodeString(name), U_FOLD_CASE_DEFAULT) == 0;
}

// Changes ASCII letters only. The bytes of a multi-byte UTF-8 character lie above 0x7F and pass
// through untouched.
std::string hostServicesUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace

// Returns at the first step that does not fit, so the fields tell how far it came. Unusable XML
// leaves wellFormed false with the reason in error; a frame other than ADMIN leaves admin false;
// an ADMIN frame with no command leaves command and name empty.
HostRequestInfo hostClassifyRequest(const std::string& body) {
    HostRequestInfo info;
    hostxml::Document doc;
    if (!doc.parse(body, info.error))
        return info;
    info.wellFormed = true;
    DOMElement* root = doc.root();
    // The frame is the first element below the root, as the parser takes it.
    DOMElement* frame = hostxml::firstElement(root);
    if (!hostServicesNamed(frame, u"ADMIN"))
        return info;
    info.admin = true;
    // The command: the frame's first element child, else the element after
    // the frame (the parser takes the second element of the document).
    DOMElement* command = hostxml::firstElement(frame);
    if (!command)
        command = hostxml::nextElement(frame);
    if (command) {
        info.command = hostServicesUpper(hostxml::utf8(command->getNodeName()));
        hostxml::attribute(command, "name", info.name);
    }
    return info;
}

// The name becomes one path component in fileOf, so '/' must stay outside the accepted set.
// Barring a leading '.' keeps out ".." and names that look like the temporary files of store. A
// name of 128 bytes passes, one of 129 does not.
bool hostIsServiceName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '.')
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.' || c == ' '))
            return false;
    return true;
}

// Looks at fixed depths only: the root itself, the children of a RESPONSE below the root, and the
// children of a GEOCODE inside that RESPONSE. An OK nested anywhere else does not count, and text
// that does not parse counts as a failure.
bool hostResponseIsOk(const std::string& response) {
    hostxml::Document doc;
    std::string error;
    if (!doc.parse(response, error))
        return false;
    DOMElement* root = doc.root();
    // The metadata service answers its administration commands with a bare
    // OK element.
    if (hostxml::isNamed(root, "OK"))
        return true;
    for (DOMElement* r = hostxml::firstElement(root); r; r = hostxml::nextElement(r)) {
        if (!hostxml::isNamed(r, "RESPONSE"))
            continue;
        for (DOMElement* c = hostxml::firstElement(r); c; c = hostxml::nextElement(c)) {
            if (hostxml::isNamed(c, "OK"))
                return true;
            // The geocoding service answers inside its GEOCODE element.
            if (hostxml::isNamed(c, "GEOCODE"))
                for (DOMElement* g = hostxml::firstElement(c); g; g = hostxml::nextElement(g))
                    if (hostxml::isNamed(g, "OK"))
                        return true;
        }
    }
    return false;
}

bool hostAsAddService(const std::string& body, std::string& out) {
    hostxml::Document doc;
    std::string error;
    if (!doc.parse(body, error))
        return false;
    // The hostxml helpers accept null and return null, so a missing frame ends in the command
    // check below.
    DOMElement* frame = hostxml::firstElement(doc.root());
    DOMElement* command = hostxml::firstElement(frame);
    if (!command)
        return false;
    if (hostServicesNamed(command, u"CHANGESERVICE")) {
        try {
            // The rename can throw a DOM exception, which becomes a plain false here. The command
            // pointer is not used afterwards; the whole document is written out instead.
            doc.get()->renameNode(command, nullptr, u"ADDSERVICE");
        } catch (...) {
            return false;
        }
    } else if (!hostServicesNamed(command, u"ADDSERVICE")) {
        return false;
    }
    return hostxml::serialize(doc.get(), out);
}

// ---- HostServices ------------------------------------------------------------

HostServices::HostServices(const std::string& folder) : m_folder(folder) {}

std::string HostServices::componentOf(const std::string& service) {
    // The name is returned as a copy, because a reference into the map would outlive the lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_owner.find(service);
    return it == m_owner.end() ? std::string() : it->second;
}

void HostServices::set(const std::string& service, const std::string& component) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A service has one owner: setting it again replaces the former component.
    m_owner[service] = component;
}

void HostServices::remove(const std::string& service) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_owner.erase(service);
}

// Joins the parts without checking them; the service must already satisfy hostIsServiceName.
std::string HostServices::fileOf(const std::string& component, const std::string& service) const {
    return m_folder + "/" + component + "/" + service + ".xml";
}

namespace {

bool hostServicesMakeDir(const std::string& dir, std::string& error) {
    // Makes one level only, which is why store calls this for the services folder before the
    // component's. EEXIST also arises for a plain file, so stat confirms that a directory is
    // there.
    if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st;
        if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return true;
    }
    error = "cannot make the services folder " + dir + ": " + std::strerror(errno);
    return false;
}

bool hostServicesWriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // One write may take fewer bytes than asked. If 6 of 10 are taken, the next round starts
        // at offset 6 with 4 left. Empty text succeeds without a write.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool HostServices::store(const std::string& component, const std::string& service,
                         const std::string& document, std::string& error) {
    // Held to the end, since two stores of the same service would use the same temporary name.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string dir = m_folder + "/" + component;
    if (!hostServicesMakeDir(m_folder, error) || !hostServicesMakeDir(dir, error))
        return false;
    std::string final = fileOf(component, service);
    std::string temp = dir + "/." + service + ".tmp";
    // A leftover from an interrupted store would make the O_EXCL open below fail.
    unlink(temp.c_str());
    // A definition holds the service's passwords: for the host's user only.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    // The umask can alter the mode given to open, so fchmod sets it exactly. The data is synced
    // before the rename, so that the final name is not given to contents still waiting to be
    // written. The && chain stops at the first failure, leaving its errno for the next line.
    bool ok = fchmod(fd, 0600) == 0 && hostServicesWriteAll(fd, document) && fsync(fd) == 0;
    // close and unlink may overwrite errno, so the first failure's code is kept for the message.
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    // Both names are in the same directory, so the rename replaces an older definition in one
    // step: a reader sees the old file or the new one. Until then a failure leaves the old
    // definition as it was.
    if (ok && rename(temp.c_str(), final.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        error = "cannot write " + final + ": " + std::strerror(saved);
        return false;
    }
    return true;
}

bool HostServices::erase(const std::string& component, const std::string& service,
                         std::string& error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string path = fileOf(component, service);
    // A file that is already gone counts as removed, so erasing twice succeeds.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = "cannot remove " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool HostServices::load(const std::string& component, const std::string& service,
                        std::string& document) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string path = fileOf(component, service);
    // A definition an earlier host left open to its group is closed.
    struct stat st;
    // The mask 077 picks the group and other bits: 0640 gives 040 and is tightened to 0600, while
    // 0600 gives 0 and is left alone. lstat keeps symbolic links out of this step.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        chmod(path.c_str(), 0600);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    document = text.str();
    return true;
}

std::vector<std::string> HostServices::stored(const std::string& component) {
    std::vector<std::string> names;
    std::lock_guard<std::mutex> lock(m_mutex);
    DIR* dir = opendir((m_folder + "/" + component).c_str());
    if (!dir)
        return names;
    while (struct dirent* e = readdir(dir)) {
        std::string file = e->d_name;
        // Names of four bytes or fewer have no stem before ".xml", and the size test also keeps
        // size() - 4 from wrapping below zero. For "roads.xml" the stem is the first 5 of 9 bytes.
        if (file.size() <= 4 || file[0] == '.' || file.compare(file.size() - 4, 4, ".xml") != 0)
            continue;
        std::string name = file.substr(0, file.size() - 4);
        if (hostIsServiceName(name))
            names.push_back(name);
    }
    closedir(dir);
    // readdir gives no particular order; sorting makes the result the same on every run.
    std::sort(names.begin(), names.end());
    return names;
}
