#pragma once

#include <string>

// The file of a shapefile with an extension, as the directory spells it:
// `base` + `ext` when it exists, else the same with the extension in upper
// case, else the one entry of the directory whose name equals it ignoring
// case. Empty when there is none. Only the extension's case is tolerated;
// the base name is matched exactly.
std::string shpFindSideFile(const std::string& base, const char* ext);

// The same for several extensions at once, the directory read at most once
// for all of those that neither spelling finds: found[i] for exts[i].
void shpFindSideFiles(const std::string& base, const char* const* exts, int count,
                      std::string* found);
