#pragma once

#include "COruUString.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"
#include "OruObjectImpl.h"

class IOruCoreProxy;
class IVxlDocument;
class IVxlParser;

// What the host hands a service component with a request, read the same way
// by every component: the streams, the capabilities, the service name, the
// locale and the settings "AllowResponsePath", "AllowRequestOutput" (both
// true unless "false") and "ForbiddenImageTypes".
struct CVxlRequestFrame {
    // Reads all of it; false without a proxy.
    bool read(IOruCoreProxy* proxy);
    // Gives the parser the request's locale, or its default one when the
    // host gave none.
    void setParserLocale(IVxlParser* parser);
    // Logs the parsed request as a VELXML request, the value of every
    // password attribute emptied, under `key` of `bundle` at `level`.
    static void logRequest(IVxlDocument* document, int level, const char* bundle, const char* key);

    TOruRef<IOruServerRequestStream> in;
    TOruRef<IOruServerOutputStream> out;
    COruUString capabilities;
    COruUString serviceName;
    bool hasServiceName = false;
    COruUString language;
    COruUString country;
    COruUString variant;
    bool hasLocale = false;
    COruUString forbiddenImageTypes;
    bool hasForbiddenImageTypes = false;
    bool allowResponsePath = true;
    bool allowRequestOutput = true;
};
