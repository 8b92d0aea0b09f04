#pragma once

// What the feature service decodes from a request, run on arbitrary bytes:
// the request text goes through the component's whole road (parsing,
// dispatch, the feature, projection and service-information requests of a
// service over the test fixtures), and the password filter of the logged
// request text. Every answer must be one well-formed VelXML document or a
// binary feature stream that the test's own reader reads; a violation
// aborts.

#include <cstddef>
#include <cstdint>
#include <string>

// Sets up the component and its service once; `fixtures` is the directory
// of the test shapefiles.
void fsFuzzSetUp(const std::string& fixtures);
// One input; returns 0.
int fsFuzzOne(const uint8_t* data, std::size_t size);
