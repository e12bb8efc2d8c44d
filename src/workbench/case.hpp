// The case file and the audit spec: where the shipped data files are found, loading a
// case, the once-per-process audit spec, the control-testing sample sizes, and the
// helpers every consumer of the case uses to demand a member it cannot do without.
//
// Where the data files are. A development run (the build tree) takes them from
// <source>/resources. A packaged run is recognised by its layout alone: the executable
// sits in <prefix>/bin and the folder <prefix>/share/hengjian/resources exists; the
// data files then come from there. Nothing else (no environment variable, no setting)
// switches between the two, so a packaged copy can never pick up a developer's tree.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace hj::workbench {

// The program's own folder for data: <source> in a development run,
// <prefix>/share/hengjian in a packaged one. The resource folder is its "resources".
struct Layout {
    bool packaged = false;
    std::filesystem::path program_dir;
    std::filesystem::path resource_dir() const { return program_dir / "resources"; }
};

// The layout for an executable at exe_path: packaged when it sits in a "bin" folder whose
// sibling share/hengjian/resources is a folder; otherwise the development layout rooted
// at source_dir.
Layout detect_layout(const std::filesystem::path& exe_path, const std::filesystem::path& source_dir);
// The layout of this process (computed once).
const Layout& layout();

// The path of a shipped data file: in the resource folder when such a file exists there,
// otherwise in the program's folder, whether or not it exists.
std::filesystem::path res(const std::string& name);

// The case map: the given file, or the built-in demonstration case. Throws with a
// message naming the file when it cannot be read or is not a JSON object. Nothing is
// cached and no defaults are filled in.
Json load_case(const std::optional<std::filesystem::path>& path = std::nullopt);

// Parses JSON text read from `file` (named in messages). A byte-order mark is refused:
// these files are UTF-8 without one.
Json parse_json_file_text(std::string_view text, const std::filesystem::path& file);

// A JSON file read at most once: the first successful read is kept for the life of the
// object; a failed read keeps nothing, so the next get() looks for the file and tries
// again (the file is only located when there is nothing kept).
class JsonOnce {
public:
    const Json& get(const std::function<std::filesystem::path()>& locate);

private:
    std::optional<Json> kept_;
};

// audit_spec.json, read once per process (a failed read is retried on the next call).
const Json& load_spec();
// The spec's control_testing member, or an empty object.
Json control_testing_spec();
// Sample size for a control's execution frequency: the table's entry, the table's largest
// size for a frequency it does not know, 25 without a table. Reads the audit spec when
// no settings are given. Throws on a size that is not a number and on an unreadable spec.
long long sample_size(const std::string& frequency, const Json* control_testing = nullptr);

// ---- Demanding case members -------------------------------------------------------
// A case that parses is accepted whole; the operation that needs a member it lacks fails
// with a message naming where the member was expected and its key, e.g.
// "底稿 WP-A02 缺少成员「purpose」". Consumers use these instead of operator[], which
// on a const map would be undefined behaviour for an absent key.

// The failure of an operation on a case that lacks a member (or holds the wrong kind).
class MissingMember : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Kind { any, text, number, boolean, array, object, text_or_number };

// The member `key` of `obj`; throws MissingMember naming `where` and `key` when obj is
// not a map, the member is absent or null, or it is not of the given kind.
const Json& require_member(const Json& obj, std::string_view key, std::string_view where, Kind kind = Kind::any);
// The member `key` of `obj`, or nullptr when obj is not a map or the member is absent or null.
const Json* find_member(const Json& obj, std::string_view key);
// How messages name an element of a case list: `kind` + " " + its id ("底稿 WP-A02"),
// or "第 n 个" + kind when it has no text id (n counts from 1).
std::string item_where(std::string_view kind, const Json& item, std::size_t index);

}  // namespace hj::workbench
