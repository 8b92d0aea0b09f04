/*
 * Writes a set of rule files into a temporary directory of its own, compiles them and runs text
 * through the result. compile() must come first, since the other accessors dereference the
 * standardizer it creates.
 */
#pragma once

#include <map>
#include <memory>
#include <string>

#include "MtchStanInternal.h"
#include "QmStan.h"

// Rule files written into a temporary directory and compiled there.
struct QmStanFiles {
    // Declared before std_ and so destroyed after it: the files outlast the standardizer.
    QmTempDir dir;
    std::unique_ptr<QmStandardizer> std_;

    // A one-process standardizer named T with a simple key and table.
    static std::string defaultDict() {
        return "\\FORMAT\\ SORT=N\nA1 C 20 S\nA2 C 20 S\nA3 C 20 S\nN1 N 6 S\n";
    }
    static std::string defaultTable() {
        return "MAIN MAIN W\nST ST T\nSTREET ST T\nAVE AVE T\nN N D\nNORTH N D\nAPT APT U\n";
    }
    void write(const std::string& name, const std::string& text) {
        qmWriteFile(dir.file(name), text);
    }
    // Compiles; the compile result.
    int compile(const std::string& pattern,
                const std::string& spec = "STANDARDIZE T\nRECORD 200\nINTERACTIVE\n",
                const std::string& dict = defaultDict(),
                const std::string& table = defaultTable()) {
        // All four files are written before the standardizer is built, because its constructor
        // compiles at once.
        write("T.stn", spec);
        write("T.DCT", dict);
        write("T.CLS", table);
        write("T.PAT", pattern);
        // Destroys any earlier standardizer, so references from s(), h() or printed() do not
        // survive a second compile.
        std_.reset(new QmStandardizer(dir.path(), "T.stn", "T"));
        return std_->compileResult;
    }
    QmStandardizer& s() { return *std_; }
    _asStanHandle* h() { return std_->stan; }
    const std::string& printed() { return std_->lib.printed; }
    bool said(const std::string& text) { return printed().find(text) != std::string::npos; }
    std::string run(const std::string& text) {
        int rc = std_->run(text);
        // A failing code 3 comes back as "<3>", which cannot be mistaken for "XX=value" fields.
        if (rc != 0)
            return "<" + std::to_string(rc) + ">";
        return std_->fields();
    }
};
