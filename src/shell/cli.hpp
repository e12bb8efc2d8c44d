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
int analyze(const Args& args);        // --analyze [--out DIR] FILE...
int precheck(const Args& args);       // --precheck FILE...
int purge_reports(const Args& args);  // --purge-reports [DAYS]

// The one-line-per-mode help text (Chinese), and the unknown-option check of the command
// line: the first option that no mode or window option knows, or empty.
std::string help_text();
std::string unknown_option(const std::vector<std::string>& args);

}  // namespace hj::cli
