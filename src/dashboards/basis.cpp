/*
 * Builds the parts of a figure's basis for the 读数依据 block: column names with their spreadsheet
 * letters, the labels worth listing, the rows record readers skip, and the card's figure as the
 * page shows it. Generators collect `Basis` values through `basis_of`, and `with_basis` then puts
 * one block into the page body.
 */
#include "dashboards/basis.hpp"

#include "core/text.hpp"
#include "intake/recognise.hpp"

namespace hj::dash {

// Counts in base 26 with no zero digit: each pass prepends a letter and then moves to c / 26 - 1.
// For 27: 'B', then c = 0 gives 'A', so the result is "AB".
std::string column_letter(int col) {
    std::string out;
    for (int c = col; c >= 0; c = c / 26 - 1) out.insert(out.begin(), static_cast<char>('A' + c % 26));
    return out;
}

// The outer loop runs over `fields`, so the output keeps the caller's order. `break` keeps only
// the first mapped entry for each field.
std::vector<std::string> basis_columns(const intake::FieldMapping& m, std::initializer_list<std::string_view> fields) {
    std::vector<std::string> out;
    for (std::string_view field : fields)
        for (const auto& [name, a] : m.mapping)
            if (name == field && a.col >= 0) {
                // A mapped column with no header in the file falls back to the field's own name.
                const std::string label(a.header.empty() ? field : std::string_view(a.header));
                out.push_back(label + " (" + column_letter(a.col) + ")");
                break;
            }
    return out;
}

std::string column_label(const Row& header, int col) {
    if (col < 0) return "";
    const std::string label = text::trim(cell_text(cell_at(header, static_cast<std::size_t>(col))));
    // A blank header cell still gets a readable name, "第 K 列", so the label never shows as just
    // "(K)".
    return (label.empty() ? "第 " + column_letter(col) + " 列" : label) + " (" + column_letter(col) + ")";
}

std::vector<std::string> named(std::initializer_list<std::string> labels) {
    std::vector<std::string> out;
    for (const std::string& l : labels)
        if (!l.empty()) out.push_back(l);
    return out;
}

std::size_t total_rows(std::span<const Row> rows, const intake::FieldMapping& m) {
    // The difference between two record counts over the same rows: one read with the third
    // argument set, one read with the default.
    return intake::record_rows(rows, m, true).size() - intake::record_rows(rows, m).size();
}

Basis basis_of(const ui::Kpi& card, std::vector<std::string> columns, std::size_t rows_used,
               std::vector<std::pair<std::string, std::size_t>> left_out, std::string note) {
    Basis b;
    b.figure = ui::untagged(card.label);
    // The card's value is either text or a number. Text is shown as it is; a number goes through
    // `fmt0`, the formatter the card itself uses, so the basis repeats the figure the user sees.
    const std::string* text = std::get_if<std::string>(&card.value);
    b.value = text ? ui::untagged(*text) : ui::fmt0(std::get<double>(card.value));
    b.unit = ui::untagged(card.unit);
    b.columns = std::move(columns);
    b.rows_used = rows_used;
    // Reasons that left out no rows are dropped, so the block lists only the reasons that actually
    // removed rows.
    std::erase_if(left_out, [](const auto& r) { return r.second == 0; });
    b.left_out = std::move(left_out);
    b.note = std::move(note);
    return b;
}

std::string with_basis(std::string html, const std::vector<Basis>& basis) {
    bool placed = false;
    for (std::size_t at = html.find(kBasisSlot); at != std::string::npos; at = html.find(kBasisSlot, at)) {
        // Only the first slot gets the block. Every later slot is replaced with nothing, so the
        // body ends with exactly one block and no slot markers.
        const std::string block = placed ? "" : ui::basis(basis);
        html.replace(at, kBasisSlot.size(), block);
        // The search resumes after the text just inserted, so a slot marker inside the block
        // cannot be found and replaced again.
        at += block.size();
        placed = true;
    }
    return html;
}

}  // namespace hj::dash
