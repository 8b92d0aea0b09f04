#pragma once

// The entry of the geocoding index service library.

class COruUString;
class IOruFeatureClass;
class IOruGCIndexService;

// The geocoding index service of `featureClass` for the index files of
// `style` in `directory`, found in the process-wide cache or made there,
// with one reference for the caller. `mode` 1 builds the indexes from all
// rows of the feature class (beside the live index file, which is replaced
// only when the new one is complete); any other mode opens existing ones.
// Null when the feature class or the directory is missing, or the indexes
// cannot be read or built.
extern "C" __attribute__((visibility("default"))) IOruGCIndexService*
createGCIndexService(IOruFeatureClass* featureClass, const COruUString& directory,
                     const char* style, int mode);
