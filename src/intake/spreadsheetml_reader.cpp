#include "intake/spreadsheetml_reader.hpp"

#include <charconv>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "intake/file_bytes.hpp"
#include "intake/rows_limited.hpp"
#include "intake/text_decode.hpp"
#include "intake/xml_stream.hpp"

namespace hj::intake {

namespace {

// Row and column positions beyond a worksheet's grid are not data but an attack on memory.
constexpr std::int64_t kMaxRowIndex = 1048576;
constexpr std::int64_t kMaxColIndex = 16384;

// Rows go through the same bounded walk as a worksheet part of a package: an index jump
// is a run of empty rows, so a jump to the grid's last row ends the sheet instead of
// materialising a million rows.
struct Worksheet {
    std::string name;
    bool has_table = false;
    RowsLimited rows;
    std::int64_t taken = 0;  // rows offered to the walk
    bool ended = false;      // the walk wants no more rows
};

// One Worksheet being read; depths are element depths in the document.
struct Context {
    std::size_t index = 0;  // into the collected worksheets, in document order of their start
    int ws_depth = 0;
    int table_depth = -1;
    bool table_open = false;
    int row_depth = -1;
    int cell_depth = -1;
    int data_depth = -1;
    bool data_seen = false;
    bool data_child = false;  // an element inside Data ended its leading text
    std::int64_t p = 0;       // row position
    Row row;
    std::string data;
    std::int64_t merge_across = 0;
};

class SsmlSink : public xml::Sink {
public:
    explicit SsmlSink(Budget& budget) : budget_(budget) {}
    std::vector<Worksheet> sheets;
    bool failed = false;
    xml::Parser* parser = nullptr;  // stopped once the sheets cannot be read

    // Nothing after a failure counts, so nothing after it is parsed.
    void fail() {
        failed = true;
        if (parser) parser->stop();
    }

    void start(std::string_view name, xml::Attrs a) override {
        int d = depth_++;
        if (failed) return;
        // The parser holds every open element: a document nested without end is stopped here.
        if (!budget_.depth(static_cast<std::size_t>(depth_), "")) return fail();
        bool ours = xml::namespace_of(name) == SSML_NS;
        std::string_view ln = ours ? xml::local_name(name) : std::string_view();
        if (ln == "Worksheet") {
            const char* n = a.get_exact(attr("Name"));
            std::string name = n ? n : "";
            // The budget's reason names the sheet as the auditor will see it.
            std::string shown = name.empty() ? "表" + std::to_string(sheets.size() + 1) : name;
            sheets.push_back({std::move(name), false, RowsLimited(&budget_, std::move(shown))});
            Context c;
            c.index = sheets.size() - 1;
            c.ws_depth = d;
            stack_.push_back(std::move(c));
            return;
        }
        if (stack_.empty()) return;
        Context& c = stack_.back();
        if (c.data_depth >= 0) {
            c.data_child = true;
            return;
        }
        if (ln == "Table" && d == c.ws_depth + 1 && !sheets[c.index].has_table) {
            sheets[c.index].has_table = true;
            c.table_depth = d;
            c.table_open = true;
        } else if (ln == "Row" && c.table_open && d == c.table_depth + 1) {
            c.row_depth = d;
            c.row.clear();
            if (auto idx = index_attr(a, "Index", kMaxRowIndex)) {
                c.p = *idx - 1;
                Worksheet& ws = sheets[c.index];
                if (ws.taken < c.p && !ws.ended && !failed) {
                    if (!ws.rows.take_blank(static_cast<std::size_t>(c.p - ws.taken))) ws.ended = true;
                    ws.taken = c.p;
                    if (budget_.refused()) fail();
                }
            }
        } else if (ln == "Cell" && c.row_depth >= 0 && d == c.row_depth + 1) {
            c.cell_depth = d;
            c.data_seen = false;
            c.data.clear();
            if (auto idx = index_attr(a, "Index", kMaxColIndex))
                if (static_cast<std::int64_t>(c.row.size()) < *idx - 1) c.row.resize(static_cast<std::size_t>(*idx - 1));
            c.merge_across = index_attr(a, "MergeAcross", kMaxColIndex).value_or(0);
        } else if (ln == "Data" && c.cell_depth >= 0 && d == c.cell_depth + 1 && !c.data_seen) {
            c.data_seen = true;
            c.data_depth = d;
            c.data_child = false;
        }
    }

    void end(std::string_view name) override {
        int d = --depth_;
        if (failed || stack_.empty()) return;
        Context& c = stack_.back();
        if (d == c.data_depth) {
            c.data_depth = -1;
        } else if (d == c.cell_depth) {
            c.cell_depth = -1;
            c.row.push_back(c.data.empty() ? Cell{} : Cell{Text(c.data)});
            if (!c.data.empty() && !budget_.text(c.data.size(), sheets[c.index].rows.sheet())) fail();
            // The merged places are implied nulls: they cost nothing, however wide the merge.
            c.row.resize(c.row.size() + static_cast<std::size_t>(c.merge_across));
            if (static_cast<std::int64_t>(c.row.size()) > kMaxColIndex) fail();
        } else if (d == c.row_depth) {
            c.row_depth = -1;
            add_row(sheets[c.index], std::move(c.row));
            c.row = Row{};
            ++c.p;
        } else if (d == c.table_depth) {
            c.table_open = false;
        } else if (d == c.ws_depth) {
            stack_.pop_back();
        }
        (void)name;
    }

    void text(std::string_view piece) override {
        if (failed || stack_.empty()) return;
        Context& c = stack_.back();
        if (c.data_depth >= 0 && !c.data_child && depth_ == c.data_depth + 1) c.data.append(piece);
    }

private:
    static std::string attr(std::string_view local) {
        std::string s(SSML_NS);
        s += xml::kNsSep;
        s += local;
        return s;
    }

    // A non-empty Index/MergeAcross attribute as a number; one that is no integer, or
    // lies beyond the grid, fails the whole reader.
    std::optional<std::int64_t> index_attr(xml::Attrs a, std::string_view local, std::int64_t max) {
        const char* v = a.get_exact(attr(local));
        if (!v || !*v) return std::nullopt;
        std::string t = text::trim(v);
        std::string_view s = t;
        if (!s.empty() && s[0] == '+') s.remove_prefix(1);
        std::int64_t n = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (ec != std::errc() || p != s.data() + s.size() || s.empty() || n > max) {
            fail();
            return std::nullopt;
        }
        return n;
    }

    void add_row(Worksheet& ws, Row&& r) {
        if (ws.ended || failed) return;
        ++ws.taken;
        if (!ws.rows.take(std::move(r))) ws.ended = true;
        if (budget_.refused()) fail();
    }

    Budget& budget_;

    int depth_ = 0;
    std::vector<Context> stack_;
};

// The encoding named by the XML declaration, or empty when there is none.
std::string declared_encoding(std::string_view doc) {
    if (!doc.starts_with("<?xml")) return {};
    auto end = doc.find("?>");
    if (end == std::string_view::npos) return {};
    std::string_view decl = doc.substr(0, end);
    auto pos = decl.find("encoding");
    if (pos == std::string_view::npos) return {};
    pos = decl.find_first_of("\"'", pos);
    if (pos == std::string_view::npos) return {};
    auto close = decl.find(decl[pos], pos + 1);
    if (close == std::string_view::npos) return {};
    return std::string(decl.substr(pos + 1, close - pos - 1));
}

bool parser_knows(std::string enc) {
    for (char& c : enc)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return enc.empty() || enc == "UTF-8" || enc == "UTF-16" || enc == "ISO-8859-1" || enc == "US-ASCII";
}

}  // namespace

SheetList read_spreadsheetml_bytes(std::string_view bytes) {
    Budget budget;
    return read_spreadsheetml_bytes(bytes, budget);
}

SheetList read_spreadsheetml_bytes(std::string_view bytes, Budget& budget) {
    SsmlSink sink(budget);
    xml::Options opt;
    opt.namespaces = true;
    auto parse = [&](std::string_view doc) {
        xml::Parser parser(sink, opt);
        sink.parser = &parser;
        bool ok = parser.feed(doc, true) || parser.stopped();
        sink.parser = nullptr;
        return ok;
    };
    std::string enc = declared_encoding(bytes);
    bool ok = false;
    if (parser_knows(enc)) {
        ok = parse(bytes);
    } else {
        // Encodings the parser does not know itself (GBK and the like) are converted first.
        auto utf8 = decode_text(bytes, enc);
        if (!utf8) return {};
        opt.encoding = "UTF-8";
        ok = parse(*utf8);
    }
    if (!ok || sink.failed) return {};
    SheetList out;
    for (auto& ws : sink.sheets) {
        if (!ws.has_table) continue;
        std::string name = ws.name.empty() ? "表" + std::to_string(out.size() + 1) : ws.name;
        out.push_back(finished_sheet(std::move(name), ws.rows));
    }
    return out;
}

SheetList read_spreadsheetml(const std::filesystem::path& path) {
    auto bytes = read_file(path);
    if (!bytes) return {};
    return read_spreadsheetml_bytes(*bytes);
}

}  // namespace hj::intake
