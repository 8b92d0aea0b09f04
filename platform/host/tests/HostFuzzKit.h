#pragma once

// What the request-level fuzz harnesses of the service components share:
// whether an answer is one well-formed XML document (read by Xerces, which
// the caller has started), a private directory for the files a service
// writes, emptied after every input, and the abort that reports a broken
// answer with its request.

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>

namespace hostfuzz {

inline bool wellFormed(const std::string& answer) {
    xercesc::XercesDOMParser parser;
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    xercesc::HandlerBase errors; // throws on every error
    parser.setErrorHandler(&errors);
    try {
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(answer.data()),
                                          answer.size(), "answer", false);
        parser.parse(source);
    } catch (...) {
        return false;
    }
    return parser.getDocument() && parser.getDocument()->getDocumentElement();
}

// A new directory below /tmp (made once per name for the process).
inline std::string makeDir(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    const char* made = mkdtemp(&pattern[0]);
    return made ? std::string(made) : std::string();
}

// Removes the plain files directly inside `directory`.
inline void emptyDir(const std::string& directory) {
    DIR* d = opendir(directory.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || (e->d_name[1] != '\0' && e->d_name[1] != '.'))
            unlink((directory + "/" + e->d_name).c_str());
    closedir(d);
}

inline void check(bool ok, const char* service, const char* what, const std::string& request,
                  const std::string& answer) {
    if (ok)
        return;
    std::fprintf(stderr, "%s fuzz: %s\nrequest: %s\nanswer: %.2000s\n", service, what,
                 request.c_str(), answer.c_str());
    std::abort();
}

} // namespace hostfuzz
