#pragma once

#include "IOruObject.h"

class COruUString;
class IOruServerOutputStream;
class IOruServerRequestStream;

// Everything the host knows of one request: its input and output streams,
// the host's capabilities text, the client's credentials, the request
// settings, the locale and the name of the service the request addresses.
//
// Virtual operations in slot order after those of IOruObject:
// getInputStream, getOutputStream, getCapabilities, getUserName, getPassword,
// getRole, getSetting, getLocale, getServiceName.
class IOruCoreProxy : public IOruObject {
  public:
    // The request stream and the response stream, each with a reference
    // added for the caller.
    virtual IOruServerRequestStream* getInputStream() = 0;
    virtual IOruServerOutputStream* getOutputStream() = 0;
    // The host's capabilities text, echoed by service information.
    virtual void getCapabilities(COruUString& capabilities) = 0;
    // The client's user name, password and role; nonzero when the host has
    // the value (the metadata service's users).
    virtual int getUserName(COruUString& name) = 0;
    virtual int getPassword(COruUString& password) = 0;
    virtual int getRole(COruUString& role) = 0;
    // The request setting `key` ("AllowResponsePath", "AllowRequestOutput",
    // "ForbiddenImageTypes" ...): nonzero when it exists.
    virtual int getSetting(const char* key, COruUString& value) = 0;
    // The request's locale: nonzero when one is given.
    virtual int getLocale(COruUString& language, COruUString& country, COruUString& variant) = 0;
    // The name of the service the request addresses: nonzero when the
    // request addresses one.
    virtual int getServiceName(COruUString& name) = 0;
};
