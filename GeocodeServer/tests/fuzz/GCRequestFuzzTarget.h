#pragma once

// What the geocoding service decodes from a request, run on arbitrary bytes:
// the request text goes through the component's whole road (parsing,
// dispatch, address and intersection requests and service information of a
// service over the census streets with their real indexes), and every answer
// must be one well-formed VelXML document; a violation aborts.

#include <cstddef>
#include <cstdint>

// Sets up the component and its service once, with the test kit's
// environment (the styles, the rules, the index builder, the fixtures);
// false when the indexes cannot be built.
bool gcFuzzSetUp();
// One input; returns 0.
int gcRequestFuzzOne(const uint8_t* data, std::size_t size);
