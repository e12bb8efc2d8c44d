// The command-line batch modes. Each takes the arguments after its flag and returns the
// process exit status; they print to standard output/error and open no window.
#pragma once

#include <string>
#include <vector>

namespace hj::cli {

using Args = std::vector<std::string>;

int dump(const Args& args);     // --dump FILE
int inspect(const Args& args);  // --inspect FILE...
int render(const Args& args);   // --render [--case PATH] --out DIR
int run(const Args& args);      // --run [--case PATH] [--out DIR] FILE...

}  // namespace hj::cli
