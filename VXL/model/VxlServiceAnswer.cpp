/*
 * Builds answers as UTF-8 strings from the inside out: an ERROR element is made first, optionally
 * put inside a wrapper, then framed by vxlAnswer. Messages and the machine name pass through
 * vxlXmlText, while bodies and wrapper names are inserted unchanged.
 */
#include "VxlServiceAnswer.h"

#include <cstdio>

#include "COruUString.h"
#include "VxlEscape.h"
#include "kellthread.h"
#include "kellutil.h"

const char kVxlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
const char kVxlImageServiceDeclaration[] = "<?xml version=\"1.0\"  encoding=\"UTF-8\"?>\r\n";

namespace {

// machine="..." processid="..." threadid="..."
std::string vxlWhere() {
    COruUString machine;
    getCompName(machine);
    char ids[96];
    // The format starts with the quote that closes the machine value. The name stays outside the
    // buffer, so its length does not matter: the fixed text and the longest numbers take under 60
    // of the 96 characters.
    std::snprintf(ids, sizeof ids, "\" processid=\"%d\" threadid=\"%lu\"", getProcessID(),
                  getThreadID());
    return "machine=\"" + vxlXmlText(machine) + ids;
}

} // namespace

std::string vxlAnswer(const std::string& body, const char* declaration) {
    // A null declaration is treated as an empty one, as std::string cannot be built from null.
    std::string text = declaration ? declaration : "";
    text += "<VELXML version=\"1.1\">\r\n<RESPONSE>\r\n";
    text += body;
    text += "\r\n</RESPONSE>\r\n</VELXML>\r\n";
    return text;
}

std::string vxlErrorElement(const COruUString& message) {
    return "<ERROR " + vxlWhere() + ">" + vxlXmlText(message) + "</ERROR>";
}

std::string vxlPlainErrorElement(const COruUString& message) {
    return "<ERROR>" + vxlXmlText(message) + "</ERROR>";
}

std::string vxlAdminError(const COruUString& message) {
    return "<ERROR code=\"1\" " + vxlWhere() + " message=\"" + vxlXmlText(message) + "\" />";
}

std::string vxlErrorAnswer(const COruUString& message, const char* declaration,
                           const char* wrapper) {
    std::string body = vxlErrorElement(message);
    // Null and "" both mean no wrapper.
    if (wrapper && *wrapper)
        body = std::string("<") + wrapper + ">\r\n" + body + "\r\n</" + wrapper + ">";
    return vxlAnswer(body, declaration);
}
