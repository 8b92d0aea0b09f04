// The plug-in entry of the map-document service.

#include "VelMapSrv.h"

extern "C" __attribute__((visibility("default"))) IOruServerComponent* createORUServerComponent() {
    return new VelMapSrv();
}
