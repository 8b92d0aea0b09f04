/*
 * Moves both open streams back to byte 100, behind the headers.
 */
#include <cstdio>

#include "kellstreamio.h"
#include "shplib.h"

int ShapeRewind(ShapeFile* h) {
    if (h->shp)
        veloru_fseek(h->shp, 100, SEEK_SET);
    if (h->shx)
        veloru_fseek(h->shx, 100, SEEK_SET);
    return 0;
}
