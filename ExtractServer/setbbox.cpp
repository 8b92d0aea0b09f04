/*
 * Stores a box as 32 little-endian bytes: xmin, ymin, xmax, ymax.
 */
#include "shplib.h"

void SetBBox(unsigned char* destination, const BBox* box) {
    SetLittleDbl8(destination, box->xmin);
    SetLittleDbl8(destination + 8, box->ymin);
    SetLittleDbl8(destination + 16, box->xmax);
    SetLittleDbl8(destination + 24, box->ymax);
}
