// The raw cell value that every workbook reader delivers and every later stage reads,
// and its text form. Readers produce these; nothing downstream converts them in place.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace hj {

struct Date {
    int year = 1900;
    int month = 1;
    int day = 1;
    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

// Narrow fields keep a date-time within the size of a text handle, so a cell costs 32
// bytes instead of 40: a large sheet holds millions of them.
struct TimeOfDay {
    std::int16_t hour = 0;
    std::int16_t minute = 0;
    std::int16_t second = 0;
    std::int32_t microsecond = 0;
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
    friend auto operator<=>(const TimeOfDay&, const TimeOfDay&) = default;
};

struct DateTime {
    Date date;
    TimeOfDay time;
    friend bool operator==(const DateTime&, const DateTime&) = default;
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// An immutable text shared by reference: copies share one buffer, so a shared string
// that a workbook repeats in a thousand cells is held once. Short texts sit inline and
// cost no allocation. Reads as a std::string_view; compares by content.
class Text {
public:
    Text() noexcept { set_small_size(0); }
    Text(std::string_view s) { assign(s); }
    Text(const std::string& s) : Text(std::string_view(s)) {}
    Text(const char* s) : Text(std::string_view(s)) {}
    Text(const Text& o) noexcept;
    Text(Text&& o) noexcept;
    Text& operator=(const Text& o) noexcept;
    Text& operator=(Text&& o) noexcept;
    ~Text() { release(); }

    std::string_view view() const noexcept;
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    const char* data() const noexcept { return view().data(); }
    std::size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return size() == 0; }
    // True when this handle and `o` hold the very same buffer (or are both inline).
    bool shares_with(const Text& o) const noexcept;

    friend bool operator==(const Text& a, const Text& b) noexcept { return a.view() == b.view(); }
    friend auto operator<=>(const Text& a, const Text& b) noexcept { return a.view() <=> b.view(); }
    friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const char* b) noexcept { return a.view() == std::string_view(b); }
    friend std::string operator+(const std::string& a, const Text& b) { return a + std::string(b.view()); }
    friend std::string operator+(const Text& a, const std::string& b) { return std::string(a.view()) + b; }

private:
    struct Block;
    static constexpr std::size_t kRep = 24;
    static constexpr unsigned char kHeap = 0xFF;
    static constexpr std::size_t kSmallCap = kRep - 1;  // the last byte holds the size or kHeap

    bool heap() const noexcept { return static_cast<unsigned char>(rep_[kRep - 1]) == kHeap; }
    void set_small_size(std::size_t n) noexcept { rep_[kRep - 1] = static_cast<char>(n); }
    Block* block() const noexcept;
    void assign(std::string_view s);
    void release() noexcept;

    alignas(8) char rep_[kRep];
};

// One raw cell: null, text, whole number, fractional number, boolean, date-time,
// date or time of day. The alternative's index is the kind; keep this order stable,
// `cell_kind` names it. Read text through `text_of` / `cell_text`, not the alternative.
using Cell = std::variant<std::monostate, Text, std::int64_t, double, bool, DateTime, Date, TimeOfDay>;
static_assert(sizeof(DateTime) <= sizeof(Text), "a date-time must not widen every cell");

// One row of a sheet, rectangular for its readers: `size()` positions, each a cell, but
// nulls that a file only implies (a far column, an index jump, a merge across) are not
// stored. Cells sit in a dense run from the start and, past a long gap, in a sparse tail
// of (position, cell) pairs, so a row whose only cell is in the last column costs one cell.
// Reads like a read-only std::vector<Cell>; writers append with push_back or place cells
// with `set`.
class Row {
public:
    using value_type = Cell;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = const Cell&;
    using const_reference = const Cell&;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Cell;
        using difference_type = std::ptrdiff_t;
        using pointer = const Cell*;
        using reference = const Cell&;
        const_iterator() = default;
        const Cell& operator*() const;
        const Cell* operator->() const { return &**this; }
        const_iterator& operator++() {
            ++pos_;
            if (tail_ < row_->tail_.size() && row_->tail_[tail_].first < pos_) ++tail_;
            return *this;
        }
        const_iterator operator++(int) {
            auto old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.pos_ == b.pos_; }

    private:
        friend class Row;
        const_iterator(const Row* row, std::size_t pos, std::size_t tail) : row_(row), pos_(pos), tail_(tail) {}
        const Row* row_ = nullptr;
        std::size_t pos_ = 0;
        std::size_t tail_ = 0;  // first tail entry at or after pos_
    };
    using iterator = const_iterator;

    Row() = default;
    Row(std::initializer_list<Cell> cells) : dense_(cells), size_(cells.size()) {}
    template <class It>
    Row(It first, It last) {
        for (; first != last; ++first) push_back(*first);
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const Cell& operator[](std::size_t i) const;
    const Cell& at(std::size_t i) const;
    const Cell& front() const { return (*this)[0]; }
    const Cell& back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, size_, tail_.size()}; }
    // The position of the last non-empty cell + 1; 0 for a blank row. Costs what is held.
    std::size_t width() const;
    // Cells actually held (the dense run and the sparse tail), for memory accounting.
    std::size_t stored() const noexcept { return dense_.size() + tail_.size(); }

    void push_back(Cell c);
    template <class... A>
    void emplace_back(A&&... a) {
        push_back(Cell(std::forward<A>(a)...));
    }
    // Puts a cell at a position, growing the row to hold it; a null is never stored.
    void set(std::size_t i, Cell c);
    // Grows with implied nulls or cuts the row to n positions.
    void resize(std::size_t n);
    void reserve(std::size_t n) { dense_.reserve(n); }
    // Makes the row n positions long and every null in it `fill`, all stored: for readers
    // whose format gives every place of a rectangular sheet a value.
    void fill_nulls(std::size_t n, const Cell& fill);
    void clear() noexcept {
        dense_.clear();
        tail_.clear();
        size_ = 0;
    }

    friend bool operator==(const Row& a, const Row& b);

private:
    // A gap of nulls up to this long is stored in the dense run; a longer one starts the tail.
    static constexpr std::size_t kDenseGap = 64;
    std::vector<Cell> dense_;
    std::vector<std::pair<std::size_t, Cell>> tail_;  // ascending positions >= dense_.size(), no nulls
    std::size_t size_ = 0;
};

using Rows = std::vector<Row>;

// Whether the workbook shows a sheet; a very hidden one can be shown again only by a macro.
enum class Visibility : unsigned char { visible, hidden, very_hidden };

struct Sheet {
    std::string name;
    Rows rows;
    Visibility visibility = Visibility::visible;
};
using SheetList = std::vector<Sheet>;

inline bool is_null(const Cell& c) { return std::holds_alternative<std::monostate>(c); }
inline bool is_text(const Cell& c) { return std::holds_alternative<Text>(c); }
inline bool is_int(const Cell& c) { return std::holds_alternative<std::int64_t>(c); }
inline bool is_float(const Cell& c) { return std::holds_alternative<double>(c); }
inline bool is_bool(const Cell& c) { return std::holds_alternative<bool>(c); }
// Whole or fractional number; booleans are not numbers here.
inline bool is_number(const Cell& c) { return is_int(c) || is_float(c); }

// The text of a text cell without copying it; empty for every other kind.
inline std::string_view text_of(const Cell& c) {
    const Text* s = std::get_if<Text>(&c);
    return s ? s->view() : std::string_view();
}

// Null and the empty text both count as empty.
bool is_empty(const Cell& c);

// The cell at a position of a row; a position beyond the end reads as null.
const Cell& cell_at(const Row& row, std::size_t col);

// "text", "int", "float", "bool", "datetime", "date", "time", or "null".
const char* cell_kind(const Cell& c);

// The text form of a value: text unchanged, whole numbers in decimal, fractional
// numbers in the shortest round-trip form with a decimal point ("2023.0") and the
// exponent form from 1e16 and below 1e-4 ("1e+16", "1e-05"), date-times as
// "YYYY-MM-DD HH:MM:SS[.ffffff]", dates "YYYY-MM-DD", times "HH:MM:SS[.ffffff]",
// booleans "True"/"False" (their text matches nothing anywhere), null the empty text.
std::string cell_text(const Cell& c);

// Shortest decimal text that reads back to the same double, in the form above.
std::string float_text(double v);

// Calendar helpers.
bool is_valid_date(int year, int month, int day);
// Days since 1970-01-01 (proleptic Gregorian); negative before it.
std::int64_t days_from_civil(const Date& d);
Date civil_from_days(std::int64_t days);

}  // namespace hj
