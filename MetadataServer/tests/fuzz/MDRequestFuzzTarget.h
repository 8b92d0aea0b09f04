#pragma once

// What the metadata service reads from a request, run on arbitrary bytes:
// the request text goes through the component's whole road (parsing, the
// root and child look-ups, the configuration commands, the connection
// check of a service without a catalogue) and every answer must be one
// well-formed document; a violation aborts. No engine is reached: the
// controller makes no engine workspaces.

#include <cstddef>
#include <cstdint>

// Sets up the component once.
void mdFuzzSetUp();
// One input; returns 0.
int mdFuzzOne(const uint8_t* data, std::size_t size);
