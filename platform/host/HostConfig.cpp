/*
 * Reads the XML configuration into a HostConfig and refuses it at the first error, with a message.
 * `load` fixes the configuration directory first, because `resolve` builds on it, then walks the
 * root's children once in file order and checks at the end what must be present. An attribute left
 * out keeps the value its field already had, so the defaults are those of the struct. Fields are
 * stored as they are read: after a failed load the object may be partly filled and should not be
 * used.
 */
#include "HostConfig.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <strings.h>

#include "HostAuth.h"
#include "HostXml.h"

using xercesc::DOMElement;

namespace {

// Writes `out` only on success, so a caller's value survives a bad text.
bool hostConfigNumber(const std::string& text, long low, long high, long& out) {
    // strtol turns an empty text into 0 without complaint, which would pass wherever 0 is in
    // range.
    if (text.empty())
        return false;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be used up: "80x" stops at the x and is refused. Limits are inclusive.
    if (errno != 0 || !end || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

// Compares against ASCII ranges, so the result does not depend on the locale. At most 64 bytes.
bool hostConfigPlainName(const std::string& name) {
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-'))
            return false;
    return true;
}

// Any other text, such as "yes" or "on", counts as false and is not reported as an error.
bool hostConfigTrue(const std::string& text) {
    return strcasecmp(text.c_str(), "true") == 0 || text == "1";
}

// Reads a numeric attribute when present; false with `error` set when it is
// present and out of range.
bool hostConfigReadNumber(const DOMElement* element, const char* name, long low, long high,
                          long& out, std::string& error) {
    std::string value;
    // An absent attribute is a success that leaves `out` alone. Callers therefore load `out` with
    // the current value first and can store it back without asking whether the attribute was
    // there.
    if (!hostxml::attribute(element, name, value))
        return true;
    if (!hostConfigNumber(value, low, high, out)) {
        error = std::string("attribute ") + name + " must be a number from " + std::to_string(low) +
                " to " + std::to_string(high);
        return false;
    }
    return true;
}

bool hostConfigNameValue(const DOMElement* element, std::pair<std::string, std::string>& out,
                         std::string& error) {
    if (!hostxml::attribute(element, "name", out.first) || out.first.empty()) {
        error = "a PARAMETER or SETTING needs a name";
        return false;
    }
    // Only the name is required; a missing value is not an error.
    hostxml::attribute(element, "value", out.second);
    return true;
}

bool hostConfigUser(const DOMElement* element, std::vector<HostUserConfig>& users,
                    std::string& error) {
    // Filled locally and added to the list at the very end, so a refused user never gets into it.
    HostUserConfig u;
    // Basic credentials are split at the first ':', so a user "ann:x" could not be told from "ann"
    // with a password starting "x:".
    bool nameOk = hostxml::attribute(element, "name", u.name) && !u.name.empty() &&
                  u.name.size() <= 256 && u.name.find(':') == std::string::npos;
    // The cast matters: where char is signed, the bytes of a UTF-8 letter are negative and would
    // be taken for control characters.
    for (char c : u.name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            nameOk = false;
    if (!nameOk) {
        error = "a USER needs a name without ':' or control characters";
        return false;
    }
    std::string clear;
    // Refused even when a passwordhash is given too. The name has been checked by now, so it can
    // be put in the message.
    if (hostxml::attribute(element, "password", clear)) {
        // Said without the value.
        error = "the USER " + u.name +
                " gives a clear password: give its passwordhash (kellhost --hash-password)";
        return false;
    }
    // Compared exactly: "Ann" and "ann" are two users, unlike component names.
    for (const HostUserConfig& other : users)
        if (other.name == u.name) {
            error = "the USER " + u.name + " is configured twice";
            return false;
        }
    // Checking the hash here makes an unusable one fail the load instead of every login of that
    // user.
    if (!hostxml::attribute(element, "passwordhash", u.passwordHash) ||
        !HostAuth::isUsableHash(u.passwordHash)) {
        error = "the USER " + u.name +
                " needs a passwordhash: a salted crypt(3) hash (kellhost --hash-password)";
        return false;
    }
    hostxml::attribute(element, "role", u.role);
    users.push_back(u);
    return true;
}

} // namespace

// With the directory /etc/kell, "output" becomes /etc/kell/output, while /srv/maps stays as it is.
// An empty path stays empty, which lets `load` notice an empty PATHS attribute. Parts such as ".."
// are kept, and nothing is looked up on disk.
std::string HostConfig::resolve(const std::string& path) const {
    if (path.empty() || path[0] == '/' || configDir.empty())
        return path;
    return configDir + "/" + path;
}

// The pointer refers into `components` and is invalid once that vector grows.
const HostComponentConfig* HostConfig::findComponent(const std::string& name) const {
    for (const HostComponentConfig& c : components)
        if (strcasecmp(c.name.c_str(), name.c_str()) == 0)
            return &c;
    return nullptr;
}

bool HostConfig::load(const std::string& path, std::string& error) {
    char resolved[PATH_MAX];
    // Symbolic links are followed, so relative paths start from the directory of the real file. A
    // link /etc/host.xml to /opt/kell/conf/host.xml gives /opt/kell/conf.
    if (!realpath(path.c_str(), resolved)) {
        error = "cannot find the configuration file " + path;
        return false;
    }
    std::string full(resolved);
    // The resolved path is absolute, so a slash is found. For /host.xml the part before it is
    // empty and becomes "/"; left empty, it would make `resolve` return relative paths unchanged.
    configDir = full.substr(0, full.find_last_of('/'));
    if (configDir.empty())
        configDir = "/";

    hostxml::Document doc;
    std::string parseError;
    if (!doc.parseFile(full, parseError)) {
        error = full + ": " + parseError;
        return false;
    }
    DOMElement* root = doc.root();
    if (!hostxml::isNamed(root, "KELLHOST")) {
        error = full + ": the root element must be KELLHOST";
        return false;
    }
    bool havePaths = false;
    // Elements may come in any order. A second HTTP, ADMIN, PATHS or LOG element changes only the
    // attributes it gives.
    for (DOMElement* e = hostxml::firstElement(root); e; e = hostxml::nextElement(e)) {
        std::string value;
        long n = 0;
        if (hostxml::isNamed(e, "HTTP")) {
            // An empty address is ignored and the earlier one kept.
            if (hostxml::attribute(e, "address", value) && !value.empty())
                httpAddress = value;
            // The same three steps serve each number: load the current value, read and check it as
            // a long, then narrow it. The upper limit fits the field, so the narrowing loses
            // nothing.
            n = httpPort;
            if (!hostConfigReadNumber(e, "port", 0, 65535, n, error))
                return false;
            httpPort = static_cast<int>(n);
            n = static_cast<long>(maxRequestBytes);
            if (!hostConfigReadNumber(e, "maxrequestbytes", 1024, 1L << 30, n, error))
                return false;
            maxRequestBytes = static_cast<unsigned long>(n);
            n = requestTimeoutSeconds;
            if (!hostConfigReadNumber(e, "requesttimeout", 0, 86400, n, error))
                return false;
            requestTimeoutSeconds = static_cast<int>(n);
            n = static_cast<long>(maxBodyBytes);
            if (!hostConfigReadNumber(e, "maxbodybytes", 1024, 1L << 40, n, error))
                return false;
            maxBodyBytes = static_cast<unsigned long>(n);
            n = httpThreads;
            if (!hostConfigReadNumber(e, "threads", 1, 256, n, error))
                return false;
            httpThreads = static_cast<int>(n);
            // Each row ties an attribute to its inclusive range and to the field of this object it
            // sets. The lower limit decides whether 0 may be given: maxperclient="0" is taken,
            // keepalive="0" is refused. A new int limit needs only a row here and its field.
            struct {
                const char* name;
                long low, high;
                int* value;
            } limits[] = {
                {"headertimeout", 1, 3600, &headerTimeoutSeconds},
                {"keepalive", 1, 3600, &keepAliveSeconds},
                {"bodytimeout", 1, 3600, &bodyTimeoutSeconds},
                {"minbodyrate", 0, 1 << 30, &minBodyRate},
                {"maxconnections", 16, 1000000, &maxConnections},
                {"maxperclient", 0, 1000000, &maxPerClient},
                {"maxauthfailures", 0, 1000000, &maxAuthFailures},
            };
            for (const auto& l : limits) {
                n = *l.value;
                if (!hostConfigReadNumber(e, l.name, l.low, l.high, n, error))
                    return false;
                *l.value = static_cast<int>(n);
            }
            // When present it decides either way, so "false" also takes back an earlier "true".
            if (hostxml::attribute(e, "allowremote", value))
                allowRemote = hostConfigTrue(value);
        } else if (hostxml::isNamed(e, "ADMIN")) {
            // The default of -1 lies outside the accepted range: the port can be switched on by
            // giving one, but "-1" cannot be written. An ADMIN element without a port leaves it
            // off.
            n = adminPort;
            if (!hostConfigReadNumber(e, "port", 0, 65535, n, error))
                return false;
            adminPort = static_cast<int>(n);
            if (hostxml::attribute(e, "tokenfile", value) && !value.empty())
                adminTokenFile = resolve(value);
        } else if (hostxml::isNamed(e, "PATHS")) {
            havePaths = true;
            // Empty values are stored here and reported by the check after the loop.
            if (hostxml::attribute(e, "install", value))
                installPath = resolve(value);
            if (hostxml::attribute(e, "output", value))
                outputDir = resolve(value);
            if (hostxml::attribute(e, "services", value))
                servicesDir = resolve(value);
        } else if (hostxml::isNamed(e, "LOG")) {
            if (hostxml::attribute(e, "file", value) && !value.empty())
                logFile = resolve(value);
            n = logLevels;
            // A set of bits: 3 is 1 + 2, errors and warnings.
            if (!hostConfigReadNumber(e, "levels", 0, 255, n, error))
                return false;
            logLevels = static_cast<int>(n);
            // The log's size and age are long fields, so they are read in place without `n`.
            if (!hostConfigReadNumber(e, "maxbytes", 0, 1L << 40, logMaxBytes, error))
                return false;
            // The range check cannot express the gap between "no bound" and the least size: 512
            // passes it and is refused here.
            if (logMaxBytes != 0 && logMaxBytes < 1024) {
                error = "attribute maxbytes must be 0 or at least 1024";
                return false;
            }
            if (!hostConfigReadNumber(e, "maxage", 0, 366L * 86400, logMaxAgeSeconds, error))
                return false;
            n = logKeep;
            if (!hostConfigReadNumber(e, "keep", 0, 100, n, error))
                return false;
            logKeep = static_cast<int>(n);
        } else if (hostxml::isNamed(e, "DATA")) {
            // An empty root would stay empty through `resolve` and name no directory, so it is an
            // error.
            if (!hostxml::attribute(e, "root", value) || value.empty()) {
                error = "a DATA element needs a root";
                return false;
            }
            dataRoots.push_back(resolve(value));
        } else if (hostxml::isNamed(e, "ENGINE")) {
            std::pair<std::string, std::string> engine;
            // Both halves are needed because an instance is named by the pair, server first.
            if (!hostxml::attribute(e, "server", engine.first) || engine.first.empty() ||
                !hostxml::attribute(e, "instance", engine.second) || engine.second.empty()) {
                error = "an ENGINE element needs a server and an instance";
                return false;
            }
            engines.push_back(engine);
        } else if (hostxml::isNamed(e, "CAPABILITIES")) {
            // A later CAPABILITIES element replaces the text of an earlier one.
            capabilities = hostxml::text(e);
        } else if (hostxml::isNamed(e, "USER")) {
            if (!hostConfigUser(e, users, error))
                return false;
        } else if (hostxml::isNamed(e, "COMPONENT")) {
            HostComponentConfig c;
            if (!hostxml::attribute(e, "name", c.name) || !hostConfigPlainName(c.name)) {
                error = "a COMPONENT needs a name of letters, digits, '_' and '-'";
                return false;
            }
            // `c` is not in the list yet, so a match is an earlier component. Case is ignored:
            // "ImageServer" and "imageserver" clash.
            if (findComponent(c.name)) {
                error = "the component " + c.name + " is configured twice";
                return false;
            }
            if (!hostxml::attribute(e, "library", c.library) || c.library.empty()) {
                error = "the component " + c.name + " needs a library";
                return false;
            }
            // Only a library given with a slash is a path to resolve. A bare name is left alone,
            // since HostComponent searches for it, and a directory put in front would end that
            // search.
            if (c.library.find('/') != std::string::npos)
                c.library = resolve(c.library);
            n = c.workers;
            if (!hostConfigReadNumber(e, "workers", 1, 64, n, error))
                return false;
            c.workers = static_cast<int>(n);
            // Children keep their file order, and repeated names are all kept. An unknown element
            // fails the load, so a misspelt one does not go unnoticed.
            for (DOMElement* p = hostxml::firstElement(e); p; p = hostxml::nextElement(p)) {
                std::pair<std::string, std::string> nv;
                if (hostxml::isNamed(p, "PARAMETER")) {
                    if (!hostConfigNameValue(p, nv, error))
                        return false;
                    c.parameters.push_back(nv);
                } else if (hostxml::isNamed(p, "SETTING")) {
                    if (!hostConfigNameValue(p, nv, error))
                        return false;
                    c.settings.push_back(nv);
                } else {
                    error = "unknown element " + hostxml::utf8(p->getNodeName()) + " in COMPONENT";
                    return false;
                }
            }
            // Any spelling in upper or lower case and any value count as configured, so the
            // default is never added beside a setting the file already gives.
            bool haveRequestOutput = false;
            for (const auto& s : c.settings)
                if (strcasecmp(s.first.c_str(), "AllowRequestOutput") == 0)
                    haveRequestOutput = true;
            // Requests name no output files unless the configuration allows it.
            if (!haveRequestOutput)
                c.settings.emplace_back("AllowRequestOutput", "false");
            components.push_back(c);
        } else {
            error = "unknown element " + hostxml::utf8(e->getNodeName()) + " in KELLHOST";
            return false;
        }
    }
    // Checked after the walk because PATHS may stand anywhere among the elements. The three
    // directories have no defaults.
    if (!havePaths || installPath.empty() || outputDir.empty() || servicesDir.empty()) {
        error = "PATHS must give install, output and services";
        return false;
    }
    // Users, data roots and engines may be missing, but at least one component is required.
    if (components.empty()) {
        error = "no COMPONENT is configured";
        return false;
    }
    return true;
}
