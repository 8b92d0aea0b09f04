#pragma once

// What the tests that run the metadata service for real through kellhost
// share.

#include <string>
#include <sys/stat.h>

#include "HostTestKit.h"

namespace mdtest {

// Starts kellhost in `dir` with the built metadata service as its one
// component (one worker), on ports of the system's choosing; the install
// and output folders are made first.
inline bool startHost(hosttest::HostProcess& host, hosttest::TempDir& dir) {
    for (const char* d : {"install", "install/bin", "output"})
        mkdir(dir.file(d).c_str(), 0750);
    dir.write("host.xml",
              "<KELLHOST>\n  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n"
              "  <PATHS install=\"install/bin\" output=\"output\" services=\"services\" />\n"
              "  <LOG file=\"kellhost.log\" levels=\"31\" />\n"
              "  <COMPONENT name=\"MetadataServer\" library=\"" +
                  hosttest::env("KELLMD_LIBRARY") + "\" workers=\"1\" />\n</KELLHOST>\n");
    return host.start(dir.file("host.xml"), dir.path());
}

} // namespace mdtest
