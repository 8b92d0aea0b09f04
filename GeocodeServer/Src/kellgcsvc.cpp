#include "GCComponent.h"

// The one entry the plug-in exports.
IOruServerComponent* createORUServerComponent() {
    return new GCComponent();
}
