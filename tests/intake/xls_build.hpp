// Builders for hand-made binary workbooks in the .xls tests: BIFF records and a small
// compound file whose sectors the tests can then damage on purpose.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xlstest {

struct Bytes {
    std::string s;
    Bytes& u8(unsigned v) {
        s += static_cast<char>(v & 0xFF);
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& f64(double d) {
        std::uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        return u32(static_cast<std::uint32_t>(b)).u32(static_cast<std::uint32_t>(b >> 32));
    }
    Bytes& raw(std::string_view v) {
        s += v;
        return *this;
    }
    // UTF-16LE of an ASCII or BMP text given as char16_t.
    Bytes& utf16(std::u16string_view v) {
        for (char16_t c : v) u16(c);
        return *this;
    }
};

inline std::string rec(std::uint16_t type, std::string_view data) {
    Bytes b;
    b.u16(type).u16(static_cast<unsigned>(data.size())).raw(data);
    return b.s;
}

inline void put_u32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Cell record heads: row, column, format index 15.
inline Bytes cell(unsigned row, unsigned col) {
    Bytes b;
    b.u16(row).u16(col).u16(15);
    return b;
}

struct SheetSpec {
    std::string name;  // ASCII
    unsigned visibility = 0;
    unsigned kind = 0;
    std::string body;  // records between the sheet's BOF and EOF
};

// A BIFF8 (or, with version 0x0500, BIFF5) workbook stream: globals (BOF, `globals`, one
// BOUNDSHEET per sheet, `after`, EOF) and the sheets' substreams; BOUNDSHEET offsets
// point at each sheet's BOF.
inline std::string biff8_book(const std::vector<SheetSpec>& sheets, const std::string& globals = "",
                              unsigned version = 0x0600, const std::string& after = "") {
    auto bof = [&](unsigned dt) {
        Bytes b;
        b.u16(version).u16(dt).u32(0).u32(0).u32(0);
        return rec(0x0809, b.s);
    };
    auto boundsheets = [&](const std::vector<std::uint32_t>& offs) {
        std::string out;
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            Bytes b;
            b.u32(offs[i]).u8(sheets[i].visibility).u8(sheets[i].kind).u8(static_cast<unsigned>(sheets[i].name.size()));
            if (version == 0x0600) b.u8(0);
            b.raw(sheets[i].name);
            out += rec(0x0085, b.s);
        }
        return out;
    };
    std::vector<std::uint32_t> offs(sheets.size(), 0);
    std::size_t size = bof(5).size() + globals.size() + boundsheets(offs).size() + after.size() + 4;
    std::string bodies;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        offs[i] = static_cast<std::uint32_t>(size + bodies.size());
        bodies += bof(0x10) + sheets[i].body + rec(0x000A, "");
    }
    return bof(5) + globals + boundsheets(offs) + after + rec(0x000A, "") + bodies;
}

// A version-3 compound file holding `streams` (name, content) in regular sectors (the
// mini-stream cut-off is 0, so no stream is small). Where things landed is returned so
// tests can damage them.
struct Cfb {
    std::string bytes;
    std::vector<std::uint32_t> first_sector;  // per stream
    std::uint32_t dir_sector = 0;
    std::uint32_t fat_sector = 0;
    std::size_t fat_offset() const { return (fat_sector + 1) * 512u; }
    std::size_t dir_entry_offset(std::size_t entry) const { return (dir_sector + 1) * 512u + 128 * entry; }
    void set_fat(std::uint32_t sid, std::uint32_t v) { put_u32(bytes, fat_offset() + 4 * sid, v); }
};

inline Cfb build_cfb(const std::vector<std::pair<std::string, std::string>>& streams, bool fat_via_difat = false) {
    constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
    Cfb c;
    std::vector<std::uint32_t> fat;
    std::string body;
    for (const auto& [name, data] : streams) {
        std::uint32_t n = static_cast<std::uint32_t>((data.size() + 511) / 512);
        c.first_sector.push_back(n ? static_cast<std::uint32_t>(fat.size()) : kEnd);
        for (std::uint32_t i = 0; i < n; ++i) fat.push_back(i + 1 < n ? static_cast<std::uint32_t>(fat.size() + 1) : kEnd);
        body += data;
        body.append(n * 512 - data.size(), '\0');
    }
    // Directory: root and one entry per stream, chained to the right.
    std::size_t entries = streams.size() + 1;
    std::uint32_t dir_n = static_cast<std::uint32_t>((entries + 3) / 4);
    c.dir_sector = static_cast<std::uint32_t>(fat.size());
    for (std::uint32_t i = 0; i < dir_n; ++i)
        fat.push_back(i + 1 < dir_n ? static_cast<std::uint32_t>(fat.size() + 1) : kEnd);
    std::string dir;
    auto entry = [&](std::u16string name, unsigned type, std::uint32_t right, std::uint32_t child, std::uint32_t start,
                     std::uint32_t size) {
        Bytes e;
        e.utf16(name).u16(0);
        e.s.resize(64, '\0');
        e.u16(static_cast<unsigned>(name.size() * 2 + 2)).u8(type).u8(1).u32(kFree).u32(right).u32(child);
        e.s.resize(116, '\0');
        e.u32(start).u32(size).u32(0);
        dir += e.s;
    };
    entry(u"Root Entry", 5, kFree, streams.empty() ? kFree : 1, kEnd, 0);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        std::u16string name(streams[i].first.begin(), streams[i].first.end());
        std::uint32_t right = i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : kFree;
        entry(name, 2, right, kFree, c.first_sector[i], static_cast<std::uint32_t>(streams[i].second.size()));
    }
    dir.resize(dir_n * 512, '\0');
    body += dir;
    c.fat_sector = static_cast<std::uint32_t>(fat.size());
    fat.push_back(0xFFFFFFFD);  // the FAT's own sector
    std::uint32_t difat_sector = kEnd;
    if (fat_via_difat) {
        difat_sector = static_cast<std::uint32_t>(fat.size());
        fat.push_back(0xFFFFFFFC);
    }
    if (fat.size() > 128) throw std::length_error("test compound file needs more than one FAT sector");
    fat.resize(128, kFree);
    Bytes f;
    for (std::uint32_t v : fat) f.u32(v);
    body += f.s;
    if (fat_via_difat) {
        Bytes d;
        d.u32(c.fat_sector);
        for (int i = 1; i < 127; ++i) d.u32(kFree);
        d.u32(kEnd);
        body += d.s;
    }
    Bytes h;
    h.raw("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1").raw(std::string(16, '\0'));
    h.u16(0x3E).u16(3).u16(0xFFFE).u16(9).u16(6).raw(std::string(6, '\0'));
    h.u32(0).u32(1).u32(c.dir_sector).u32(0).u32(0 /* mini cut-off */).u32(kEnd).u32(0);
    h.u32(difat_sector).u32(fat_via_difat ? 1 : 0);
    h.u32(fat_via_difat ? kFree : c.fat_sector);
    for (int i = 1; i < 109; ++i) h.u32(kFree);
    c.bytes = h.s + body;
    return c;
}

// A compound file holding one workbook stream.
inline std::string xls_file(const std::string& stream, const char* name = "Workbook") {
    return build_cfb({{name, stream}}).bytes;
}

}  // namespace xlstest
