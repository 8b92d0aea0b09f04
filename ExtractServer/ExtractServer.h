#pragma once

#include "COruUString.h"
#include "CVxlServiceComponent.h"

class IOruServerController;
class IOruServerOutputStream;
class IVxlParser;
class ZipOutput;

// The extract service component: the object through which the host uses
// the extract service. It keeps what lives as long as the service: the
// request parser, the services defined by administration requests, the
// archive writer and the size limit. Every request gets a RequestES, which
// reads the parsed document, does the work and writes the response.
//
// Parameters: "sizelimit" (kilobytes; the largest archive answered),
// "tempdirectory" (where the private directories of requests are made;
// $TMPDIR or /tmp by default; never inside a published directory) and
// "archivelifetime" (seconds an archive is kept in its published directory,
// 3600 by default, 0 for ever).
class ExtractServer : public CVxlServiceComponent {
  public:
    ExtractServer();
    ~ExtractServer() override;
    ExtractServer(const ExtractServer&) = delete;
    ExtractServer& operator=(const ExtractServer&) = delete;

    int initialize(IOruServerController* controller,
                   IOruServerComponentParameters* parameters) override;
    int process(IOruCoreProxy* proxy) override;

    // Writes a whole error response with the message (escaped) and finishes
    // the stream.
    void printError2(IOruServerOutputStream* out, const COruUString& message);

    // For tests.
    int getSizeLimit() const { return m_sizeLimit; }
    CVxlServiceShell* getServices() { return &m_shell; }
    ZipOutput* getZipOutput() const { return m_output; }

  private:
    IOruServerController* m_controller = nullptr;
    ZipOutput* m_output;
    IVxlParser* m_parser;
    int m_sizeLimit = -1;
};

extern "C" __attribute__((visibility("default"))) IOruServerComponent* createORUServerComponent();
