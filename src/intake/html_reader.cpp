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
// Every cell and row held, kept or not yet, is spent from the workbook's budget, so a
// page of endless rows or of tables nested a million deep stops at the budget.
class TableHtml : public html::Handler {
public:
    explicit TableHtml(Budget& budget) : budget_(budget) {}
    std::vector<Rows> tables;
    bool given_up = false;  // an end tag arrived whose container was already closed

    void start_tag(std::string_view tag) override {
        if (stopped()) return;
        if (tag == "table") {
            // An inner table drops the outer one, so nesting holds nothing here; a page nested
            // without end is still no table export, and is stopped like any other file.
            if (!budget_.depth(++open_tables_, "")) return;
            table_ = Rows{};
        } else if (tag == "tr" && table_) {
            row_ = Row{};
        } else if ((tag == "td" || tag == "th") && row_) {
            cell_ = std::string{};
        }
    }

    void end_tag(std::string_view tag) override {
        if (stopped()) return;
        if ((tag == "td" || tag == "th") && cell_) {
            if (!row_) {
                given_up = true;
                return;
            }
            std::string t = text::trim(*cell_);
            cell_.reset();
            if (!budget_.cells(1, sheet_name()) || !budget_.text(t.size(), sheet_name())) return;
            row_->push_back(Cell{Text(t)});
        } else if (tag == "tr" && row_) {
            if (!table_) {
                given_up = true;
                return;
            }
            if (!budget_.cells(1, sheet_name())) return;
            table_->push_back(std::move(*row_));
            row_.reset();
        } else if (tag == "table") {
            if (open_tables_ > 0) --open_tables_;
            if (!table_) return;
            if (!table_->empty()) tables.push_back(std::move(*table_));
            table_.reset();
        }
    }

    void text(std::string_view piece) override {
        if (!cell_ || stopped()) return;
        cell_->append(piece);
        if (cell_->size() > CELL_TEXT_MAX) budget_.refuse(Limit::cell_text, sheet_name());
    }

private:
    bool stopped() const { return given_up || budget_.refused(); }
    // The table being read will be the next sheet, if it is ever closed.
    std::string sheet_name() const { return "表" + std::to_string(tables.size() + 1); }

    Budget& budget_;
    std::optional<Rows> table_;
    std::optional<Row> row_;
    std::optional<std::string> cell_;
    std::size_t open_tables_ = 0;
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
    Budget budget;
    return read_html_bytes(bytes, budget);
}

SheetList read_html_bytes(std::string_view bytes, Budget& budget) {
    std::string doc = decoded(bytes);
    if (doc.empty() || !contains_table_tag(doc)) return {};
    TableHtml collector(budget);
    html::tokenize(doc, collector);
    if (collector.given_up || budget.refused()) return {};
    SheetList out;
    for (auto& table : collector.tables) out.push_back(Sheet{"表" + std::to_string(out.size() + 1), std::move(table)});
    return out;
}

SheetList read_html_tables(const std::filesystem::path& path) {
    auto bytes = read_file(path);
    if (!bytes) return {};
    return read_html_bytes(*bytes);
}

}  // namespace hj::intake
