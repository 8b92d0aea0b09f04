// The shared frame of the metadata catalogue's command-line programs.

#include "MDToolKit.h"

#include "MDIdxAlter.h"

#include <cstdio>
#include <cstring>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

// Sets up a command-line run and holds the two globals its steps share. Callers copy their
// arguments into fixed buffers first, because mdConnect rewrites the instance buffer and clears
// the password in place. It then starts the XML library before opening the connection, and
// printError later reads that same global connection.
ZE_CONNECTION connection = nullptr;
char ORU_METADATA_SOURCE[256] = "OruMetadata";

bool mdGiven(int argc, char** argv, int position) {
    return position < argc && std::strcmp(argv[position], "#") != 0;
}

bool mdCopy(char* buffer, size_t size, const char* text) {
    // The terminating zero needs a byte too, so a 256-byte buffer takes at most 255 characters.
    const size_t length = std::strlen(text);
    if (length >= size)
        return false;
    std::memcpy(buffer, text, length + 1);
    return true;
}

std::string mdUtf8Instance(const char* server, const char* instance, const char* database) {
    std::string bare(instance);
    // Each search restarts at the beginning, so a "port:" formed by joining the text around an
    // erased one is removed too. Server "h", instance "port:5100" and database "d" give
    // "zel:h:5100/d" before the settings.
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
    // The step name is dropped here and does not reach the report.
    return MDReportEngineError(code, connection, stream);
}

bool mdConnect(const char* server, char* instance, size_t instanceSize, const char* database,
               const char* user, char* password, size_t passwordSize, bool localCodePage,
               int* status) {
    if (localCodePage) {
        // Composed in a separate string because instance is both a source and the destination.
        const std::string composed = mdUtf8Instance(server, instance, database);
        if (!mdCopy(instance, instanceSize, composed.c_str())) {
            std::printf("\nERROR: The instance text is too long.\n");
            *status = 0;
            return false;
        }
    }
    if (!mdStartXml()) {
        *status = -1;
        return false;
    }
    ZE_ERROR error;
    std::memset(&error, 0, sizeof error);
    const long rc =
        ZE_connection_create(server, instance, database, user, password, &error, &connection);
    std::memset(password, 0, passwordSize);
    if (rc != 0) {
        // Cleared before reporting, since printError passes this global on.
        connection = nullptr;
        printError(rc, "ZE_connection_create", nullptr);
        std::printf("\nUnable to connect to database.\n");
        *status = -1;
        return false;
    }
    return true;
}
