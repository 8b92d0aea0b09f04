#pragma once

// The utility allocator, declared alone for headers that need nothing else
// of the utility library: the system allocator with a report of an
// exhausted heap (a failed call answers null after the report).

#include <cstddef>

void* oruMalloc(std::size_t size);
void* oruCalloc(std::size_t count, std::size_t size);
void* oruRealloc(void* p, std::size_t size);
void oruDelete(void* p);
