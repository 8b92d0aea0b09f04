#include "MetadataServer.h"

// The one entry the plug-in exports.
IOruServerComponent* createORUServerComponent() {
    return new MetadataServer();
}
