/*
 * Locates the program's data and reads its JSON inputs. detect_layout chooses once, from the
 * executable's path, between an installed tree under share/hengjian and the source tree; res,
 * load_case and load_spec resolve their files against that choice. Files are read whole, refused
 * when they start with a byte-order mark, and parse errors name the file. The audit spec is parsed
 * once and kept in a JsonOnce, and sample_size reads its control-testing table. find_member,
 * require_member and item_where hold the shared rules for reading and naming case members.
 */
#include "workbench/case.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <system_error>

namespace hj::workbench {

namespace fs = std::filesystem;

namespace {

constexpr long long kDefaultSampleSize = 25;  // every frequency, when the audit spec has no table

// An unreadable link gives an empty path, which makes detect_layout fall back to the source tree.
fs::path executable_path() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

bool is_dir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// errno is saved right after the failed open, before building the message can overwrite it. Binary
// mode keeps the bytes as they are.
std::string read_file(const fs::path& file, std::string_view what) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        const int err = errno;
        throw std::runtime_error("无法读取" + std::string(what) + "：" + file.string() + "（" + std::strerror(err) + "）");
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("读取" + std::string(what) + "出错：" + file.string());
    return text;
}

// Integers are returned exactly; other numbers are truncated toward zero, so 12.9 gives 12 and
// -3.7 gives -3. The 9e18 bound stays below the long long limit.
long long whole_size(const Json& v, std::string_view frequency) {
    if (!v.is_number())
        throw std::runtime_error("audit_spec 的样本量表中「" + std::string(frequency) + "」的样本量不是数字");
    const double d = v.get<double>();
    // Out-of-range or non-finite sizes would overflow the conversion.
    if (!std::isfinite(d) || std::fabs(d) >= 9.0e18)
        throw std::runtime_error("audit_spec 的样本量表中「" + std::string(frequency) + "」的样本量超出范围");
    if (v.is_number_integer()) return v.get<long long>();
    return static_cast<long long>(std::trunc(d));
}

// Kind::any needs no word, because has_kind accepts every value for it and require_member never
// reports it.
const char* kind_word(Kind kind) {
    switch (kind) {
        case Kind::text: return "文本";
        case Kind::number: return "数字";
        case Kind::boolean: return "true 或 false";
        case Kind::array: return "列表";
        case Kind::object: return "对象";
        case Kind::text_or_number: return "文本或数字";
        case Kind::any: break;
    }
    return "";
}

bool has_kind(const Json& v, Kind kind) {
    switch (kind) {
        case Kind::any: return true;
        case Kind::text: return v.is_string();
        case Kind::number: return v.is_number();
        case Kind::boolean: return v.is_boolean();
        case Kind::array: return v.is_array();
        case Kind::object: return v.is_object();
        case Kind::text_or_number: return v.is_string() || v.is_number();
    }
    return false;
}

}  // namespace

// Installed only when the executable sits in a folder named bin and ../share/hengjian/resources is
// a folder. For /opt/x/bin/app the data is /opt/x/share/hengjian; otherwise program_dir is
// source_dir and packaged is false.
Layout detect_layout(const fs::path& exe_path, const fs::path& source_dir) {
    const fs::path bin = exe_path.parent_path();
    if (!exe_path.empty() && bin.filename() == "bin") {
        const fs::path data = bin.parent_path() / "share" / "hengjian";
        if (is_dir(data / "resources")) return Layout{true, data};
    }
    return Layout{false, source_dir};
}

const Layout& layout() {
    // Computed on the first call only; later changes to the file system do not change the layout.
    static const Layout kLayout = detect_layout(executable_path(), fs::path(HJ_SOURCE_DIR));
    return kLayout;
}

fs::path res(const std::string& name) {
    const Layout& l = layout();
    const fs::path in_resources = l.resource_dir() / name;
    // A regular file under the resource folder wins; otherwise program_dir/name is returned
    // without checking that it exists.
    if (is_file(in_resources)) return in_resources;
    return l.program_dir / name;
}

Json parse_json_file_text(std::string_view text, const fs::path& file) {
    if (text.starts_with("\xEF\xBB\xBF"))
        throw std::runtime_error("不是有效的 JSON：" + file.string() + "（文件以字节序标记 BOM 开头，请存为不带 BOM 的 UTF-8）");
    try {
        // The parser would skip a byte-order mark on its own; it was refused above.
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // Parse errors are rethrown as runtime_error naming the file, so callers catch one
        // exception type.
        throw std::runtime_error("不是有效的 JSON：" + file.string() + "（" + e.what() + "）");
    }
}

Json load_case(const std::optional<fs::path>& path) {
    fs::path file;
    if (path) {
        file = *path;
    } else {
        const Layout& l = layout();
        // The demonstration case is looked for in the resources, then in build/public, and in a
        // development run finally in tests/selftest_case.json.
        file = res("case_demo.json");
        if (!is_file(file)) file = l.program_dir / "build" / "public" / "case_demo.json";
        // The last candidate is opened even when it does not exist, so the failure names it.
        if (!is_file(file) && !l.packaged) file = l.program_dir / "tests" / "selftest_case.json";
    }
    Json c = parse_json_file_text(read_file(file, "案卷文件"), file);
    // Every operation reads members of a map; anything else would replace a good current
    // case by one that no operation can use.
    if (!c.is_object()) throw std::runtime_error("案卷文件的顶层不是对象：" + file.string());
    return c;
}

const Json& JsonOnce::get(const std::function<fs::path()>& locate) {
    // The parsed value is kept only after a successful parse; if locating, reading or parsing
    // throws, kept_ stays empty and the next call tries again.
    if (!kept_) {
        const fs::path file = locate();
        kept_ = parse_json_file_text(read_file(file, "审计规范文件"), file);
    }
    return *kept_;
}

const Json& load_spec() {
    static JsonOnce spec;
    return spec.get([] { return res("audit_spec.json"); });
}

// Returns a copy: an empty object when the spec is not an object or has no object under
// control_testing.
Json control_testing_spec() {
    const Json& spec = load_spec();
    if (spec.is_object()) {
        auto it = spec.find("control_testing");
        if (it != spec.end() && it->is_object()) return *it;
    }
    return Json::object();
}

// With no table given, the spec's table is copied into own so that the pointer stays valid for the
// call. With {"daily":25,"monthly":2}, "monthly" gives 2 and an unknown "hourly" gives 25. A
// non-numeric size throws when it is the one asked for, or when any size is scanned for the
// largest.
long long sample_size(const std::string& frequency, const Json* control_testing) {
    Json own;
    if (!control_testing) {
        own = control_testing_spec();
        control_testing = &own;
    }
    const Json* table = find_member(*control_testing, "sample_size_by_frequency");
    if (!table || !table->is_object() || table->empty()) return kDefaultSampleSize;
    if (auto it = table->find(frequency); it != table->end()) return whole_size(*it, frequency);
    // A frequency the table does not know takes its largest size (the most conservative).
    long long largest = std::numeric_limits<long long>::min();
    for (const auto& [freq, size] : table->items()) largest = std::max(largest, whole_size(size, freq));
    return largest;
}

const Json* find_member(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    // A null member counts as absent, so require_member reports it as missing rather than as the
    // wrong kind.
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

const Json& require_member(const Json& obj, std::string_view key, std::string_view where, Kind kind) {
    const Json* v = find_member(obj, key);
    if (!v) throw MissingMember(std::string(where) + " 缺少成员「" + std::string(key) + "」");
    if (!has_kind(*v, kind))
        throw MissingMember(std::string(where) + " 的成员「" + std::string(key) + "」应为" + kind_word(kind));
    return *v;
}

// An item with a non-empty string id is named by kind and id; otherwise by its one-based position,
// so index 0 becomes "第 1 个" followed by the kind.
std::string item_where(std::string_view kind, const Json& item, std::size_t index) {
    const Json* id = find_member(item, "id");
    if (id && id->is_string() && !id->get_ref<const std::string&>().empty())
        return std::string(kind) + " " + id->get<std::string>();
    return "第 " + std::to_string(index + 1) + " 个" + std::string(kind);
}

}  // namespace hj::workbench
