#pragma once

#include <string>

// The file of a shapefile with an extension, as the directory spells it:
// `base` + `ext` when it exists, else the same with the extension in upper
// case, else the one entry of the directory whose name equals it ignoring
// case. Empty when there is none. Only the extension's case is tolerated;
// the base name is matched exactly.
std::string shpFindSideFile(const std::string& base, const char* ext);
