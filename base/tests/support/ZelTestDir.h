// A temporary directory for one test, removed with its contents at the end,
// and small file helpers.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class ZelTestDir {
  public:
    ZelTestDir() {
        char tmpl[] = "/tmp/zeltest.XXXXXX";
        // mkdtemp writes the chosen name into tmpl, which is why tmpl is a writable array. The
        // result points into it and is copied to path_ before it goes out of scope.
        char* d = mkdtemp(tmpl);
        path_ = d != nullptr ? d : "/tmp";
    }
    ~ZelTestDir() {
        // With an error code remove_all reports a failure instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // Not copyable: the first copy destroyed would remove the directory under the other.
    ZelTestDir(const ZelTestDir&) = delete;
    ZelTestDir& operator=(const ZelTestDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The name may hold subdirectories, which are made first. The temporary stream closes at the
    // end of its statement, so the file is complete when the path is returned.
    std::string write(const std::string& name, const std::string& text) const {
        std::string p = file(name);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

  private:
    std::string path_;
};

// Captures what a block writes to standard error.
class ZelStderrCapture {
  public:
    ZelStderrCapture() {
        // What was buffered before the capture goes to the old target first.
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(2);
        dup2(fileno(file_), 2);
    }
    // The first call also ends the capture by putting the saved descriptor back; a later call
    // returns the same text again.
    std::string text() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        std::string out;
        std::rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
            out.append(buf, n);
        return out;
    }
    ~ZelStderrCapture() {
        // Restores standard error when the test never asked for the text.
        text();
        std::fclose(file_);
    }

  private:
    FILE* file_;
    int saved_;
};
