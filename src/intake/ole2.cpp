#include "intake/ole2.hpp"

#include <algorithm>
#include <cstring>

#include "core/text.hpp"
#include "intake/le_bytes.hpp"

namespace hj::intake::ole2 {

namespace {

using le::u16;
using le::u32;

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kDirEntrySize = 128;
constexpr std::size_t kHeaderDifatEntries = 109;

// Sectors that start inside the file; the last one may be cut short by a truncated file.
std::uint64_t sector_count(const CompoundFile& cf) {
    std::uint64_t body = cf.bytes.size() > cf.sector_size ? cf.bytes.size() - cf.sector_size : 0;
    return (body + cf.sector_size - 1) / cf.sector_size;
}

// The bytes of one sector, shorter than a sector only at the end of a truncated file.
std::string_view sector(const CompoundFile& cf, std::uint32_t sid) {
    std::uint64_t at = (static_cast<std::uint64_t>(sid) + 1) * cf.sector_size;
    if (at >= cf.bytes.size()) return {};
    return cf.bytes.substr(at, cf.sector_size);
}

// Follows a chain through `table`; every step must stay below `limit` and no sector may
// be visited twice, so a loop or a stray pointer ends the walk. Returns nullopt on a bad
// chain, the sector ids otherwise.
std::optional<std::vector<std::uint32_t>> chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                                std::uint64_t limit) {
    std::vector<std::uint32_t> out;
    if (start == kEndOfChain || start == kNoStream) return out;
    std::vector<bool> seen(std::min<std::uint64_t>(limit, table.size()), false);
    std::uint32_t sid = start;
    while (sid != kEndOfChain) {
        if (sid >= seen.size() || seen[sid]) return std::nullopt;
        seen[sid] = true;
        out.push_back(sid);
        sid = table[sid];
    }
    return out;
}

// Concatenates a chain's sectors, stopping at `size` bytes.
std::optional<std::string> read_chain(const CompoundFile& cf, std::uint32_t start, std::uint64_t size) {
    auto sids = chain(cf.fat, start, sector_count(cf));
    if (!sids) return std::nullopt;
    std::string out;
    out.reserve(std::min<std::uint64_t>(size, static_cast<std::uint64_t>(sids->size()) * cf.sector_size));
    for (std::uint32_t sid : *sids) {
        if (out.size() >= size) break;
        std::string_view s = sector(cf, sid);
        out.append(s.substr(0, std::min<std::uint64_t>(s.size(), size - out.size())));
    }
    return out;
}

std::optional<std::string> read_mini_chain(const CompoundFile& cf, std::uint32_t start, std::uint64_t size) {
    std::uint64_t mini_count = cf.mini_stream.size() / cf.mini_sector_size;
    auto sids = chain(cf.mini_fat, start, mini_count);
    if (!sids) return std::nullopt;
    std::string out;
    out.reserve(std::min<std::uint64_t>(size, static_cast<std::uint64_t>(sids->size()) * cf.mini_sector_size));
    for (std::uint32_t sid : *sids) {
        if (out.size() >= size) break;
        std::uint64_t at = static_cast<std::uint64_t>(sid) * cf.mini_sector_size;
        std::uint64_t n = std::min<std::uint64_t>(cf.mini_sector_size, size - out.size());
        out.append(cf.mini_stream, at, n);
    }
    return out;
}

std::vector<std::uint32_t> table_from(const CompoundFile& cf, const std::vector<std::uint32_t>& sids) {
    std::vector<std::uint32_t> t;
    t.reserve(static_cast<std::size_t>(sids.size()) * (cf.sector_size / 4));
    for (std::uint32_t sid : sids) {
        std::string_view s = sector(cf, sid);
        for (std::size_t i = 0; i + 4 <= s.size(); i += 4) t.push_back(u32(s, i));
    }
    return t;
}

std::string entry_name(std::string_view e) {
    std::size_t len = std::min<std::size_t>(u16(e, 64), 64);
    std::string out;
    for (std::size_t i = 0; i + 1 < len; i += 2) {
        char32_t cp = u16(e, i);
        if (cp == 0) break;
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // names never need pairs
        text::append_utf8(out, cp);
    }
    return out;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Entries of the root storage's red-black tree in order, followed, when `deep`, by those
// of the storages below it. Iterative with a visited mark throughout: a hostile
// directory can nest or loop as deep as it is long.
std::vector<std::uint32_t> children(const CompoundFile& cf, bool deep) {
    std::vector<std::uint32_t> out;
    if (cf.dir.empty()) return out;
    std::vector<bool> seen(cf.dir.size(), false);
    seen[0] = true;
    std::vector<std::uint32_t> storages{cf.dir[0].child};
    std::vector<std::uint32_t> stack;
    for (std::size_t k = 0; k < storages.size(); ++k) {
        std::uint32_t cur = storages[k];
        while (true) {
            while (cur < cf.dir.size() && !seen[cur]) {
                seen[cur] = true;
                stack.push_back(cur);
                cur = cf.dir[cur].left;
            }
            if (stack.empty()) break;
            std::uint32_t n = stack.back();
            stack.pop_back();
            out.push_back(n);
            if (deep && cf.dir[n].type == 1) storages.push_back(cf.dir[n].child);
            cur = cf.dir[n].right;
        }
    }
    return out;
}

}  // namespace

bool has_signature(std::string_view bytes) {
    static constexpr unsigned char kMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kMagic, 8) == 0;
}

std::optional<CompoundFile> open(std::string_view bytes) {
    if (!has_signature(bytes) || bytes.size() < kHeaderSize) return std::nullopt;
    CompoundFile cf;
    cf.bytes = bytes;
    std::uint16_t shift = u16(bytes, 30);
    std::uint16_t mini_shift = u16(bytes, 32);
    if (shift < 7 || shift > 16 || mini_shift > shift || mini_shift < 2) return std::nullopt;
    cf.sector_size = 1u << shift;
    cf.mini_sector_size = 1u << mini_shift;
    std::uint32_t fat_count = u32(bytes, 44);
    std::uint32_t dir_start = u32(bytes, 48);
    cf.mini_cutoff = u32(bytes, 56);
    std::uint32_t mini_fat_start = u32(bytes, 60);
    std::uint32_t difat_start = u32(bytes, 68);
    std::uint32_t difat_count = u32(bytes, 72);
    std::uint64_t nsec = sector_count(cf);

    // FAT sector ids: 109 in the header, the rest in a chain of DIFAT sectors whose last
    // entry points to the next one. A count larger than the file can hold is a lie.
    std::uint64_t want = std::min<std::uint64_t>(fat_count, nsec);
    std::vector<std::uint32_t> fat_sids;
    for (std::size_t i = 0; i < kHeaderDifatEntries && fat_sids.size() < want; ++i) {
        std::uint32_t sid = u32(bytes, 76 + 4 * i);
        if (sid >= nsec) break;
        fat_sids.push_back(sid);
    }
    std::vector<bool> difat_seen;
    std::uint32_t dsid = difat_start;
    std::uint32_t per = cf.sector_size / 4 - 1;
    for (std::uint32_t k = 0; fat_sids.size() < want && dsid < nsec && k <= difat_count; ++k) {
        if (difat_seen.empty()) difat_seen.assign(nsec, false);
        if (difat_seen[dsid]) break;
        difat_seen[dsid] = true;
        std::string_view s = sector(cf, dsid);
        if (s.size() < cf.sector_size) break;
        for (std::uint32_t i = 0; i < per && fat_sids.size() < want; ++i) {
            std::uint32_t sid = u32(s, 4 * i);
            if (sid >= nsec) break;
            fat_sids.push_back(sid);
        }
        dsid = u32(s, 4 * per);
    }
    if (fat_sids.empty()) return std::nullopt;
    cf.fat = table_from(cf, fat_sids);

    auto dir_bytes = read_chain(cf, dir_start, static_cast<std::uint64_t>(nsec) * cf.sector_size);
    if (!dir_bytes || dir_bytes->size() < kDirEntrySize) return std::nullopt;
    std::string_view d = *dir_bytes;
    for (std::size_t at = 0; at + kDirEntrySize <= d.size(); at += kDirEntrySize) {
        std::string_view e = d.substr(at, kDirEntrySize);
        DirEntry de;
        de.name = entry_name(e);
        de.type = static_cast<std::uint8_t>(e[66]);
        de.left = u32(e, 68);
        de.right = u32(e, 72);
        de.child = u32(e, 76);
        de.start = u32(e, 116);
        de.size = u32(e, 120);
        // Version 3 files leave junk in the high half of the size.
        if (cf.sector_size != 512) de.size |= static_cast<std::uint64_t>(u32(e, 124)) << 32;
        cf.dir.push_back(std::move(de));
    }
    if (cf.dir[0].type != 5) return std::nullopt;

    // The mini stream and its allocation table: only needed by small streams, so a
    // damaged one leaves them unreadable rather than failing the whole file.
    if (auto sids = chain(cf.fat, mini_fat_start, nsec)) cf.mini_fat = table_from(cf, *sids);
    if (auto ms = read_chain(cf, cf.dir[0].start, cf.dir[0].size)) cf.mini_stream = std::move(*ms);
    return cf;
}

std::vector<std::string> stream_names(const CompoundFile& cf) {
    std::vector<std::string> out;
    for (std::uint32_t i : children(cf, true))
        if (cf.dir[i].type == 2) out.push_back(cf.dir[i].name);
    return out;
}

std::optional<std::string> read_stream(const CompoundFile& cf, std::string_view name) {
    for (std::uint32_t i : children(cf, false)) {
        const DirEntry& e = cf.dir[i];
        if (e.type != 2 || !ascii_iequal(e.name, name)) continue;
        if (e.size < cf.mini_cutoff) return read_mini_chain(cf, e.start, e.size);
        return read_chain(cf, e.start, e.size);
    }
    return std::nullopt;
}

std::optional<std::string> read_workbook_stream(const CompoundFile& cf) {
    if (auto s = read_stream(cf, "Workbook")) return s;
    return read_stream(cf, "Book");
}

}  // namespace hj::intake::ole2
