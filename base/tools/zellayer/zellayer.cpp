// zellayer: shapefiles into engine layers, and the layers searched,
// described, listed and deleted (zellayer_tool.h).
#include <iostream>

#include "zellayer_tool.h"

int main(int argc, char** argv) {
    return zellayer::run(argc, argv, std::cout, std::cerr);
}
