#include "intake/xlsx_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <set>

#include "core/text.hpp"
#include "intake/file_bytes.hpp"
#include "intake/sheet_scan.hpp"
#include "intake/xml_stream.hpp"
#include "intake/zip_archive.hpp"

namespace hj::intake {

const std::string_view MINIMAL_STYLESHEET =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
    "<borders count=\"1\"><border/></borders>"
    "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf/></cellXfs>"
    "</styleSheet>";

namespace {

constexpr std::size_t kMaxPartBytes = 64u << 20;          // a workbook, styles or relationships part
constexpr std::size_t kMaxCellTextBytes = CELL_TEXT_MAX;  // one cell's stored text
constexpr int kMaxColumn = 18278;                         // "ZZZ"
constexpr std::int64_t kMaxRowNumber = 1 << 30;

std::mutex g_declared_mutex;
std::map<std::string, std::int64_t>& declared_record() {
    static std::map<std::string, std::int64_t> record;
    return record;
}

void record_declared(const std::string& key, std::int64_t size) {
    if (key.empty() || size <= DECLARE_ALERT) return;
    std::lock_guard lock(g_declared_mutex);
    auto& v = declared_record()[key];
    v = std::max(v, size);
}

// ---- small parsing helpers ------------------------------------------------------

template <class Int>
bool parse_int(std::string_view s, Int& out) {
    // Most are a few plain digits (string indexes, styles, row numbers, whole amounts),
    // summed here for less than from_chars costs; the rest go through it.
    if (!s.empty() && s.size() <= 9) {
        std::uint32_t v = 0;
        bool digits = true;
        for (char c : s) {
            auto d = static_cast<unsigned>(c) - '0';
            digits = digits && d <= 9;
            v = v * 10 + d;
        }
        if (digits && v <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
            out = static_cast<Int>(v);
            return true;
        }
    }
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// "AB12" -> column 28 (1-based) and row 12; either part may be absent (0).
bool parse_ref(std::string_view ref, int& col, std::int64_t& row) {
    col = 0;
    row = 0;
    std::size_t i = 0;
    while (i < ref.size() && ref[i] == '$') ++i;
    while (i < ref.size()) {
        char c = ref[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c < 'A' || c > 'Z') break;
        col = col * 26 + (c - 'A' + 1);
        if (col > kMaxColumn) return false;
        ++i;
    }
    while (i < ref.size() && ref[i] == '$') ++i;
    std::string_view digits = ref.substr(i);
    if (!digits.empty() && (!parse_int(digits, row) || row < 0)) return false;
    return true;
}

bool attr_true(const char* v) {
    if (!v) return false;
    std::string_view s(v);
    return s == "1" || s == "true" || s == "on";
}

std::string dir_of(std::string_view part) {
    auto slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// A relationship target resolved against the folder of the part that names it.
std::string resolve_target(std::string_view base_dir, std::string target) {
    for (char& c : target)
        if (c == '\\') c = '/';
    std::string joined = (!target.empty() && target[0] == '/') ? target.substr(1) : std::string(base_dir) + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        auto end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        std::string seg = joined.substr(start, end - start);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        start = end + 1;
    }
    return text::join(parts, "/");
}

// ---- sinks for the small parts ----------------------------------------------------

struct Relationship {
    std::string type;
    std::string target;  // resolved part name
};

class RelsSink : public xml::Sink {
public:
    explicit RelsSink(std::string base) : base_(std::move(base)) {}
    std::map<std::string, Relationship> rels;
    void start(std::string_view name, xml::Attrs a) override {
        if (xml::local_name(name) != "Relationship") return;
        const char* id = a.get("Id");
        const char* target = a.get("Target");
        const char* mode = a.get("TargetMode");
        if (!id || !target || (mode && std::string_view(mode) == "External")) return;
        const char* type = a.get("Type");
        rels.emplace(id, Relationship{type ? type : "", resolve_target(base_, target)});
    }
    void end(std::string_view) override {}
    void text(std::string_view) override {}

private:
    std::string base_;
};

// A part whose root element must have a given name; the first start tag settles it.
class PartSink : public xml::Sink {
public:
    bool root_ok = false;
    void end(std::string_view) override {}
    void text(std::string_view) override {}

protected:
    // True for the root element (which the caller then does not look at further).
    bool at_root(std::string_view local, std::string_view want) {
        if (seen_root_) return false;
        seen_root_ = true;
        root_ok = local == want;
        return true;
    }

private:
    bool seen_root_ = false;
};

struct SheetEntry {
    std::string name;
    std::string state;
    std::string rel_id;
};

class WorkbookSink : public PartSink {
public:
    bool date1904 = false;
    std::vector<SheetEntry> sheets;
    void start(std::string_view name, xml::Attrs a) override {
        auto ln = xml::local_name(name);
        if (at_root(ln, "workbook")) return;
        if (ln == "workbookPr") {
            date1904 = attr_true(a.get("date1904"));
        } else if (ln == "sheet") {
            const char* n = a.get("name");
            const char* st = a.get("state");
            const char* id = a.get("id");
            sheets.push_back({n ? n : "", st ? st : "visible", id ? id : ""});
        }
    }
};

enum class FmtKind : unsigned char { plain, date, duration };

FmtKind builtin_kind(int id) {
    if (id == 46) return FmtKind::duration;  // [h]:mm:ss
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || id == 45 || id == 47 || (id >= 50 && id <= 58))
        return FmtKind::date;
    return FmtKind::plain;
}

class StylesSink : public PartSink {
public:
    std::map<int, std::string> custom;
    std::vector<int> xf_fmt;
    void start(std::string_view name, xml::Attrs a) override {
        auto ln = xml::local_name(name);
        if (at_root(ln, "styleSheet")) return;
        if (ln == "numFmt") {
            int id = 0;
            const char* sid = a.get("numFmtId");
            const char* code = a.get("formatCode");
            if (sid && code && parse_int(std::string_view(sid), id)) custom[id] = code;
        } else if (ln == "cellXfs") {
            in_cell_xfs_ = true;
        } else if (ln == "xf" && in_cell_xfs_) {
            int id = 0;
            const char* sid = a.get("numFmtId");
            if (sid) parse_int(std::string_view(sid), id);
            xf_fmt.push_back(id);
        }
    }
    void end(std::string_view name) override {
        if (xml::local_name(name) == "cellXfs") in_cell_xfs_ = false;
    }

    std::vector<FmtKind> kinds() const {
        std::vector<FmtKind> out;
        out.reserve(xf_fmt.size());
        for (int id : xf_fmt) {
            auto it = custom.find(id);
            if (it == custom.end()) {
                out.push_back(builtin_kind(id));
                continue;
            }
            std::string_view k = detail::number_format_kind(it->second);
            out.push_back(k == "date" ? FmtKind::date : k == "duration" ? FmtKind::duration : FmtKind::plain);
        }
        return out;
    }

private:
    bool in_cell_xfs_ = false;
};

class SharedStringsSink : public xml::Sink {
public:
    explicit SharedStringsSink(Budget& budget) : budget_(budget) {}
    std::vector<Text> strings;
    bool too_big = false;
    std::size_t spent = 0;  // text spent from the budget
    void start(std::string_view name, xml::Attrs) override {
        auto ln = xml::local_name(name);
        if (ln == "si") {
            in_si_ = true;
            buf_.clear();
        } else if (ln == "t") {
            in_t_ = in_si_ && rph_depth_ == 0;
        } else if (ln == "rPh") {
            ++rph_depth_;
        }
    }
    void end(std::string_view name) override {
        auto ln = xml::local_name(name);
        if (ln == "t") {
            in_t_ = false;
        } else if (ln == "rPh") {
            if (rph_depth_ > 0) --rph_depth_;
        } else if (ln == "si") {
            in_si_ = false;
            // Every entry is held once, whatever number of cells show it.
            spent += buf_.size() + sizeof(Text);
            if (!budget_.text(buf_.size() + sizeof(Text), "")) too_big = true;
            if (!too_big) strings.emplace_back(detail::unescape_xstring(buf_));
        }
    }
    void text(std::string_view piece) override {
        if (!in_t_ || too_big) return;
        buf_.append(piece);
        if (buf_.size() > kMaxCellTextBytes) {
            budget_.refuse(Limit::cell_text, "");
            too_big = true;
        }
    }

private:
    bool in_si_ = false;
    bool in_t_ = false;
    int rph_depth_ = 0;
    std::string buf_;
    Budget& budget_;
};

template <class S>
bool parse_small_member(const zip::Archive& zip, const std::string& name, S& sink) {
    std::size_t seen = 0;
    xml::Parser parser(sink);
    bool ok = zip.stream(name, [&](std::string_view chunk) {
        seen += chunk.size();
        return seen <= kMaxPartBytes && parser.feed(chunk, false);
    });
    return ok && parser.feed({}, true);
}

// ---- the worksheet ------------------------------------------------------------------

// The shared-string table, parsed only as far as the cells read so far reach: a table of
// millions of entries behind a sheet of two rows costs the two rows, and a sheet that
// shows every entry costs what parsing the table up front did.
class SharedStrings {
public:
    SharedStrings() = default;
    explicit SharedStrings(std::vector<Text> fixed) : strings_(std::move(fixed)) {}
    SharedStrings(std::unique_ptr<zip::Archive::Pull> part, const zip::Archive& zip, Budget& budget)
        : part_(std::move(part)), zip_(&zip), budget_(&budget), sink_(std::make_unique<SharedStringsSink>(budget)),
          parser_(std::make_unique<xml::Parser>(*sink_)) {}

    // The entry at `idx` (cells share it, never copy it); null when the table has none.
    const Text* at(std::size_t idx) {
        while (idx >= size() && more()) {
        }
        if (idx >= size()) return nullptr;
        return sink_ ? &sink_->strings[idx] : &strings_[idx];
    }
    // The table could not be read as far as it was needed (damaged, or stopped by a limit).
    bool failed() const { return failed_; }
    // Text spent from the budget so far, and why the table stopped the file, if it did: a
    // sheet read again after the scanner declined it spends from the budget as it stood
    // before, and the table's part of it must stay spent.
    std::size_t spent() const { return spent_; }
    void charge_again(Budget& budget, std::size_t since) const {
        budget.text(spent_ - since, "");
        if (stop_) budget.refuse(*stop_, "");
    }

private:
    std::size_t size() const { return sink_ ? sink_->strings.size() : strings_.size(); }

    // Parses the next chunk of the part; false once there is no more to parse.
    bool more() {
        if (!part_ || ended_ || failed_) return false;
        std::optional<std::string_view> chunk = part_->next();
        if (!chunk) {
            // A guard of the archive stopped the table: the file's content, not a sheet, is at fault.
            if (zip_->stopped() == zip::Archive::Stop::budget) stop_ = Limit::inflated;
            if (zip_->stopped() == zip::Archive::Stop::ratio) stop_ = Limit::ratio;
            if (stop_) budget_->refuse(*stop_, "");
            failed_ = true;
            return false;
        }
        ended_ = chunk->empty();
        if (!parser_->feed(*chunk, ended_) || sink_->too_big) failed_ = true;
        spent_ = sink_->spent;
        return !failed_ && !ended_;
    }

    std::vector<Text> strings_;  // a fixed table
    std::unique_ptr<zip::Archive::Pull> part_;
    const zip::Archive* zip_ = nullptr;
    Budget* budget_ = nullptr;
    std::unique_ptr<SharedStringsSink> sink_;
    std::unique_ptr<xml::Parser> parser_;
    bool ended_ = false;
    bool failed_ = false;
    std::size_t spent_ = 0;
    std::optional<Limit> stop_;
};

struct Book {
    bool date1904 = false;
    std::vector<FmtKind> xf_kinds;
    SharedStrings* strings = nullptr;  // none when the package has no table
};

enum class CellType : unsigned char { number, shared, inline_str, str, boolean, error, date, other };

// A short attribute value as a view; the values read per cell are a few bytes long,
// where a plain loop beats a call to strlen.
std::string_view short_view(const char* p) {
    std::size_t n = 0;
    while (p[n]) ++n;
    return {p, n};
}

// A tag name against a known one of the same length, byte by byte: the comparisons of
// string views call memcmp, and these run for every tag of the sheet.
template <std::size_t N>
bool is_name(std::string_view got, const char (&want)[N]) {
    if (got.size() != N - 1) return false;
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (got[i] != want[i]) return false;
    return true;
}

CellType cell_type(const char* t) {
    if (!t) return CellType::number;
    std::string_view s = short_view(t);
    if (s.size() == 1) {
        switch (s[0]) {
            case 'n': return CellType::number;
            case 's': return CellType::shared;
            case 'b': return CellType::boolean;
            case 'e': return CellType::error;
            case 'd': return CellType::date;
            default: return CellType::other;
        }
    }
    if (is_name(s, "inlineStr")) return CellType::inline_str;
    if (is_name(s, "str")) return CellType::str;
    return CellType::other;
}

// A plain decimal ("-?digits.digits") of at most 15 digits, as money and prices are
// written: its digits make an integer held exactly, and one division by an exact power
// of ten rounds once, to the same double from_chars gives. False for any other form.
bool short_decimal(std::string_view s, double& out) {
    static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool minus = !s.empty() && s[0] == '-';
    if (minus) s.remove_prefix(1);
    if (s.empty() || s.size() > 16) return false;
    std::uint64_t m = 0;
    std::size_t digits = 0, point = s.size();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto d = static_cast<unsigned>(s[i]) - '0';
        if (d <= 9) {
            m = m * 10 + d;
            ++digits;
        } else if (s[i] == '.' && point == s.size() && i > 0 && i + 1 < s.size()) {
            point = i;
        } else {
            return false;
        }
    }
    if (digits > 15) return false;
    const std::size_t decimals = point == s.size() ? 0 : s.size() - point - 1;
    const double v = static_cast<double>(m) / kTens[decimals];
    out = minus ? -v : v;
    return true;
}

// Whether number_cell makes a number of s, told without converting it: plain digits with
// an optional sign and decimals.
bool plain_number(std::string_view s) {
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    std::size_t digits = 0, points = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.' && digits > 0 && points == 0) ++points;
        else return false;
    }
    return digits > 0 && s.back() != '.';
}

Cell number_cell(std::string_view s) {
    // Whole numbers are those written without a decimal point or an exponent.
    // A plain loop: find_first_of calls memchr once per byte, for every number of the sheet.
    bool whole = true;
    for (char c : s) whole = whole && c != '.' && c != 'e' && c != 'E';
    std::string_view body = s;
    if (!body.empty() && body[0] == '+') body.remove_prefix(1);
    if (whole) {
        std::int64_t v = 0;
        if (parse_int(body, v)) return v;
    }
    double d = 0;
    if (short_decimal(body, d)) return d;
    auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), d);
    if ((ec == std::errc() || ec == std::errc::result_out_of_range) && p == body.data() + body.size() && !body.empty())
        return d;
    return std::string(s);  // not a number after all: keep what was stored
}

class WorksheetSink : public xml::Sink {
public:
    WorksheetSink(const Book& book, RowsLimited& out, Budget& budget, std::string_view sheet)
        : book_(book), out_(out), budget_(budget), sheet_(sheet) {}

    bool done = false;  // the sheet needs no more input
    bool bad = false;   // the sheet cannot be read
    std::int64_t declared = 0;

    // Dispatched on the name's length first: these run for every tag of the sheet.
    void start(std::string_view name, xml::Attrs a) override {
        if (done) return;
        auto ln = xml::local_name(name);
        if (!seen_root_) {
            seen_root_ = true;
            if (ln != "worksheet") fail();
            return;
        }
        switch (ln.size()) {
            case 1:
                if (ln[0] == 'c') {
                    start_cell(a);
                } else if (ln[0] == 'v') {
                    if (in_cell_) in_v_ = have_v_ = true;
                } else if (ln[0] == 't') {
                    in_t_ = in_is_ && rph_depth_ == 0;
                }
                break;
            case 2:
                if (is_name(ln, "is") && in_cell_) have_is_ = in_is_ = true;
                break;
            case 3:
                if (is_name(ln, "row")) start_row(a);
                else if (is_name(ln, "rPh")) ++rph_depth_;
                break;
            case 9:
                if (ln == "dimension") start_dimension(a);
                break;
            default:
                break;
        }
    }

    void end(std::string_view name) override {
        if (done) return;
        auto ln = xml::local_name(name);
        switch (ln.size()) {
            case 1:
                if (ln[0] == 'c') end_cell();
                else if (ln[0] == 'v') in_v_ = false;
                else if (ln[0] == 't') in_t_ = false;
                break;
            case 2:
                if (is_name(ln, "is")) in_is_ = false;
                break;
            case 3:
                if (is_name(ln, "row")) end_row();
                else if (is_name(ln, "rPh") && rph_depth_ > 0) --rph_depth_;
                break;
            case 9:
                if (is_name(ln, "sheetData")) done = true;
                break;
            default:
                break;
        }
    }

    void text(std::string_view piece) override {
        if (in_v_) {
            vbuf_.append(piece);
        } else if (in_t_) {
            ibuf_.append(piece);
        } else {
            return;
        }
        if (vbuf_.size() + ibuf_.size() > kMaxCellTextBytes) {
            budget_.refuse(Limit::cell_text, sheet_);
            fail();
        }
    }

private:
    void start_dimension(xml::Attrs a) {
        const char* ref = a.get("ref");
        if (!ref) return;
        auto [cols, rows] = declared_extent(ref);
        declared = static_cast<std::int64_t>(cols) * rows;
        // Rows of a sheet arrive one by one; room for the declared ones up front
        // spares the row table its repeated growth (what was overstated is given back).
        out_.expect_rows(rows > 0 ? static_cast<std::size_t>(rows) : 0);
    }

    // The columns and rows of a used-range reference ("A1:J200001" is 10 by 200001), by its last cell.
    static std::pair<int, std::int64_t> declared_extent(std::string_view ref) {
        auto colon = ref.find(':');
        std::string_view last = colon == std::string_view::npos ? ref : ref.substr(colon + 1);
        int col = 0;
        std::int64_t row = 0;
        if (!parse_ref(last, col, row)) return {0, 0};
        return {col, row};
    }

    void fail() {
        bad = true;
        done = true;
    }

    void start_row(xml::Attrs a) {
        in_row_ = true;
        cells_.clear();
        cells_.reserve(width_hint_);  // rows of a sheet tend to be alike: one allocation per row
        row_width_ = 0;
        const char* r = a.get("r");
        std::int64_t n = last_row_ + 1;
        if (r && *r && (!parse_int(short_view(r), n) || n < 1 || n > kMaxRowNumber)) return fail();
        row_num_ = n;
    }

    void end_row() {
        if (!in_row_) return;
        in_row_ = false;
        last_row_ = row_num_;
        if (row_num_ < next_row_) return;  // a row out of order or repeated: its place is taken
        // Gaps in the stored row numbers are empty rows.
        if (!out_.take_blank(static_cast<std::size_t>(row_num_ - next_row_))) return stop();
        next_row_ = row_num_ + 1;
        width_hint_ = std::max(cells_.stored(), std::size_t{4});  // cells held, not the places implied
        if (!out_.take(std::move(cells_), row_width_)) return stop();
        cells_ = Row{};
    }

    void stop() {
        done = true;
        if (out_.over_limit()) bad = true;
    }

    void start_cell(xml::Attrs a) {
        if (!in_row_) return;
        in_cell_ = true;
        have_v_ = have_is_ = false;
        vbuf_.clear();
        ibuf_.clear();
        // One pass over the attributes: this runs for every cell of the sheet.
        const char* r = nullptr;
        const char* t = nullptr;
        const char* s = nullptr;
        for (const char** p = a.pairs; p && *p; p += 2) {
            const char* n = *p;
            if (n[0] == '\0' || n[1] != '\0') continue;
            if (n[0] == 'r') r = p[1];
            else if (n[0] == 't') t = p[1];
            else if (n[0] == 's') s = p[1];
        }
        int col = last_col_in_row() + 1;
        if (r && *r) {
            std::int64_t ignored = 0;
            if (!parse_ref(short_view(r), col, ignored) || col < 1) return fail();
        }
        if (col > kMaxColumn) return fail();
        col_ = col - 1;
        type_ = cell_type(t);
        style_ = 0;
        if (s) parse_int(short_view(s), style_);
    }

    int last_col_in_row() const { return static_cast<int>(row_width_); }

    void end_cell() {
        if (!in_cell_) return;
        in_cell_ = false;
        Cell v = out_.holds_next() ? cell_value() : counted_value();
        // A shared string is held once by the table, whatever number of cells show it.
        if (type_ != CellType::shared && is_text(v)) {
            if (!budget_.text(text_of(v).size(), sheet_)) return fail();
        }
        auto col = static_cast<std::size_t>(col_);
        if (!is_null(v) || col < cells_.size()) cells_.set(col, std::move(v));
        row_width_ = std::max(row_width_, col + 1);
    }

    // A cell of a row that is only counted: whether it holds anything is all that is
    // asked of it, and a plain figure does, so it is not converted.
    Cell counted_value() {
        if (type_ == CellType::number && have_v_ && plain_number(vbuf_)) return std::int64_t{0};
        return cell_value();
    }

    Cell cell_value() {
        if (type_ == CellType::inline_str) {
            if (have_is_) return detail::unescape_xstring(ibuf_);
            return Cell{};
        }
        if (!have_v_ || vbuf_.empty()) return Cell{};
        switch (type_) {
            case CellType::shared: {
                std::size_t idx = 0;
                if (parse_int(std::string_view(vbuf_), idx) && book_.strings)
                    if (const Text* t = book_.strings->at(idx)) return *t;
                return Cell{};
            }
            case CellType::str:
                return detail::unescape_xstring(vbuf_);
            case CellType::boolean:
                return vbuf_ != "0" && vbuf_ != "false";
            case CellType::error:
            case CellType::other:
                return vbuf_;
            case CellType::date: {
                auto d = detail::iso_date(vbuf_);
                if (d) return *d;
                return vbuf_;
            }
            default:
                break;
        }
        Cell n = number_cell(vbuf_);
        FmtKind kind = (style_ >= 0 && static_cast<std::size_t>(style_) < book_.xf_kinds.size())
                           ? book_.xf_kinds[static_cast<std::size_t>(style_)]
                           : FmtKind::plain;
        if (kind == FmtKind::date && is_number(n)) {
            double serial = is_int(n) ? static_cast<double>(std::get<std::int64_t>(n)) : std::get<double>(n);
            if (auto d = detail::serial_date(serial, book_.date1904)) return *d;
        }
        return n;
    }

    const Book& book_;
    RowsLimited& out_;
    Budget& budget_;
    std::string_view sheet_;
    bool seen_root_ = false;
    bool in_row_ = false;
    bool in_cell_ = false;
    bool in_v_ = false;
    bool in_is_ = false;
    bool in_t_ = false;
    bool have_v_ = false;
    bool have_is_ = false;
    int rph_depth_ = 0;
    std::int64_t next_row_ = 1;
    std::int64_t last_row_ = 0;
    std::int64_t row_num_ = 0;
    int col_ = 0;
    int style_ = 0;
    CellType type_ = CellType::number;
    Row cells_;
    std::size_t row_width_ = 0;
    std::size_t width_hint_ = 4;
    std::string vbuf_;
    std::string ibuf_;
};

struct SheetRead {
    bool ok = false;        // the sheet was read (else it is dropped)
    bool refused = false;   // only with SheetPath::scanner_only: the scanner declined the part
    Sheet sheet;
    std::int64_t declared = 0;
};

// One worksheet part, streamed by `stream` (called with a chunk consumer, false when
// the part could not be delivered). The scanner reads the parts it fully understands;
// the others go through the full parser, which gives the same rows for every part the
// scanner accepts.
template <class Stream>
SheetRead read_sheet(const Stream& stream, const Book& book, Budget& budget, const std::string& name,
                     detail::SheetPath path) {
    SheetRead out;
    const Budget before = budget;  // the parser re-reads what the scanner declined, at the same cost
    const std::size_t table_before = book.strings ? book.strings->spent() : 0;
    auto finish = [&](bool ok, RowsLimited& rows, const WorksheetSink& sheet) {
        out.declared = sheet.declared;
        if (!ok || sheet.bad) return;
        out.sheet = finished_sheet(name, rows);
        out.ok = !rows.over_limit();
        if (!out.ok) out.sheet.rows.clear();
    };
    if (path != detail::SheetPath::parser) {
        RowsLimited rows(&budget, name);
        WorksheetSink sheet(book, rows, budget, name);
        xml::Scanner scanner(sheet, &sheet.done);
        bool streamed = stream([&](std::string_view chunk) { return scanner.feed(chunk, false); });
        bool ok = sheet.done || (streamed && scanner.feed({}, true));
        if (!scanner.refused()) {
            finish(ok, rows, sheet);
            return out;
        }
        if (path == detail::SheetPath::scanner_only) {
            out.refused = true;
            return out;
        }
        budget = before;
        if (book.strings) book.strings->charge_again(budget, table_before);
    }
    RowsLimited rows(&budget, name);
    WorksheetSink sheet(book, rows, budget, name);
    xml::Parser parser(sheet);
    bool streamed = stream([&](std::string_view chunk) { return parser.feed(chunk, false) && !sheet.done; });
    // What follows the point where the sheet had all it needed does not matter.
    bool ok = sheet.done || (streamed && parser.feed({}, true));
    finish(ok, rows, sheet);
    return out;
}

// ---- the workbook -------------------------------------------------------------------

std::optional<std::string> part_by_type(const std::map<std::string, Relationship>& rels, std::string_view suffix) {
    for (const auto& [id, rel] : rels)
        if (rel.type.ends_with(suffix)) return rel.target;
    return std::nullopt;
}

std::map<std::string, Relationship> read_rels(const zip::Archive& zip, const std::string& part) {
    std::string rels_name = dir_of(part) + "_rels/" + part.substr(dir_of(part).size()) + ".rels";
    RelsSink sink(dir_of(part));
    if (zip.find(rels_name)) parse_small_member(zip, *zip.find(rels_name), sink);
    return std::move(sink.rels);
}

enum class Styles { ok, missing, unreadable };

Styles read_styles(const zip::Archive& zip, const std::optional<std::string>& part, Book& book) {
    auto stored = part ? zip.find(*part) : std::nullopt;
    if (!stored) stored = zip.find("xl/styles.xml");
    if (!stored) return Styles::missing;
    StylesSink sink;
    if (!parse_small_member(zip, *stored, sink) || !sink.root_ok) return Styles::unreadable;
    book.xf_kinds = sink.kinds();
    return Styles::ok;
}

SheetList read_package(std::string_view bytes, const std::string& declared_key, Budget& budget,
                       bool styles_replaced) {
    auto zip = zip::Archive::open(bytes, budget.limits().max_inflated);
    if (!zip) return {};
    zip->set_ratio_guard(ZIP_MAX_RATIO, ZIP_RATIO_GRACE);
    // A guard that stopped a member stops the file, under the name of the part being read.
    auto guard_stop = [&](std::string_view sheet) {
        if (zip->stopped() == zip::Archive::Stop::budget) budget.refuse(Limit::inflated, sheet);
        if (zip->stopped() == zip::Archive::Stop::ratio) budget.refuse(Limit::ratio, sheet);
        return budget.refused();
    };

    std::string wb_part = "xl/workbook.xml";
    auto root_rels = read_rels(*zip, "");
    if (auto p = part_by_type(root_rels, "/officeDocument")) wb_part = *p;
    auto wb_stored = zip->find(wb_part);
    if (!wb_stored) return {};
    WorkbookSink wb;
    if (!parse_small_member(*zip, *wb_stored, wb) || !wb.root_ok) return {};
    auto rels = read_rels(*zip, *wb_stored);

    Book book;
    book.date1904 = wb.date1904;
    if (read_styles(*zip, part_by_type(rels, "/styles"), book) == Styles::unreadable) {
        if (styles_replaced) return {};
        // Some writers produce style parts that cannot be read although the cells are
        // sound; only the values matter, so read a copy with a minimal stylesheet.
        auto copy = strip_styles_bytes(bytes);
        if (!copy) return {};
        return read_package(*copy, declared_key, budget, true);
    }

    auto sst_part = part_by_type(rels, "/sharedStrings");
    auto sst_stored = sst_part ? zip->find(*sst_part) : std::nullopt;
    if (!sst_stored) sst_stored = zip->find("xl/sharedStrings.xml");
    std::optional<SharedStrings> sst;
    if (sst_stored) {
        auto part = zip->pull(*sst_stored);
        if (!part) {
            guard_stop("");
            return {};
        }
        sst.emplace(std::move(part), *zip, budget);
        book.strings = &*sst;
    }
    // A table that cannot be read as far as the sheets need makes the file unreadable.
    auto table_failed = [&] { return sst && sst->failed(); };

    SheetList out;
    std::set<std::string> parts_read;
    auto read_entry = [&](const SheetEntry& entry) -> std::optional<SheetRead> {
        auto rel = rels.find(entry.rel_id);
        if (rel == rels.end() || rel->second.type.ends_with("/chartsheet")) return std::nullopt;
        auto stored = zip->find(rel->second.target);
        // Two sheets never share a part; a package that says so is inflating one member again and again.
        if (!stored || !parts_read.insert(*stored).second) return std::nullopt;
        auto stream = [&](const std::function<bool(std::string_view)>& feed) { return zip->stream(*stored, feed); };
        return read_sheet(stream, book, budget, entry.name, budget.limits().sheet_path);
    };
    for (const auto& entry : wb.sheets) {
        if (entry.state != "visible") continue;
        std::optional<SheetRead> sheet = read_entry(entry);
        if (!sheet) continue;
        if (table_failed()) return {};
        record_declared(declared_key, sheet->declared);
        if (guard_stop(entry.name)) return out;
        if (sheet->ok) out.push_back(std::move(sheet->sheet));
    }
    // Hidden sheets come after every visible one, from what the budget has left: one that
    // would pass it is dropped rather than stop the file, whose visible sheets are all read.
    for (const auto& entry : wb.sheets) {
        if (entry.state == "visible") continue;
        const Budget before = budget;
        std::optional<SheetRead> sheet = read_entry(entry);
        if (!sheet) continue;
        if (table_failed() || zip->stopped() != zip::Archive::Stop::none || budget.refused()) {
            budget = before;
            break;
        }
        if (!sheet->ok) continue;
        sheet->sheet.visibility = entry.state == "veryHidden" ? Visibility::very_hidden : Visibility::hidden;
        out.push_back(std::move(sheet->sheet));
    }
    return out;
}

}  // namespace

namespace detail {

const char* number_format_kind(std::string_view code) {
    // Only the first section decides; quoted text, escaped and padding characters, and
    // bracketed colours and locales say nothing about dates.
    bool duration = false;
    bool date = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == ';') break;
        if (c == '"') {
            auto close = code.find('"', i + 1);
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            auto close = code.find(']', i + 1);
            if (close == std::string_view::npos) break;
            std::string_view inner = code.substr(i + 1, close - i - 1);
            bool elapsed = !inner.empty() && inner.find_first_not_of("hHmMsS") == std::string_view::npos &&
                           inner.find_first_not_of(inner[0]) == std::string_view::npos;
            if (elapsed) duration = true;
            i = close;
        } else {
            char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
            if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') date = true;
        }
    }
    if (duration) return "duration";
    return date ? "date" : "";
}

std::optional<Cell> serial_date(double serial, bool date1904) {
    if (!(serial >= 0) || serial >= 2958466.0) return std::nullopt;  // past 9999-12-31
    double day = std::floor(serial);
    auto ms = static_cast<std::int64_t>(std::nearbyint((serial - day) * 86400000.0));
    auto ms_time = [](std::int64_t t) {
        TimeOfDay tod;
        tod.hour = static_cast<std::int16_t>(t / 3600000);
        tod.minute = static_cast<std::int16_t>(t / 60000 % 60);
        tod.second = static_cast<std::int16_t>(t / 1000 % 60);
        tod.microsecond = static_cast<std::int32_t>(t % 1000 * 1000);
        return tod;
    };
    if (serial < 1 && ms < 86400000) return Cell{ms_time(ms)};
    auto days = static_cast<std::int64_t>(day);
    if (ms >= 86400000) {
        days += 1;
        ms -= 86400000;
    }
    // The 1900 system counts a 29 February 1900 that never was; serials before it are one day early.
    if (!date1904 && serial > 0 && serial < 60) days += 1;
    std::int64_t epoch = date1904 ? days_from_civil(Date{1904, 1, 1}) : days_from_civil(Date{1899, 12, 30});
    return Cell{DateTime{civil_from_days(epoch + days), ms_time(ms)}};
}

std::optional<Cell> iso_date(std::string_view s) {
    auto num = [&](std::size_t pos, std::size_t len, auto& out) {
        return pos + len <= s.size() && parse_int(s.substr(pos, len), out);
    };
    std::optional<Date> date;
    std::size_t i = 0;
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
        Date d;
        if (!num(0, 4, d.year) || !num(5, 2, d.month) || !num(8, 2, d.day) || !is_valid_date(d.year, d.month, d.day))
            return std::nullopt;
        date = d;
        i = 10;
        if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) ++i;
    }
    std::optional<TimeOfDay> time;
    if (i + 5 <= s.size() && s[i + 2] == ':') {
        TimeOfDay t;
        if (!num(i, 2, t.hour) || !num(i + 3, 2, t.minute)) return std::nullopt;
        i += 5;
        if (i < s.size() && s[i] == ':') {
            if (!num(i + 1, 2, t.second)) return std::nullopt;
            i += 3;
            if (i < s.size() && s[i] == '.') {
                std::size_t j = i + 1;
                int frac = 0, digits = 0;
                while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
                    if (digits < 6) frac = frac * 10 + (s[j] - '0'), ++digits;
                    ++j;
                }
                if (digits == 0) return std::nullopt;
                while (digits < 6) frac *= 10, ++digits;
                t.microsecond = frac;
                i = j;
            }
        }
        if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
        time = t;
    }
    if (i < s.size() && s[i] == 'Z') ++i;
    if (i != s.size() || (!date && !time)) return std::nullopt;
    if (date && time) return Cell{DateTime{*date, *time}};
    if (date) return Cell{DateTime{*date, TimeOfDay{}}};
    return Cell{*time};
}

std::string unescape_xstring(std::string_view s) {
    if (s.find("_x") == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size();) {
        if (i + 7 <= s.size() && s[i] == '_' && s[i + 1] == 'x' && s[i + 6] == '_') {
            int h[4] = {hex(s[i + 2]), hex(s[i + 3]), hex(s[i + 4]), hex(s[i + 5])};
            if (h[0] >= 0 && h[1] >= 0 && h[2] >= 0 && h[3] >= 0) {
                char32_t cp = static_cast<char32_t>(h[0] << 12 | h[1] << 8 | h[2] << 4 | h[3]);
                if (cp < 0xD800 || cp > 0xDFFF) {
                    text::append_utf8(out, cp);
                    i += 7;
                    continue;
                }
            }
        }
        out += s[i++];
    }
    return out;
}

SheetXml read_sheet_xml(std::string_view xml, SheetPath path, std::size_t chunk) {
    Book book;
    SharedStrings strings({"甲", "b"});
    book.strings = &strings;
    book.xf_kinds = {FmtKind::plain, FmtKind::date};
    ReadLimits limits;
    limits.max_cells = 1'000'000;
    limits.max_text_bytes = 64u << 20;
    Budget budget(limits);
    if (chunk == 0) chunk = 1;
    auto stream = [&](const std::function<bool(std::string_view)>& feed) {
        for (std::size_t at = 0; at < xml.size(); at += chunk)
            if (!feed(xml.substr(at, chunk))) return false;
        return true;
    };
    SheetRead r = read_sheet(stream, book, budget, "Sheet1", path);
    SheetXml out;
    out.refused = r.refused;
    if (r.ok) out.rows = std::move(r.sheet.rows);
    return out;
}

}  // namespace detail

SheetList read_xlsx_bytes(std::string_view bytes, const std::string& declared_key, const ReadLimits& limits) {
    Budget budget(limits);
    return read_package(bytes, declared_key, budget, false);
}

SheetList read_xlsx_bytes(std::string_view bytes, const std::string& declared_key, Budget& budget) {
    return read_package(bytes, declared_key, budget, false);
}

SheetList read_xlsx(const std::filesystem::path& path) {
    auto bytes = read_file(path);
    if (!bytes) return {};
    return read_xlsx_bytes(*bytes, path.string());
}

std::optional<std::string> strip_styles_bytes(std::string_view bytes) {
    return zip::rewrite(bytes, {{"styles.xml", std::string(MINIMAL_STYLESHEET)}});
}

std::optional<std::string> strip_styles(const std::filesystem::path& path) {
    auto bytes = read_file(path);
    if (!bytes) return std::nullopt;
    return strip_styles_bytes(*bytes);
}

std::int64_t declared_size(const std::string& path_key) {
    std::lock_guard lock(g_declared_mutex);
    auto it = declared_record().find(path_key);
    return it == declared_record().end() ? 0 : it->second;
}

}  // namespace hj::intake
