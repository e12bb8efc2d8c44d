// Compound-file (OLE2 structured storage) reader: finds the named streams inside a
// compound file held in memory. The .xls reader takes its workbook stream from here,
// and the encryption check asks it which streams a file holds.
//
// Every structure is checked against the file it came from: sector chains that loop or
// leave the file, sizes that claim more than the file holds and counts that lie all end
// in a failed open or a shorter stream, never in a hang or an allocation the file's own
// size cannot justify.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hj::intake::ole2 {

struct DirEntry {
    std::string name;  // UTF-8
    std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    std::uint32_t left = 0xFFFFFFFF, right = 0xFFFFFFFF, child = 0xFFFFFFFF;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
};

// A parsed compound file. It views the caller's bytes: keep them alive while using it.
struct CompoundFile {
    std::string_view bytes;
    std::uint32_t sector_size = 512;
    std::uint32_t mini_sector_size = 64;
    std::uint32_t mini_cutoff = 4096;
    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> mini_fat;
    std::vector<DirEntry> dir;
    std::string mini_stream;  // the root entry's stream, holding the small streams
};

// True when the bytes start with the compound-file signature D0 CF 11 E0 A1 B1 1A E1.
bool has_signature(std::string_view bytes);

// Parses header, FAT (with extra DIFAT sectors), mini FAT and directory; nullopt when
// the bytes are not a usable compound file.
std::optional<CompoundFile> open(std::string_view bytes);

// Names of every stream in the file: the root storage's first, then those of the storages below.
std::vector<std::string> stream_names(const CompoundFile& cf);

// The content of the stream with this name directly under the root storage (names
// compared without regard to ASCII case); nullopt when absent or unreadable.
std::optional<std::string> read_stream(const CompoundFile& cf, std::string_view name);

// The workbook stream: "Workbook" (BIFF8) or, failing that, "Book" (BIFF5/7).
std::optional<std::string> read_workbook_stream(const CompoundFile& cf);

}  // namespace hj::intake::ole2
