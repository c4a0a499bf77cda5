// ptexinfo: prints what a Ptex file holds. The logic lives here so tests can run it in process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace PtexInfo {

// args excludes the program name. Returns the exit status: 0, 1 for a file or lookup that
// fails (one error line on err), 2 for a malformed command line.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace PtexInfo
