#include "intake/html_reader.hpp"

#include <optional>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "intake/file_bytes.hpp"
#include "intake/html_tokenizer.hpp"
#include "intake/text_decode.hpp"

namespace hj::intake {

namespace {

// The table collector: current table, row and cell, each open or closed, reacting to
// tags exactly so; a cell or row counts only when its end tag is seen.
class TableHtml : public html::Handler {
public:
    std::vector<std::vector<std::vector<std::string>>> tables;
    bool given_up = false;  // an end tag arrived whose container was already closed

    void start_tag(std::string_view tag) override {
        if (tag == "table") {
            table_ = std::vector<std::vector<std::string>>{};
        } else if (tag == "tr" && table_) {
            row_ = std::vector<std::string>{};
        } else if ((tag == "td" || tag == "th") && row_) {
            cell_ = std::string{};
        }
    }

    void end_tag(std::string_view tag) override {
        if (given_up) return;
        if ((tag == "td" || tag == "th") && cell_) {
            if (!row_) {
                given_up = true;
                return;
            }
            row_->push_back(text::trim(*cell_));
            cell_.reset();
        } else if (tag == "tr" && row_) {
            if (!table_) {
                given_up = true;
                return;
            }
            table_->push_back(std::move(*row_));
            row_.reset();
        } else if (tag == "table" && table_) {
            if (!table_->empty()) tables.push_back(std::move(*table_));
            table_.reset();
        }
    }

    void text(std::string_view piece) override {
        if (cell_) cell_->append(piece);
    }

private:
    std::optional<std::vector<std::vector<std::string>>> table_;
    std::optional<std::vector<std::string>> row_;
    std::optional<std::string> cell_;
};

std::string decoded(std::string_view bytes) {
    for (const char* enc : {"UTF-8", "GBK", "GB18030", "UTF-16"})
        if (auto t = decode_text(bytes, enc)) return *t;
    return decode_text(bytes, "LATIN1").value_or(std::string());
}

bool contains_table_tag(std::string_view s) {
    for (std::size_t i = s.find('<'); i != std::string_view::npos; i = s.find('<', i + 1)) {
        std::string_view t = s.substr(i + 1, 5);
        if (t.size() == 5 && (t[0] | 32) == 't' && (t[1] | 32) == 'a' && (t[2] | 32) == 'b' && (t[3] | 32) == 'l' &&
            (t[4] | 32) == 'e')
            return true;
    }
    return false;
}

}  // namespace

SheetList read_html_bytes(std::string_view bytes) {
    std::string doc = decoded(bytes);
    if (doc.empty() || !contains_table_tag(doc)) return {};
    TableHtml collector;
    html::tokenize(doc, collector);
    if (collector.given_up) return {};
    SheetList out;
    for (auto& table : collector.tables) {
        Sheet sheet{"表" + std::to_string(out.size() + 1), {}};
        for (auto& row : table) {
            Row r;
            r.reserve(row.size());
            for (auto& cell : row) r.emplace_back(std::move(cell));
            sheet.rows.push_back(std::move(r));
        }
        out.push_back(std::move(sheet));
    }
    return out;
}

SheetList read_html_tables(const std::filesystem::path& path) {
    auto bytes = read_file(path);
    if (!bytes) return {};
    return read_html_bytes(*bytes);
}

}  // namespace hj::intake
