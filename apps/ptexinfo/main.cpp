/*
 * Passes the arguments, without the program name, to PtexInfo::run and exits with its status.
 */
#include <iostream>

#include "ptexinfo.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return PtexInfo::run(args, std::cout, std::cerr);
}
