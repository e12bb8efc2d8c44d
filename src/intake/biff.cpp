#include "intake/biff.hpp"

#include <algorithm>
#include <cstring>

#include "intake/le_bytes.hpp"

#include "intake/codepage.hpp"

namespace hj::intake::biff {

namespace {

using le::u16;
using le::f64;
using le::u32;

// Record types.
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kDatemode = 0x0022;
constexpr std::uint16_t kFilepass = 0x002F;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kCodepage = 0x0042;
constexpr std::uint16_t kBoundsheet = 0x0085;
constexpr std::uint16_t kMulrk = 0x00BD;
constexpr std::uint16_t kMulblank = 0x00BE;
constexpr std::uint16_t kRstring = 0x00D6;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kLabelsst = 0x00FD;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kBoolerr = 0x0205;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kBof = 0x0809;
// Older BOF forms, accepted so that an embedded object's substream nests correctly.
constexpr std::uint16_t kBofOld[] = {0x0009, 0x0209, 0x0409};

constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kBiff5 = 0x0500;
constexpr std::uint16_t kCodepageUtf16 = 1200;

// The packed number of RK and MULRK: 30 bits of an integer or of a double's top bits,
// optionally to be divided by 100.
double rk_value(std::uint32_t rk) {
    double d;
    if (rk & 2) {
        d = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&d, &bits, sizeof d);
    }
    return (rk & 1) ? d / 100.0 : d;
}

struct Record {
    std::uint16_t type = 0;
    std::string_view data;
};

// Reads the record at `pos` and advances past it; false at the end of the stream or
// when the record claims more bytes than remain.
bool next_record(std::string_view s, std::size_t& pos, Record& rec) {
    if (pos + 4 > s.size()) return false;
    std::uint16_t len = u16(s, pos + 2);
    if (pos + 4 + len > s.size()) return false;
    rec.type = u16(s, pos);
    rec.data = s.substr(pos + 4, len);
    pos += 4 + len;
    return true;
}

// A record's data followed by the data of the CONTINUE records right after it.
std::vector<std::string_view> with_continues(std::string_view s, std::size_t& pos, std::string_view first) {
    std::vector<std::string_view> segs{first};
    Record rec;
    std::size_t p = pos;
    while (next_record(s, p, rec) && rec.type == kContinue) {
        segs.push_back(rec.data);
        pos = p;
    }
    return segs;
}

// Reads across record boundaries. Plain fields run on into the next segment; string
// characters that cross a boundary restart with an option byte telling whether the rest
// is stored as one or two bytes per character.
class SegmentReader {
public:
    explicit SegmentReader(const std::vector<std::string_view>& segs) : segs_(segs) {}

    bool at_end() {
        settle();
        return seg_ >= segs_.size();
    }

    bool byte(std::uint8_t& v) {
        settle();
        if (seg_ >= segs_.size()) return false;
        v = static_cast<std::uint8_t>(segs_[seg_][off_++]);
        return true;
    }

    bool u16v(std::uint16_t& v) {
        std::uint8_t a, b;
        if (!byte(a) || !byte(b)) return false;
        v = static_cast<std::uint16_t>(a | b << 8);
        return true;
    }

    bool u32v(std::uint32_t& v) {
        std::uint16_t a, b;
        if (!u16v(a) || !u16v(b)) return false;
        v = a | static_cast<std::uint32_t>(b) << 16;
        return true;
    }

    bool skip(std::uint64_t n) {
        while (n > 0) {
            settle();
            if (seg_ >= segs_.size()) return false;
            std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, segs_[seg_].size() - off_));
            off_ += k;
            n -= k;
        }
        return true;
    }

    // A Unicode string's characters: `cch` characters, one byte each when !high. The
    // result is UTF-8; false when the data end first.
    bool chars(std::size_t cch, bool high, std::string& out) {
        if (seg_ < segs_.size() && off_ + (high ? 2 * cch : cch) <= segs_[seg_].size()) {
            std::string_view run = segs_[seg_].substr(off_, high ? 2 * cch : cch);
            off_ += run.size();
            out = high ? utf16le_to_utf8(run) : latin1_to_utf8(run);
            return true;
        }
        std::string units;  // UTF-16LE, so a pair split by a boundary still joins
        while (cch > 0) {
            if (seg_ < segs_.size() && off_ >= segs_[seg_].size()) {
                ++seg_;
                off_ = 0;
                std::uint8_t opt;
                if (!byte(opt)) return false;
                high = opt & 1;
            }
            if (seg_ >= segs_.size()) return false;
            std::string_view rest = segs_[seg_].substr(off_);
            std::size_t n = std::min(cch, high ? rest.size() / 2 : rest.size());
            if (n == 0) return false;  // half a character before a boundary
            for (std::size_t i = 0; i < n; ++i) {
                if (high) {
                    units += rest[2 * i];
                    units += rest[2 * i + 1];
                } else {
                    units += rest[i];
                    units += '\0';
                }
            }
            off_ += high ? 2 * n : n;
            cch -= n;
        }
        out = utf16le_to_utf8(units);
        return true;
    }

private:
    // Moves past exhausted segments (only for plain fields, never inside characters).
    void settle() {
        while (seg_ < segs_.size() && off_ >= segs_[seg_].size()) {
            ++seg_;
            off_ = 0;
        }
    }

    const std::vector<std::string_view>& segs_;
    std::size_t seg_ = 0;
    std::size_t off_ = 0;
};

// A BIFF8 Unicode string: length (one or two bytes), option byte, optional rich-text run
// count and phonetic size, the characters, then the runs and phonetic data, skipped.
bool unicode_string(SegmentReader& r, bool short_length, std::string& out) {
    std::uint16_t cch = 0;
    if (short_length) {
        std::uint8_t c;
        if (!r.byte(c)) return false;
        cch = c;
    } else if (!r.u16v(cch)) {
        return false;
    }
    std::uint8_t opt;
    if (!r.byte(opt)) return false;
    std::uint16_t runs = 0;
    std::uint32_t ext = 0;
    if ((opt & 0x08) && !r.u16v(runs)) return false;
    if ((opt & 0x04) && !r.u32v(ext)) return false;
    if (!r.chars(cch, opt & 1, out)) return false;
    return r.skip(4ull * runs + ext);
}

// A string inside one record's data at `at`: BIFF8 Unicode, or BIFF5 code-page bytes
// with a one- or two-byte length.
bool record_string(std::string_view data, std::size_t at, bool short_length, const Globals& g, CodepageDecoder& cp,
                   std::string& out) {
    if (at >= data.size()) return false;
    if (g.version == 8) {
        std::vector<std::string_view> segs{data.substr(at)};
        SegmentReader r(segs);
        return unicode_string(r, short_length, out);
    }
    std::size_t len_size = short_length ? 1 : 2;
    if (at + len_size > data.size()) return false;
    std::size_t cch = short_length ? static_cast<unsigned char>(data[at]) : u16(data, at);
    // A BIFF5 length that runs past the record is cut to the record.
    out = cp.decode(data.substr(at + len_size, cch));
    return true;
}

// The STRING record after a text-valued formula; BIFF8 text may continue.
bool formula_string(std::vector<std::string_view> segs, const Globals& g, CodepageDecoder& cp, std::string& out) {
    if (g.version == 8) {
        SegmentReader r(segs);
        return unicode_string(r, false, out);
    }
    return record_string(segs[0], 0, false, g, cp, out);
}

void read_sst(const std::vector<std::string_view>& segs, std::vector<Text>& sst) {
    SegmentReader r(segs);
    std::uint32_t total, unique;
    if (!r.u32v(total) || !r.u32v(unique)) return;
    std::size_t bytes = 0;
    for (auto s : segs) bytes += s.size();
    // Every string takes at least three bytes: a count cannot promise more than that.
    sst.reserve(std::min<std::size_t>(unique, bytes / 3));
    std::string s;
    while (sst.size() < unique && !r.at_end()) {
        if (!unicode_string(r, false, s)) break;
        sst.push_back(std::move(s));
    }
}

bool is_bof(std::uint16_t type) {
    return type == kBof || std::find(std::begin(kBofOld), std::end(kBofOld), type) != std::end(kBofOld);
}

// How much one workbook may cost, shared by all its sheets: cells held (each row counts
// as one too) and stream bytes scanned. A genuine file needs far less than its size
// times these factors; a hostile one that repeats sheets or scatters cells runs out.
struct Budget {
    std::uint64_t cells;
    std::uint64_t scan;
    bool spent = false;  // a sheet asked for more than was left
    explicit Budget(std::size_t stream_size)
        : cells(4ull * stream_size + 1'000'000), scan(8ull * stream_size + (1u << 20)) {}
};

// Collects the cells of one sheet; fails once the workbook's cell budget is spent.
class Grid {
public:
    explicit Grid(Budget& b) : budget_(b) {}

    bool put(std::uint32_t r, std::uint32_t c, Cell v) {
        if (r >= rows_.size()) {
            if (!spend(r + 1 - rows_.size())) return false;
            rows_.resize(r + 1);
        }
        Row& row = rows_[r];
        if (c >= row.size() && !spend(c + 1 - row.size())) return false;
        row.set(c, std::move(v));
        ncols_ = std::max<std::size_t>(ncols_, c + 1);
        return true;
    }

    bool set_text(std::uint32_t r, std::uint32_t c, std::string s) {
        if (r < rows_.size() && c < rows_[r].size()) {
            rows_[r].set(c, Text(s));
            return true;
        }
        return put(r, c, std::move(s));
    }

    // Rectangular rows with empty text in every unfilled place. When padding would
    // exceed the budget the rows stay ragged: past a row's end reads as empty anyway.
    Rows finish() {
        std::uint64_t pad = 0;
        for (const Row& row : rows_) pad += ncols_ - row.size();
        bool rectangular = spend(pad);
        const Cell empty{Text()};
        for (Row& row : rows_) row.fill_nulls(rectangular ? ncols_ : row.size(), empty);
        return std::move(rows_);
    }

private:
    bool spend(std::uint64_t n) {
        if (n > budget_.cells) return false;
        budget_.cells -= n;
        return true;
    }

    Budget& budget_;
    Rows rows_;
    std::size_t ncols_ = 0;
};

std::optional<Rows> read_sheet_bounded(std::string_view s, const Globals& g, std::uint32_t offset, Budget& budget) {
    std::size_t pos = offset;
    Record rec;
    if (!next_record(s, pos, rec) || !is_bof(rec.type)) return std::nullopt;
    CodepageDecoder cp(g.codepage);
    Grid grid(budget);
    int depth = 1;
    // A text-valued formula waits for the STRING record that follows it.
    bool pending = false;
    std::uint32_t pr = 0, pc = 0;
    bool ok = true;
    while (ok && depth > 0) {
        std::size_t start = pos;
        if (!next_record(s, pos, rec)) break;  // a sheet cut short keeps what it has
        std::uint64_t used = pos - start;
        if (used > budget.scan) {
            budget.spent = true;
            return std::nullopt;
        }
        budget.scan -= used;
        const std::string_view d = rec.data;
        if (is_bof(rec.type)) {
            ++depth;
            continue;
        }
        if (rec.type == kEof) {
            --depth;
            continue;
        }
        if (depth != 1) continue;
        switch (rec.type) {
            case kNumber:
                if (d.size() >= 14) ok = grid.put(u16(d, 0), u16(d, 2), f64(d, 6));
                break;
            case kRk:
                if (d.size() >= 10) ok = grid.put(u16(d, 0), u16(d, 2), rk_value(u32(d, 6)));
                break;
            case kMulrk: {
                if (d.size() < 6) break;
                std::uint16_t row = u16(d, 0), col = u16(d, 2);
                for (std::size_t at = 4; ok && at + 6 + 2 <= d.size(); at += 6, ++col)
                    ok = grid.put(row, col, rk_value(u32(d, at + 2)));
                break;
            }
            case kLabelsst:
                if (d.size() >= 10) {
                    std::uint32_t i = u32(d, 6);
                    ok = grid.put(u16(d, 0), u16(d, 2), i < g.sst.size() ? g.sst[i] : Text());
                }
                break;
            case kLabel:
            case kRstring: {
                std::string text;
                if (d.size() >= 6 && record_string(d, 6, false, g, cp, text))
                    ok = grid.put(u16(d, 0), u16(d, 2), std::move(text));
                break;
            }
            case kBoolerr:
                // Booleans as 1/0 and errors as their code: both whole numbers.
                if (d.size() >= 8) ok = grid.put(u16(d, 0), u16(d, 2), std::int64_t{static_cast<unsigned char>(d[6])});
                break;
            case kFormula: {
                if (d.size() < 14) break;
                std::uint16_t row = u16(d, 0), col = u16(d, 2);
                pending = false;
                if (u16(d, 12) != 0xFFFF) {
                    ok = grid.put(row, col, f64(d, 6));
                    break;
                }
                switch (static_cast<unsigned char>(d[6])) {
                    case 0:  // text, in the STRING record that follows
                        ok = grid.put(row, col, std::string());
                        pending = true;
                        pr = row;
                        pc = col;
                        break;
                    case 1:  // boolean
                    case 2:  // error code
                        ok = grid.put(row, col, std::int64_t{static_cast<unsigned char>(d[8])});
                        break;
                    case 3:  // empty text
                        ok = grid.put(row, col, std::string());
                        break;
                    default: break;
                }
                break;
            }
            case kString: {
                auto segs = with_continues(s, pos, d);
                std::string text;
                if (pending && formula_string(std::move(segs), g, cp, text)) ok = grid.set_text(pr, pc, std::move(text));
                pending = false;
                break;
            }
            case kBlank:
            case kMulblank:
                // Formatting without a value: it neither fills a cell nor widens the sheet.
                break;
            default: break;
        }
    }
    if (!ok) {
        budget.spent = true;
        return std::nullopt;
    }
    return grid.finish();
}

}  // namespace

std::optional<Globals> read_globals(std::string_view s) {
    std::size_t pos = 0;
    Record rec;
    if (!next_record(s, pos, rec) || rec.type != kBof || rec.data.size() < 4) return std::nullopt;
    Globals g;
    std::uint16_t vers = u16(rec.data, 0);
    if (vers == kBiff8) {
        g.version = 8;
        g.codepage = kCodepageUtf16;
    } else if (vers == kBiff5) {
        g.version = 5;
    } else {
        return std::nullopt;
    }
    // Names of BIFF5 sheets need the code page, which may come after them.
    std::vector<std::string_view> raw_names;
    while (next_record(s, pos, rec)) {
        const std::string_view d = rec.data;
        if (rec.type == kEof) break;
        switch (rec.type) {
            case kFilepass: g.encrypted = true; break;
            case kCodepage:
                if (d.size() >= 2) g.codepage = u16(d, 0);
                break;
            case kDatemode:
                if (d.size() >= 2) g.date1904 = u16(d, 0) == 1;
                break;
            case kSst:
                if (g.version == 8) read_sst(with_continues(s, pos, d), g.sst);
                break;
            case kBoundsheet:
                if (d.size() >= 7) {
                    SheetEntry e;
                    e.offset = u32(d, 0);
                    e.visibility = static_cast<std::uint8_t>(d[4] & 0x03);
                    e.kind = static_cast<std::uint8_t>(d[5]);
                    g.sheets.push_back(std::move(e));
                    raw_names.push_back(d.substr(6));
                }
                break;
            default: break;
        }
    }
    CodepageDecoder cp(g.codepage);
    for (std::size_t i = 0; i < g.sheets.size(); ++i)
        record_string(raw_names[i], 0, true, g, cp, g.sheets[i].name);
    return g;
}

std::optional<Rows> read_sheet(std::string_view stream, const Globals& globals, std::uint32_t offset) {
    Budget budget(stream.size());
    return read_sheet_bounded(stream, globals, offset, budget);
}

SheetList read_workbook(std::string_view stream, std::optional<std::string>* stopped_at) {
    SheetList out;
    auto g = read_globals(stream);
    if (!g || g->encrypted) return out;
    Budget budget(stream.size());
    for (const SheetEntry& e : g->sheets) {
        if (e.visibility != 0 || e.kind != 0) continue;
        if (auto rows = read_sheet_bounded(stream, *g, e.offset, budget)) out.push_back({e.name, std::move(*rows)});
        if (budget.spent) {
            if (stopped_at) *stopped_at = e.name;
            return out;
        }
    }
    // Hidden sheets come after every visible one, from what the budget has left: one that
    // would pass it is dropped rather than stop the file, whose visible sheets are all read.
    for (const SheetEntry& e : g->sheets) {
        if (e.visibility == 0 || e.kind != 0) continue;
        auto rows = read_sheet_bounded(stream, *g, e.offset, budget);
        if (budget.spent) break;
        if (rows)
            out.push_back({e.name, std::move(*rows), e.visibility == 1 ? Visibility::hidden : Visibility::very_hidden});
    }
    return out;
}

}  // namespace hj::intake::biff
