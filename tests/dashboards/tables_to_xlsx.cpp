// Writes a table list (as a report page sends it) to a workbook, for the browser test of
// the tables export:   tables_to_xlsx <list.json> <out.xlsx>
// Prints the number of sheets, or the refusal on stderr with status 1.
#include <fstream>
#include <iostream>
#include <iterator>

#include "dashboards/front/excel_export.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tables_to_xlsx <list.json> <out.xlsx>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    hj::dash::front::ExcelResult r = hj::dash::front::write_tables_xlsx(hj::Json::parse(text), argv[2]);
    if (!r.error.empty()) {
        std::cerr << r.error << "\n";
        return 1;
    }
    std::cout << r.sheets << "\n";
    return 0;
}
