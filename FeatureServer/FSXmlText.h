#pragma once

// Text put into the feature service's XML answers (field names and values,
// messages, the host name): escaped by the request protocol's one escaping,
// and every character that XML 1.0 cannot carry at all (control characters
// other than tab, line feed and carriage return, unpaired surrogates,
// U+FFFE and U+FFFF) replaced by U+FFFD, so that whatever a data source or
// a parser message holds, the answer stays one well-formed document.

#include <string>

class COruUString;

// `text` made safe for XML content and attribute values, as UTF-8.
std::string fsXmlText(const COruUString& text);
// The same for UTF-8 text.
std::string fsXmlTextUtf8(const char* utf8);
