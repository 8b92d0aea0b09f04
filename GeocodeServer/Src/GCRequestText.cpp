#include "GCRequestText.h"

#include <string>

#include <unicode/fmtable.h>

#include "COruUString.h"
#include "kellutil.h"

void gcReqLog(int level, const char* key, const COruString* argument) {
    if (argument) {
        Formattable a{COruUString(*argument)};
        printMsg(level, "kellgc", key, &a);
    } else {
        printMsg(level, "kellgc", key);
    }
}

COruString gcMatchKeyName(const COruString& stnFile) {
    std::string path(static_cast<const char*>(stnFile));
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return COruString(name.c_str());
}

COruString gcXmlValue(const COruString& text) {
    COruUString u(text);
    u.Escape();
    return COruString(u.toUTF8().c_str());
}

COruString gcIndexQuoted(const COruString& value) {
    std::string s(static_cast<const char*>(value));
    std::string out;
    for (char c : s)
        if (c != '"')
            out += c;
    return COruString(out.c_str());
}
