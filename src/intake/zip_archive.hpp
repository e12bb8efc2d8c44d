// A zip archive held in memory, read member by member without inflating any member
// whole, and the in-memory rewrite of an archive with some members replaced. This is
// the only module that talks to the zip library.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hj::intake::zip {

class Archive {
public:
    // Opens the archive in `bytes`, which must outlive the Archive; nothing on failure.
    // `max_inflated` bounds the bytes all reads together may inflate (a zip bomb's
    // members, or one member read many times); reads beyond it fail.
    static std::optional<Archive> open(std::string_view bytes, std::uint64_t max_inflated = UINT64_MAX);

    // Member names in archive order.
    const std::vector<std::string>& names() const { return names_; }
    // The stored name of a member: exact match first, then one that differs only in
    // letter case (some writers disagree with their own relationship targets on case).
    std::optional<std::string> find(std::string_view name) const;
    // Feeds the member's inflated bytes to `sink` in chunks, in order, on the caller's
    // thread. False when the member is missing or damaged, or when `sink` returns false to
    // stop early. A large member is inflated on a second thread a few chunks ahead of the
    // sink; the member is never inflated whole, and nothing runs on after this returns or throws.
    bool stream(std::string_view name, const std::function<bool(std::string_view)>& sink) const;
    // A member read on demand: each next() inflates the following chunk, empty at the end,
    // nothing once the member proves damaged or a guard stops it. It has its own handle on
    // the archive's bytes, so it may be read while another member streams (on the caller's
    // thread only), under the same inflate budget and ratio guard. Nothing when the member
    // is missing or says it will inflate past the ratio.
    class Pull {
    public:
        std::optional<std::string_view> next();
        ~Pull();
        struct State;

    private:
        friend class Archive;
        explicit Pull(std::unique_ptr<State> s);
        std::unique_ptr<State> state_;
    };
    std::unique_ptr<Pull> pull(std::string_view name) const;

    // The whole inflated member, or nothing when it is missing, damaged or larger than `max_bytes`.
    std::optional<std::string> read(std::string_view name, std::size_t max_bytes) const;

    // Why a read was last refused by a guard: the archive's inflate budget was spent, or a
    // member inflated past `max_ratio` times its compressed size after its first `grace`
    // bytes (a zip bomb is refused within its first megabytes that way).
    enum class Stop : int { none, budget, ratio };
    Stop stopped() const { return static_cast<Stop>(stop_->load()); }
    void set_ratio_guard(std::uint64_t max_ratio, std::uint64_t grace) {
        max_ratio_ = max_ratio;
        ratio_grace_ = grace;
    }

    struct Handle;

private:
    // A member to read: where it is, whether it is worth a second thread, and its compressed
    // size as bounded by the archive's. Nothing when it is missing or says it will inflate
    // past the ratio (a refusal then recorded).
    struct Member {
        std::uint64_t index = 0;
        bool large = false;
        std::uint64_t compressed = 0;
    };
    std::optional<Member> member(std::string_view name) const;

    friend std::optional<std::string> rewrite(std::string_view,
                                              const std::vector<std::pair<std::string, std::string>>&);
    std::shared_ptr<Handle> handle_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::size_t> exact_;   // name -> index
    std::unordered_map<std::string, std::size_t> folded_;  // lower-cased name -> first index
    std::shared_ptr<std::atomic<std::uint64_t>> inflate_left_;
    std::shared_ptr<std::atomic<int>> stop_;
    std::uint64_t max_ratio_ = UINT64_MAX;
    std::uint64_t ratio_grace_ = 0;
};

// A new DEFLATE archive holding these (name, content) members in this order.
std::optional<std::string> write(const std::vector<std::pair<std::string, std::string>>& members);

// A copy of the archive in `bytes` in which every member whose name ends in one of
// `replace`'s keys gets that key's content; all other members are copied unchanged
// (without being inflated). Nothing when the archive cannot be read or written.
std::optional<std::string> rewrite(std::string_view bytes,
                                   const std::vector<std::pair<std::string, std::string>>& replace);

}  // namespace hj::intake::zip
