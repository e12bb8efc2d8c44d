// Prints what the .xls reader delivers for one file, as JSON:
// {"sheets": [{"name": ..., "rows": [[null | [kind, text], ...]]}]}
// so that a script can hold it against an independent reader.
#include <cstdio>
#include <iostream>

#include "core/json.hpp"
#include "core/value.hpp"
#include "intake/xls_reader.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: xls_dump FILE.xls\n", stderr);
        return 2;
    }
    hj::Json sheets = hj::Json::array();
    for (const hj::Sheet& sheet : hj::intake::read_xls(argv[1])) {
        hj::Json rows = hj::Json::array();
        for (const hj::Row& row : sheet.rows) {
            hj::Json cells = hj::Json::array();
            for (const hj::Cell& c : row) {
                if (hj::is_null(c))
                    cells.push_back(nullptr);
                else
                    cells.push_back(hj::Json::array({hj::cell_kind(c), hj::cell_text(c)}));
            }
            rows.push_back(std::move(cells));
        }
        sheets.push_back({{"name", sheet.name}, {"rows", std::move(rows)}});
    }
    std::cout << hj::Json{{"sheets", std::move(sheets)}}.dump() << "\n";
    return 0;
}
