#pragma once

// What the metadata service reads from a request, run on arbitrary bytes:
// the request text goes through the component's whole road and every answer
// must be one well-formed document; a violation aborts.
//
// With the test cluster at hand (scripts/pg-test-cluster.sh; its env
// sourced) the component runs over an engine instance made for the process
// (ZelTestInstance.h): the service "books" has a connected catalogue, and
// every request that administers no service reaches it as a catalogue
// administrator does, so searches, publishing, gets and deletes run against
// real catalogue tables. Every request also goes to the service "catalogue",
// which the inputs may add, change and remove (over the process's instance
// only: no other engine is ever reached). Without the cluster only the roads
// that need no engine are walked. KELLMD_FUZZ_SHOW set prints the catalogue's
// answers.

#include <cstddef>
#include <cstdint>

// Sets up the component once.
void mdFuzzSetUp();
// One input; returns 0.
int mdFuzzOne(const uint8_t* data, std::size_t size);
// Whether the component runs over an engine instance.
bool mdFuzzHasEngine();
