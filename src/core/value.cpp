/*
 * Implements the cell value types and their text forms. A Text is a 24-byte handle: up to 23 bytes
 * sit inline with the length in the last byte, while a longer text lives in a reference-counted
 * heap block whose pointer fills the first bytes, and 0xFF in the last byte tells the two apart. A
 * Row keeps cells in a dense run plus a position-sorted, null-free tail, and every reader and
 * writer relies on that order. cell_text dispatches on the variant index to float_text and the
 * date and time formatters, and the civil-day helpers convert dates to and from a day count based
 * on 1970.
 */
#include "core/value.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

namespace hj {

namespace {

// Returned by reference for every position a row does not store, so reading an implied null needs
// no storage.
const Cell kNullCell{};

void append_2(std::string& out, int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    out += buf;
}

std::string date_text(const Date& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string time_text(const TimeOfDay& t) {
    std::string s;
    append_2(s, t.hour);
    s += ':';
    append_2(s, t.minute);
    s += ':';
    append_2(s, t.second);
    if (t.microsecond != 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, ".%06d", t.microsecond);
        s += buf;
    }
    return s;
}

}  // namespace

// ---- Text -------------------------------------------------------------------------

struct Text::Block {
    std::atomic<std::size_t> refs;
    std::size_t size;
    char* chars() noexcept { return reinterpret_cast<char*>(this + 1); }
};

Text::Block* Text::block() const noexcept {
    Block* b;
    // The block pointer sits in the first bytes of rep_, and memcpy reads it without an aliasing
    // cast.
    std::memcpy(&b, rep_, sizeof b);
    return b;
}

void Text::assign(std::string_view s) {
    // Up to 23 bytes stay inline with the length in the last byte; 24 bytes or more go to a heap
    // block.
    if (s.size() <= kSmallCap) {
        std::memcpy(rep_, s.data(), s.size());
        set_small_size(s.size());
        return;
    }
    void* mem = ::operator new(sizeof(Block) + s.size());
    Block* b = new (mem) Block{{1}, s.size()};
    std::memcpy(b->chars(), s.data(), s.size());
    std::memcpy(rep_, &b, sizeof b);
    // Inline lengths never exceed 23, so 0xFF in the last byte can only mean a heap block.
    rep_[kRep - 1] = static_cast<char>(kHeap);
}

void Text::release() noexcept {
    if (!heap()) return;
    Block* b = block();
    // fetch_sub returns the old count, so 1 means this was the last handle; acq_rel orders every
    // handle's earlier use before the delete.
    if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        b->~Block();
        ::operator delete(b);
    }
    set_small_size(0);
}

Text::Text(const Text& o) noexcept {
    std::memcpy(rep_, o.rep_, kRep);
    if (heap()) block()->refs.fetch_add(1, std::memory_order_relaxed);
}

Text::Text(Text&& o) noexcept {
    std::memcpy(rep_, o.rep_, kRep);
    // The source gives up its block reference without touching the count, so its destructor cannot
    // drop the reference now held here.
    o.set_small_size(0);
}

Text& Text::operator=(const Text& o) noexcept {
    if (this != &o) {
        if (o.heap()) o.block()->refs.fetch_add(1, std::memory_order_relaxed);
        release();
        std::memcpy(rep_, o.rep_, kRep);
    }
    return *this;
}

Text& Text::operator=(Text&& o) noexcept {
    if (this != &o) {
        release();
        std::memcpy(rep_, o.rep_, kRep);
        o.set_small_size(0);
    }
    return *this;
}

std::string_view Text::view() const noexcept {
    if (heap()) {
        Block* b = block();
        return {b->chars(), b->size};
    }
    return {rep_, static_cast<unsigned char>(rep_[kRep - 1])};
}

bool Text::shares_with(const Text& o) const noexcept {
    if (heap() != o.heap()) return false;
    return heap() ? block() == o.block() : true;
}

// ---- Row --------------------------------------------------------------------------

const Cell& Row::const_iterator::operator*() const {
    const Row& r = *row_;
    // Dense positions are read directly. Past them, tail_ is the first tail entry not before pos_,
    // kept in step by operator++, and any position it does not match is an implied null.
    if (pos_ < r.dense_.size()) return r.dense_[pos_];
    if (tail_ < r.tail_.size() && r.tail_[tail_].first == pos_) return r.tail_[tail_].second;
    return kNullCell;
}

const Cell& Row::operator[](std::size_t i) const {
    if (i < dense_.size()) return dense_[i];
    // Positions between the dense run and the first tail entry are implied nulls and skip the
    // search.
    if (tail_.empty() || i < tail_.front().first) return kNullCell;
    auto it = std::lower_bound(tail_.begin(), tail_.end(), i, [](const auto& e, std::size_t p) { return e.first < p; });
    return it != tail_.end() && it->first == i ? it->second : kNullCell;
}

const Cell& Row::at(std::size_t i) const {
    // The bound is size_, not the stored count, so an implied null inside the row reads as null
    // rather than throwing.
    if (i >= size_) throw std::out_of_range("Row::at");
    return (*this)[i];
}

void Row::push_back(Cell c) {
    std::size_t pos = size_++;
    // Nulls stay implied until a cell follows them; a short gap is then filled in so that
    // ordinary rows stay one flat run, a long one starts the sparse tail.
    if (is_null(c)) return;
    // With 3 dense cells, a cell at position 10 leaves a gap of 7 and is stored densely after 7
    // nulls; at position 100 the gap of 97 exceeds 64, so the cell goes to the tail. Once a tail
    // exists, every later cell joins it.
    if (tail_.empty() && pos - dense_.size() <= kDenseGap) {
        dense_.resize(pos);
        dense_.push_back(std::move(c));
    } else {
        tail_.emplace_back(pos, std::move(c));
    }
}

void Row::set(std::size_t i, Cell c) {
    if (i < dense_.size()) {
        dense_[i] = std::move(c);
        return;
    }
    if (i >= size_) {
        if (is_null(c)) {
            size_ = i + 1;
            return;
        }
        // Implied nulls up to i, then the cell itself.
        if (tail_.empty() && i - dense_.size() <= kDenseGap) {
            dense_.resize(i);
            dense_.push_back(std::move(c));
        } else {
            tail_.emplace_back(i, std::move(c));
        }
        size_ = i + 1;
        return;
    }
    auto it = std::lower_bound(tail_.begin(), tail_.end(), i, [](const auto& e, std::size_t p) { return e.first < p; });
    bool here = it != tail_.end() && it->first == i;
    if (is_null(c)) {
        // Clearing a tail position erases its entry, which keeps the tail free of stored nulls.
        if (here) tail_.erase(it);
    } else if (here) {
        it->second = std::move(c);
    } else {
        tail_.emplace(it, i, std::move(c));
    }
}

void Row::resize(std::size_t n) {
    if (n >= size_) {
        size_ = n;
        return;
    }
    // Shrinking drops every stored cell at position n or later, from the dense run and from the
    // tail.
    if (dense_.size() > n) dense_.resize(n);
    while (!tail_.empty() && tail_.back().first >= n) tail_.pop_back();
    size_ = n;
}

void Row::fill_nulls(std::size_t n, const Cell& fill) {
    // Cutting first leaves only tail positions below n, so each one fits the dense run sized on
    // the next line; the tail is then moved in and emptied.
    resize(n);
    dense_.resize(n);
    for (auto& [pos, cell] : tail_) dense_[pos] = std::move(cell);
    tail_.clear();
    for (Cell& c : dense_)
        if (is_null(c)) c = fill;
}

std::size_t Row::width() const {
    // Tail positions all lie past the dense run, so the last non-empty tail cell decides the width
    // before the dense run is scanned.
    for (auto it = tail_.rbegin(); it != tail_.rend(); ++it)
        if (!is_empty(it->second)) return it->first + 1;
    for (std::size_t i = std::min(dense_.size(), size_); i > 0; --i)
        if (!is_empty(dense_[i - 1])) return i;
    return 0;
}

bool operator==(const Row& a, const Row& b) {
    if (a.size() != b.size()) return false;
    // Iterators yield cells by position, so rows holding the same cells split differently between
    // run and tail still compare equal.
    return std::equal(a.begin(), a.end(), b.begin());
}

// ---- cells ------------------------------------------------------------------------

bool is_empty(const Cell& c) {
    if (is_null(c)) return true;
    if (const auto* s = std::get_if<Text>(&c)) return s->empty();
    return false;
}

const Cell& cell_at(const Row& row, std::size_t col) { return col < row.size() ? row[col] : kNullCell; }

const char* cell_kind(const Cell& c) {
    static const char* const kinds[] = {"null", "text", "int", "float", "bool", "datetime", "date", "time"};
    return kinds[c.index()];
}

std::string float_text(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // Shortest round-trip digits and the decimal exponent, laid out by hand so the
    // switch to exponent form happens at 1e16 and below 1e-4.
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back exactly, such as
    // 2.023e+03 for 2023.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    bool neg = !sci.empty() && sci[0] == '-';
    if (neg) sci.erase(0, 1);
    auto epos = sci.find('e');
    std::string mant = sci.substr(0, epos);
    int exp = std::atoi(sci.c_str() + epos + 1);
    std::string digits;
    for (char ch : mant)
        if (ch != '.') digits += ch;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = neg ? "-" : "";
    // For 2023, digits are 2023 and exp is 3, so dp 4 equals nd and the result is 2023.0. For
    // 0.00012, digits are 12 and exp is -4, so dp -3 gives 0.00012.
    if (exp >= -4 && exp < 16) {
        int dp = exp + 1;  // digits before the decimal point
        int nd = static_cast<int>(digits.size());
        if (dp <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-dp), '0');
            out += digits;
        } else if (dp >= nd) {
            out += digits;
            out.append(static_cast<std::size_t>(dp - nd), '0');
            out += ".0";
        } else {
            out += digits.substr(0, static_cast<std::size_t>(dp));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(dp));
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += exp < 0 ? '-' : '+';
        int ae = exp < 0 ? -exp : exp;
        // The exponent always has at least two digits, so 1.5e-5 prints as 1.5e-05.
        if (ae < 10) out += '0';
        out += std::to_string(ae);
    }
    return out;
}

std::string cell_text(const Cell& c) {
    switch (c.index()) {
        case 0: return {};
        case 1: return std::get<Text>(c).str();
        case 2: return std::to_string(std::get<std::int64_t>(c));
        case 3: return float_text(std::get<double>(c));
        case 4: return std::get<bool>(c) ? "True" : "False";
        case 5: {
            const auto& dt = std::get<DateTime>(c);
            TimeOfDay t = dt.time;
            return date_text(dt.date) + " " + time_text(t);
        }
        case 6: return date_text(std::get<Date>(c));
        case 7: return time_text(std::get<TimeOfDay>(c));
    }
    return {};
}

bool is_valid_date(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int md = mdays[month - 1];
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && leap) md = 29;
    return day <= md;
}

// Howard Hinnant's civil-date algorithms.
std::int64_t days_from_civil(const Date& d) {
    std::int64_t y = d.year;
    unsigned m = static_cast<unsigned>(d.month);
    unsigned dd = static_cast<unsigned>(d.day);
    // Counting years from March puts the leap day last in the year, so January and February belong
    // to the previous year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + dd - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 shifts the count from 0000-03-01 to 1970-01-01, so 1970-01-01 maps to 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

Date civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Date{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

}  // namespace hj
