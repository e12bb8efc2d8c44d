// Writes the dashboards' start page for the browser tests and for looking at it:
//   render_start_page <out-dir>   ->   <out-dir>/start.html
#include <fstream>
#include <iostream>

#include "dashboards/front/start_page.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: render_start_page <out-dir>\n";
        return 2;
    }
    std::ofstream out(std::string(argv[1]) + "/start.html", std::ios::binary);
    out << hj::dash::front::start_page_html();
    return out ? 0 : 1;
}
