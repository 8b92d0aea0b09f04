#pragma once

// Files of the geocoding deliverables (index files, index definitions,
// styles, the index builder's configuration): opened without following
// symbolic links, read with a size bound, and written beside the live file
// under a private name, then renamed over it when complete.

#include <cstddef>
#include <string>

struct _mtchHandle;

// The largest definition, style or configuration file read (bytes).
enum { GC_MAX_XML_BYTES = 1 << 20 };

// The matching engine's file callback for index files: like fopen, but a
// symbolic link is never followed, only regular files are opened, and a
// file is created with mode 0644 less the umask.
void* gcFopenNoFollow(_mtchHandle* library, const char* path, const char* mode);
// Installs gcFopenNoFollow on `library`.
void gcInstallNoFollowOpen(_mtchHandle* library);

// Reads a whole regular file without following a symbolic link; false (with
// `error` set) when it cannot be opened, is not a regular file or is larger
// than `limit` bytes.
bool gcReadFile(const std::string& path, std::size_t limit, std::string& text, std::string& error);

// The directory part of a path ("" for a bare name) and its last component.
std::string gcDirName(const std::string& path);
std::string gcBaseName(const std::string& path);
// `directory` without trailing "/" (but "/" stays "/").
std::string gcTrimDir(const std::string& directory);

// The index file that an index definition names, resolved inside the index
// directory: a bare file name, or a path whose directory is the index
// directory itself. Any "..", ".", empty or otherwise placed name is
// refused (false).
bool gcResolveIndexFile(const std::string& indexDirectory, const std::string& named,
                        std::string& resolved);

// A new private directory beside `path` (in its directory), or "" when it
// cannot be made.
std::string gcMakeBuildDir(const std::string& path);
// Removes `directory` and the files directly in it.
void gcRemoveBuildDir(const std::string& directory);
// Writes `text` to a new file beside `target` (mkstemp), then commits it
// over `target` (gcCommitFile); false with `error` set when any step fails
// (the target is then unchanged).
bool gcWriteFileAtomically(const std::string& target, const std::string& text, std::string& error);
// Flushes the file at `path` to the disk, then renames it onto `target` and
// flushes the target's directory; false when any step fails.
bool gcCommitFile(const std::string& path, const std::string& target);
