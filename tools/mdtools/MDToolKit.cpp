// The shared frame of the metadata catalogue's command-line programs.

#include "MDToolKit.h"

#include <cstdio>
#include <cstring>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

ZE_CONNECTION connection = nullptr;
char ORU_METADATA_SOURCE[256] = "OruMetadata";

bool mdGiven(int argc, char** argv, int position) {
    return position < argc && std::strcmp(argv[position], "#") != 0;
}

bool mdCopy(char* buffer, size_t size, const char* text) {
    const size_t length = std::strlen(text);
    if (length >= size)
        return false;
    std::memcpy(buffer, text, length + 1);
    return true;
}

std::string mdUtf8Instance(const char* server, const char* instance, const char* database) {
    std::string bare(instance);
    for (size_t at; (at = bare.find("port:")) != std::string::npos;)
        bare.erase(at, 5);
    return std::string("zel:") + server + ":" + bare + "/" + database +
           ";NLS_LANG=AMERICAN_AMERICA.UTF8;DB2CODEPAGE=1208";
}

bool mdStartXml() {
    try {
        XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize();
    } catch (const XERCES_CPP_NAMESPACE::XMLException& e) {
        char* message = XERCES_CPP_NAMESPACE::XMLString::transcode(e.getMessage());
        std::printf("ERROR - can't initialize XML parser : %s\n", message ? message : "");
        XERCES_CPP_NAMESPACE::XMLString::release(&message);
        return false;
    }
    return true;
}

bool printError(long code, const char*, ZE_STREAM stream) {
    if (code == 0 || code == ZE_FINISHED)
        return true;
    char text[ZE_ERR_MSG1_LEN] = {0};
    ZE_error_get_string(static_cast<LONG>(code), text);
    std::printf("\nError %ld: %s.\n", code, text);
    ZE_ERROR error;
    std::memset(&error, 0, sizeof error);
    int rc = -1;
    if (stream)
        rc = ZE_stream_get_ext_error(stream, &error);
    else if (connection)
        rc = ZE_connection_get_ext_error(connection, &error);
    if (rc == 0 && error.ext_error != 0) {
        error.err_msg1[ZE_ERR_MSG1_LEN - 1] = 0;
        std::printf("\next. error %ld: %s.\n", static_cast<long>(error.ext_error), error.err_msg1);
    }
    if (stream)
        ZE_stream_free(stream);
    return false;
}
