// Writes the home page to the path given, for the page tests in a browser engine.
#include <cstdio>

#include "shell/home_page.hpp"
#include "shell/run_dir.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: home_page_dump OUT.html\n");
        return 2;
    }
    hj::shell::write_text(argv[1], hj::shell::home_html());
    return 0;
}
