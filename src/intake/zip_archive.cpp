#include "intake/zip_archive.hpp"

#include <zip.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace hj::intake::zip {

struct Archive::Handle {
    zip_t* za = nullptr;
    std::string_view bytes;  // the archive, held by the caller
    std::uint64_t size = 0;  // of the archive, which bounds any member's compressed data
    ~Handle() {
        if (za) zip_discard(za);
    }
};

namespace {

std::string folded(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

zip_t* open_source(zip_source_t* src, int flags) {
    zip_error_t err;
    zip_error_init(&err);
    zip_t* za = zip_open_from_source(src, flags, &err);
    zip_error_fini(&err);
    return za;
}

}  // namespace

std::optional<Archive> Archive::open(std::string_view bytes, std::uint64_t max_inflated) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    zip_error_fini(&err);
    if (!src) return std::nullopt;
    zip_t* za = open_source(src, ZIP_RDONLY);
    if (!za) {
        zip_source_free(src);
        return std::nullopt;
    }
    Archive a;
    a.handle_ = std::make_shared<Handle>();
    a.handle_->za = za;
    zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        a.names_.emplace_back(name ? name : "");
        a.exact_.emplace(a.names_.back(), a.names_.size() - 1);
        a.folded_.emplace(folded(a.names_.back()), a.names_.size() - 1);
    }
    a.handle_->bytes = bytes;
    a.handle_->size = bytes.size();
    a.inflate_left_ = std::make_shared<std::atomic<std::uint64_t>>(max_inflated);
    a.stop_ = std::make_shared<std::atomic<int>>(0);
    return a;
}

std::optional<std::string> Archive::find(std::string_view name) const {
    auto it = exact_.find(std::string(name));
    if (it != exact_.end()) return names_[it->second];
    auto f = folded_.find(folded(name));
    if (f != folded_.end()) return names_[f->second];
    return std::nullopt;
}

namespace {

constexpr std::size_t kChunk = 256 * 1024;
// From this inflated size on a member is inflated on a second thread while the caller
// scans what is already there; below it a thread costs more than it saves.
constexpr std::uint64_t kThreadedFrom = 4u << 20;
constexpr std::size_t kSlots = 4;

// Takes `got` bytes from the archive's inflate budget; false when it is spent.
bool take_budget(std::atomic<std::uint64_t>& left, std::uint64_t got) {
    std::uint64_t have = left.load(std::memory_order_relaxed);
    do {
        if (got > have) return false;
    } while (!left.compare_exchange_weak(have, have - got, std::memory_order_relaxed));
    return true;
}

enum class Read { data, end, fail };

// What one member's read may inflate: the archive's budget, and no more than
// `max_ratio` times the member's compressed size once past the first `grace` bytes.
struct Meter {
    std::atomic<std::uint64_t>& budget;
    std::atomic<int>& why;  // Archive::Stop, set where a read is refused
    std::uint64_t compressed;
    std::uint64_t max_ratio;
    std::uint64_t grace;
    std::uint64_t inflated = 0;
};

// The next chunk of an open member into `buf`, with the budget taken.
Read read_chunk(zip_file_t* f, char* buf, std::size_t& len, Meter& m) {
    zip_int64_t got = zip_fread(f, buf, kChunk);
    if (got < 0) return Read::fail;
    if (got == 0) return Read::end;
    auto n = static_cast<std::uint64_t>(got);
    if (!take_budget(m.budget, n)) {
        m.why.store(static_cast<int>(Archive::Stop::budget));
        return Read::fail;
    }
    m.inflated += n;
    if (m.inflated > m.grace && m.inflated / m.max_ratio > m.compressed) {
        m.why.store(static_cast<int>(Archive::Stop::ratio));
        return Read::fail;
    }
    len = static_cast<std::size_t>(got);
    return Read::data;
}

bool stream_inline(zip_file_t* f, Meter& budget, const std::function<bool(std::string_view)>& sink) {
    std::unique_ptr<char[]> buf(new char[kChunk]);
    for (;;) {
        std::size_t len = 0;
        switch (read_chunk(f, buf.get(), len, budget)) {
            case Read::end: return true;
            case Read::fail: return false;
            case Read::data: break;
        }
        if (!sink(std::string_view(buf.get(), len))) return false;
    }
}

// A ring of chunk buffers between the inflating thread and the caller's thread. A slot
// belongs to the producer until it is counted in `produced`, then to the consumer until
// it is counted in `consumed`; only the counters and flags are shared under the lock.
struct Ring {
    std::mutex m;
    std::condition_variable cv;
    std::unique_ptr<char[]> buf[kSlots];
    std::size_t len[kSlots] = {};
    std::size_t produced = 0;
    std::size_t consumed = 0;
    Read last = Read::data;  // end or fail once the producer has stopped by itself
    bool stop = false;       // the consumer wants no more

    char* slot(std::size_t n) { return buf[n % kSlots].get(); }
};

void produce(Ring& r, zip_file_t* f, Meter& budget) {
    for (std::size_t n = 0;; ++n) {
        {
            std::unique_lock lock(r.m);
            r.cv.wait(lock, [&] { return r.stop || n - r.consumed < kSlots; });
            if (r.stop) return;
        }
        std::size_t len = 0;
        Read got = read_chunk(f, r.slot(n), len, budget);
        std::lock_guard lock(r.m);
        if (got == Read::data) {
            r.len[n % kSlots] = len;
            r.produced = n + 1;
        } else {
            r.last = got;
        }
        r.cv.notify_all();
        if (got != Read::data) return;
    }
}

bool stream_threaded(zip_file_t* f, Meter& budget, const std::function<bool(std::string_view)>& sink) {
    Ring r;
    for (auto& b : r.buf) b.reset(new char[kChunk]);
    std::thread worker(produce, std::ref(r), f, std::ref(budget));
    // However this ends (a sink that stops or throws included), the worker is stopped and
    // joined before the member is closed.
    struct Join {
        Ring& r;
        std::thread& t;
        ~Join() {
            {
                std::lock_guard lock(r.m);
                r.stop = true;
            }
            r.cv.notify_all();
            t.join();
        }
    } join{r, worker};
    for (std::size_t n = 0;; ++n) {
        std::size_t len;
        {
            std::unique_lock lock(r.m);
            r.cv.wait(lock, [&] { return r.produced > n || r.last != Read::data; });
            // Chunks inflated before a failure are still delivered, as they are when inflating inline.
            if (r.produced <= n) return r.last == Read::end;
            len = r.len[n % kSlots];
        }
        if (!sink(std::string_view(r.slot(n), len))) return false;
        {
            std::lock_guard lock(r.m);
            r.consumed = n + 1;
        }
        r.cv.notify_all();
    }
}

}  // namespace

std::optional<Archive::Member> Archive::member(std::string_view name) const {
    auto stored = find(name);
    if (!stored) return std::nullopt;
    Member m;
    m.index = exact_.at(*stored);
    zip_stat_t st;
    zip_stat_init(&st);
    // The stated size only chooses how to inflate; the budget bounds what is inflated.
    bool known = zip_stat_index(handle_->za, m.index, 0, &st) == 0;
    m.large = known && (st.valid & ZIP_STAT_SIZE) && st.size >= kThreadedFrom;
    // A member's data lie inside the archive, whatever its directory claims.
    m.compressed = handle_->size;
    if (known && (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size < m.compressed) m.compressed = st.comp_size;
    // A member that says it will inflate past the ratio is refused before anything is
    // inflated; one that understates its size is stopped by the meter as it inflates.
    if (known && (st.valid & ZIP_STAT_SIZE) && st.size > ratio_grace_ && st.size / max_ratio_ > m.compressed) {
        stop_->store(static_cast<int>(Stop::ratio));
        return std::nullopt;
    }
    return m;
}

bool Archive::stream(std::string_view name, const std::function<bool(std::string_view)>& sink) const {
    auto m = member(name);
    if (!m) return false;
    zip_file_t* f = zip_fopen_index(handle_->za, m->index, 0);
    if (!f) return false;
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> close(f, &zip_fclose);
    Meter meter{*inflate_left_, *stop_, m->compressed, max_ratio_, ratio_grace_};
    return m->large ? stream_threaded(f, meter, sink) : stream_inline(f, meter, sink);
}

struct Archive::Pull::State {
    zip_t* za = nullptr;
    zip_file_t* file = nullptr;
    // The guards' counters, shared with the archive and kept alive with this read.
    std::shared_ptr<std::atomic<std::uint64_t>> left;
    std::shared_ptr<std::atomic<int>> stop;
    Meter meter;
    std::unique_ptr<char[]> buf{new char[kChunk]};
    bool over = false;
    ~State() {
        if (file) zip_fclose(file);
        if (za) zip_discard(za);
    }
};

Archive::Pull::Pull(std::unique_ptr<State> s) : state_(std::move(s)) {}
Archive::Pull::~Pull() = default;

std::optional<std::string_view> Archive::Pull::next() {
    State& s = *state_;
    if (s.over) return std::nullopt;
    std::size_t len = 0;
    switch (read_chunk(s.file, s.buf.get(), len, s.meter)) {
        case Read::end: return std::string_view();
        case Read::fail: s.over = true; return std::nullopt;
        case Read::data: break;
    }
    return std::string_view(s.buf.get(), len);
}

std::unique_ptr<Archive::Pull> Archive::pull(std::string_view name) const {
    auto m = member(name);
    if (!m) return nullptr;
    // A handle of its own: libzip reads one archive's members one at a time.
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(handle_->bytes.data(), handle_->bytes.size(), 0, &err);
    zip_error_fini(&err);
    if (!src) return nullptr;
    zip_t* za = open_source(src, ZIP_RDONLY);
    if (!za) {
        zip_source_free(src);
        return nullptr;
    }
    auto state = std::unique_ptr<Pull::State>(new Pull::State{
        za, nullptr, inflate_left_, stop_, Meter{*inflate_left_, *stop_, m->compressed, max_ratio_, ratio_grace_}});
    state->file = zip_fopen_index(za, m->index, 0);
    if (!state->file) return nullptr;
    return std::unique_ptr<Pull>(new Pull(std::move(state)));
}

std::optional<std::string> Archive::read(std::string_view name, std::size_t max_bytes) const {
    std::string out;
    bool ok = stream(name, [&](std::string_view chunk) {
        if (out.size() + chunk.size() > max_bytes) return false;
        out.append(chunk);
        return true;
    });
    if (!ok) return std::nullopt;
    return out;
}

namespace {

// Builds an archive in memory; `add` adds the members and says whether all went well.
std::optional<std::string> build(const std::function<bool(zip_t*)>& add) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* dst = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_error_fini(&err);
    if (!dst) return std::nullopt;
    zip_source_keep(dst);  // survives zip_close so that the written bytes can be read back
    zip_t* out = open_source(dst, ZIP_TRUNCATE);
    if (!out) {
        zip_source_free(dst);
        return std::nullopt;
    }
    bool ok = add(out);
    if (!ok || zip_close(out) < 0) {
        zip_discard(out);  // zip_close leaves the archive open when it fails
        zip_source_free(dst);
        return std::nullopt;
    }
    std::optional<std::string> result;
    zip_stat_t st;
    if (zip_source_stat(dst, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(dst) == 0) {
        std::string data(static_cast<std::size_t>(st.size), '\0');
        zip_int64_t got = zip_source_read(dst, data.data(), st.size);
        zip_source_close(dst);
        if (got == static_cast<zip_int64_t>(st.size)) result = std::move(data);
    }
    zip_source_free(dst);
    return result;
}

// Adds one member from bytes that stay alive until the archive is closed.
bool add_bytes(zip_t* out, const std::string& name, const std::string& content) {
    zip_source_t* s = zip_source_buffer(out, content.data(), content.size(), 0);
    if (!s) return false;
    zip_int64_t idx = zip_file_add(out, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
        zip_source_free(s);
        return false;
    }
    return zip_set_file_compression(out, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0) == 0;
}

}  // namespace

std::optional<std::string> write(const std::vector<std::pair<std::string, std::string>>& members) {
    return build([&](zip_t* out) {
        for (const auto& [name, content] : members)
            if (!add_bytes(out, name, content)) return false;
        return true;
    });
}

std::optional<std::string> rewrite(std::string_view bytes,
                                   const std::vector<std::pair<std::string, std::string>>& replace) {
    auto in = Archive::open(bytes);
    if (!in) return std::nullopt;
    zip_t* src = in->handle_->za;
    return build([&](zip_t* out) {
        const auto& names = in->names();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string* content = nullptr;
            for (const auto& [suffix, text] : replace)
                if (names[i].ends_with(suffix)) content = &text;
            if (content) {
                if (!add_bytes(out, names[i], *content)) return false;
                continue;
            }
            // Copied as stored, without inflating: a member's size can be a lie.
            zip_source_t* s = zip_source_zip(out, src, i, 0, 0, -1);
            if (!s) return false;
            if (zip_file_add(out, names[i].c_str(), s, ZIP_FL_ENC_UTF_8) < 0) {
                zip_source_free(s);
                return false;
            }
        }
        return true;
    });
}

}  // namespace hj::intake::zip
