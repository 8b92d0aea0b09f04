/*
 * Writes the bytes to a uniquely named temporary file, hands its path to the document reader, and
 * removes the file whether or not the read succeeded.
 */
#include "VelDocumentFuzzTarget.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "VelDocument.h"

bool velFuzzDocument(const uint8_t* data, size_t size) {
    char path[] = "/tmp/velfuzzXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return false;
    bool ok = write(fd, data, size) == ssize_t(size);
    close(fd);
    if (ok) {
        vel::Document document;
        std::string error;
        ok = vel::readDocument(path, nullptr, document, error);
    }
    unlink(path);
    return ok;
}
