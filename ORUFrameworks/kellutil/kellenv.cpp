#include "kellenv.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CFormatter.h"
#include "COruUString.h"
#include "OruMutex.h"
#include "OruObjectImpl.h"
#include "kellfilertns.h"
#include "kellinit.h"
#include "kellstreamio.h"
#include "kellutil.h"

namespace {

const char kVersion[] = "9.2.3";
const char kFullBuild[] = "9.2.3.580";

// World files hold six numbers; a larger file is read only this far.
const long kMaxWorldFileBytes = 1L << 20;

// The blocks handed to putenv, newest first.
struct EnvNode {
    EnvNode* next;
    char* block;
};
EnvNode* g_envList = nullptr;
// Blocks whose list links shut-down freed. They are never freed themselves: a
// pointer that getenv handed out before a later value replaced the variable
// still points into its old block. The chain keeps them reachable.
EnvNode* g_envKept = nullptr;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

const char* variableName(const char* variable) {
    return variable && *variable ? variable : "PATH";
}

// The pieces of `text` between ':' characters, empty ones included.
std::vector<COruUString> splitPath(const COruUString& text) {
    std::vector<COruUString> parts;
    int32_t start = 0;
    const int32_t n = text.length();
    for (int32_t i = 0; i <= n; ++i) {
        if (i == n || text.charAt(i) == u':') {
            COruUString part;
            part.append(text, start, i - start);
            parts.push_back(part);
            start = i + 1;
        }
    }
    return parts;
}

// The value of an environment variable read as a file-system text; false when
// it is missing or empty.
bool readVariable(const char* name, COruUString& out) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return false;
    veloru_setFileSystemPath(out, value);
    return !out.isEmpty();
}

bool inEnvironment(const char* block) {
    for (char** e = environ; e && *e; ++e) {
        if (*e == block)
            return true;
    }
    return false;
}

void joinPath(COruUString& out, const COruUString& dir, const COruUString& name) {
    out = dir;
    if (out.isEmpty() || out.charAt(out.length() - 1) != u'/')
        out.append(static_cast<UChar>(u'/'));
    out.append(name);
}

} // namespace

const char* veloru_versionString() {
    return kVersion;
}

const char* veloru_buildString() {
    return std::strrchr(kFullBuild, '.') + 1;
}

const char* veloru_servicePackString() {
    return "";
}

int veloru_read_world_file(OruFile* stream, double values[6]) {
    if (!stream || !values)
        return 0;
    long size = veloru_streamSize(stream);
    if (size <= 0)
        return 0;
    if (size > kMaxWorldFileBytes)
        size = kMaxWorldFileBytes;
    std::unique_ptr<char[]> text(new (std::nothrow) char[size + 2]);
    if (!text)
        return 0;
    long got = veloru_fread(text.get(), 1, static_cast<size_t>(size), stream);
    if (got <= 0)
        return 0;
    text[got] = '\0';

    // Fields: the runs of non-white characters, a comma read as '.'.
    std::vector<std::string> fields;
    const char* p = text.get();
    while (*p) {
        while (*p && isSpace(*p))
            ++p;
        if (!*p)
            break;
        std::string field;
        while (*p && !isSpace(*p)) {
            field += *p == ',' ? '.' : *p;
            ++p;
        }
        fields.push_back(field);
        if (fields.size() == 6)
            break; // further fields are ignored
    }
    if (fields.size() < 6)
        return 0;

    COruUString language("en", static_cast<const char*>(nullptr));
    COruUString country("US", static_cast<const char*>(nullptr));
    COruUString variant;
    TOruRef<CFormatter> formatter(new CFormatter(language, country, variant));
    if (!formatter)
        return 0;
    int converted = 0;
    for (; converted < 6; ++converted) {
        COruUString field(fields[converted].c_str(), static_cast<const char*>(nullptr));
        if (!formatter->str2double(field, values[converted]))
            break;
    }
    return converted == 6 ? 6 : 0;
}

bool veloru_findFileInPath(COruUString& file, const char* variable) {
    if (file.isEmpty())
        return false;
    file.correctPath();
    if (veloru_isPathAbsolute(file))
        return true;

    COruUString name(file);
    int32_t slash = name.lastIndexOf(static_cast<UChar>(u'/'));
    if (slash > 0)
        name.remove(0, slash + 1);

    COruUString candidate;
    joinPath(candidate, COruUString(".", static_cast<const char*>(nullptr)), name);
    if (veloru_fileExists(candidate)) {
        COruUString cwd;
        veloru_getCWD(cwd);
        joinPath(file, cwd, name);
        return true;
    }

    COruUString path;
    if (!readVariable(variableName(variable), path))
        return false;
    path.correctPath();
    COruUString dot(".", static_cast<const char*>(nullptr));
    for (const COruUString& element : splitPath(path)) {
        if (element.isEmpty() || element.isEqualTo(dot))
            continue;
        joinPath(candidate, element, name);
        if (veloru_fileExists(candidate)) {
            file = candidate;
            return true;
        }
    }
    return false;
}

void veloru_addDirToPath(COruUString& directory, const char* variable, int append) {
    if (directory.isEmpty())
        return;
    directory.correctPath();
    const char* name = variableName(variable);
    COruUString path;
    if (!readVariable(name, path)) {
        veloru_putenv(directory, name);
        return;
    }
    path.correctPath();
    for (const COruUString& element : splitPath(path)) {
        if (!element.isEmpty() && element.isEqualTo(directory))
            return;
    }
    COruUString value;
    if (append) {
        value = path;
        value.append(static_cast<UChar>(u':'));
        value.append(directory);
    } else {
        value = directory;
        value.append(static_cast<UChar>(u':'));
        value.append(path);
    }
    veloru_putenv(value, name);
}

void veloru_putenv(COruUString& value, const char* name) {
    if (!name || !*name || std::strchr(name, '='))
        return;
    std::string utf8;
    value.toUTF8String(utf8);
    size_t nameLength = std::strlen(name);
    char* block = static_cast<char*>(oruMalloc(nameLength + 1 + utf8.size() + 1));
    if (!block)
        return;
    std::memcpy(block, name, nameLength);
    block[nameLength] = '=';
    std::memcpy(block + nameLength + 1, utf8.c_str(), utf8.size() + 1);
    if (putenv(block) != 0) {
        oruDelete(block);
        return;
    }
    EnvNode* node = static_cast<EnvNode*>(oruMalloc(sizeof(EnvNode)));
    if (!node)
        return; // the block stays in the environment, unrecorded
    node->block = block;
    OruMutex* lock = g_envMutex;
    if (lock)
        lock->lock();
    node->next = g_envList;
    g_envList = node;
    if (lock)
        lock->unlock();
}

void veloru_putenv(const char* value, const char* name) {
    COruUString text;
    if (value)
        veloru_setFileSystemPath(text, value);
    veloru_putenv(text, name);
}

void veloru_clearEnvList() {
    OruMutex* lock = g_envMutex;
    if (lock)
        lock->lock();
    while (g_envList) {
        EnvNode* node = g_envList;
        g_envList = node->next;
        // The environment still refers to the current blocks. A block that a
        // later value of its variable replaced may still be referred to by a
        // caller of getenv: it stays allocated too, kept on its link.
        if (inEnvironment(node->block)) {
            oruDelete(node);
        } else {
            node->next = g_envKept;
            g_envKept = node;
        }
    }
    if (lock)
        lock->unlock();
}
