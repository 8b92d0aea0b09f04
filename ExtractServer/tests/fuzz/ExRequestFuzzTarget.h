#pragma once

// What the extract service decodes from a request, run on arbitrary bytes:
// the request text goes through the component's whole road (parsing,
// dispatch, the extract and service-information requests of a service over
// the test fixtures, the archive written and published), and every answer
// must be one well-formed VelXML document; a violation aborts. The archives
// a request makes are removed after it.

#include <cstddef>
#include <cstdint>
#include <string>

// Sets up the component and its service once; `fixtures` is the directory
// of the test shapefiles.
void exFuzzSetUp(const std::string& fixtures);
// One input; returns 0.
int exFuzzOne(const uint8_t* data, std::size_t size);
