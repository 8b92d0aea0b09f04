#pragma once

// What the image service decodes from a request, run on arbitrary bytes: the
// request text goes through the component's whole road (parsing, dispatch,
// maps, legends, layer images and service information of the sample world
// service over the test fixtures, the images written to its output
// directory), and every answer must be one well-formed VelXML document; a
// violation aborts. The images a request writes are removed after it.

#include <cstddef>
#include <cstdint>
#include <string>

// Sets up the component and the sample service once: `source` is the
// project's source directory, `legend` the legend library.
void mapFuzzSetUp(const std::string& source, const std::string& legend);
// One input; returns 0.
int mapFuzzOne(const uint8_t* data, std::size_t size);
