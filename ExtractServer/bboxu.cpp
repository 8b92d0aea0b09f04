/*
 * Grows a box to cover shapes. BBoxInit makes it empty, BBoxPoint widens it by one point, and the
 * functions for lines, multipoints and polygons pass their points down to BBoxPoint. BBoxInit has
 * to run before the first point.
 */
#include "shplib.h"

// Bounding boxes. Every comparison is strict: a coordinate replaces a bound
// only when it lies beyond it.

BBox* BBoxInit(BBox* box) {
    box->xmin = box->ymin = 1e30;
    box->xmax = box->ymax = -1e30;
    return box;
}

void BBoxPoint(BBox* box, const Point* p) {
    if (p->x < box->xmin)
        box->xmin = p->x;
    if (p->y < box->ymin)
        box->ymin = p->y;
    // Not an else branch: in an empty box the first point, say (3, 4), must set the minimum and
    // the maximum.
    if (p->x > box->xmax)
        box->xmax = p->x;
    if (p->y > box->ymax)
        box->ymax = p->y;
}

void BBoxMulti(BBox* box, const Multi* m) {
    for (int i = 0; i < m->count; ++i)
        BBoxPoint(box, &m->points[i]);
}

void BBoxLine(BBox* box, const Line* l) {
    for (int i = 0; i < l->count; ++i)
        BBoxPoint(box, &l->points[i]);
}

void BBoxPoly(BBox* box, const Poly* p) {
    for (int i = 0; i < p->count; ++i)
        BBoxLine(box, &p->lines[i]);
}

void BBoxUnion(BBox* a, const BBox* b) {
    if (b->xmin < a->xmin)
        a->xmin = b->xmin;
    if (b->ymin < a->ymin)
        a->ymin = b->ymin;
    if (b->xmax > a->xmax)
        a->xmax = b->xmax;
    if (b->ymax > a->ymax)
        a->ymax = b->ymax;
}
