// The filter shapes a thread keeps between a search's filter sets: the set
// freed last leaves its first shape's record and its shapes' point arrays
// (of a bounded room) for the next set's reader, made new as they are
// taken. Everything kept is the thread's own and is freed with it.
#pragma once

#include "zelshape.h"

// The record made again as ZES_shape_create(nullptr, ...) makes one: what it
// owns freed (its points, buffer, annotation and CAD), every value cleared,
// its reference set to a new reference's values. 0, or an engine code with
// the record cleared (its reference then may be null).
int ZES_shape_renew(ZE_SHAPE shape);

// A reader's filter shape: the record ZES_filter_array_free kept last in
// this thread, made new (ZES_shape_renew), or a new one. 0 or an engine code.
int ZES_filter_shape_create(ZE_SHAPE* shape);
// A filter shape's point arrays as ZES_shape_allocate_uncleared makes them,
// for a reader that writes every value: taken from the room the thread kept
// of the filter shapes freed before (at most 256 points an array) when it is
// large enough for each array asked for (pts_capacity then tells the room
// taken), else made anew.
int ZES_filter_shape_allocate(ZE_SHAPE shape, LONG count, int with_z, int with_m);

// The shape readers' allocate value for a filter's shape (CH_readf and the
// older form's reader over the socket): the arrays from
// ZES_filter_shape_allocate. Any other non-zero value makes them anew.
enum { ZES_ALLOCATE_FILTER_ROOM = 2 };
