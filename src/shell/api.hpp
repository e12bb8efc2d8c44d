// The bridge object: the run-time state of one session (current case, last data load,
// computed panels, metrics, regression rows) and the eleven operations the pages call.
// Every operation answers a result map; `dispatch` routes a page's call by name.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/dataset.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "platform/host.hpp"

namespace hj::shell {

// What the bridge asks of the other subsystems; the defaults are the real ones, tests
// put fakes in their place.
struct Services {
    std::function<Json(const std::optional<std::filesystem::path>&)> load_case;
    std::function<Dataset(const std::vector<std::filesystem::path>&, const std::function<void(const std::string&)>&,
                          const Json&)>
        ingest;
    std::function<std::pair<Panels, Metrics>(const Dataset&, const Json&)> compute;
    std::function<RegressionRows(const Metrics&, const Json&)> verify;
    std::function<std::string(const Json&, const Dataset*, const RegressionRows&)> render_flow;
    std::function<std::string(const Json&, const Panels&)> render_book;
    std::function<void(const Json&, const std::filesystem::path&)> export_workpapers;
};
Services real_services();

// The filters of the open dialog for client data: the spreadsheet kinds first (CSV is
// offered and yields no sheet), then all files, whatever the extension hides.
const std::vector<platform::FileFilter>& data_file_filters();

class Api {
public:
    // Loads the built-in demonstration case (throws when it cannot be read); host gives
    // the window, its dialogs and the file manager.
    explicit Api(platform::Host& host, Services services = real_services());
    ~Api();

    Json case_summary();
    Json clear_data();
    Json export_html(const std::string& html);
    Json export_workpapers();
    Json go_home();
    Json open_folder(const std::string& path);
    Json open_run_dir();
    Json open_view(const std::string& name);
    Json pick_case();
    Json pick_data();
    Json quit_app();

private:
    platform::Host* window_;
    Services services_;
    Json case_;
    std::unique_ptr<Dataset> dataset_;
    Panels panels_;
    Metrics metrics_ = Metrics::object();
    RegressionRows rows_;
};

// The registration table: every name the page-side object carries, and what stands
// behind it. The window host builds `window.hjBridge` from this table alone, so anything
// registered here reaches the page; the self-test checks that only operations do.
using NoArgOp = Json (Api::*)();
using TextArgOp = Json (Api::*)(const std::string&);
// An object handed to the page that it cannot call (a window handle, a service); named by
// its qualified type so a check can say what slipped in.
struct ExposedObject {
    std::string type;
};
using BridgeMember = std::variant<NoArgOp, TextArgOp, ExposedObject, Json>;
// One name of a bridge object's table; every bridge object has such a table.
template <class Member>
struct BridgeEntryOf {
    std::string name;
    Member member;
};
using BridgeEntry = BridgeEntryOf<BridgeMember>;
using BridgeTable = std::vector<BridgeEntry>;
const BridgeTable& bridge_table();
// Whether the entry is one of the object's operations (neither an object nor a value).
template <class Member>
bool is_operation(const BridgeEntryOf<Member>& entry) {
    return !std::holds_alternative<ExposedObject>(entry.member) && !std::holds_alternative<Json>(entry.member);
}

// The names a page-side object built from a table carries (every name not starting
// with "_"), in ascending order.
template <class Table>
std::vector<std::string> exposed_names(const Table& table) {
    std::vector<std::string> names;
    for (const auto& e : table)
        if (!e.name.starts_with('_')) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}
// The operations a page may call, in ascending name order (the real table's names).
const std::vector<std::string>& bridge_operations();

// Calls an operation by name with the page's argument list. Throws (the page's promise
// is rejected) for an unknown operation or arguments that do not fit it.
Json dispatch(Api& api, const std::string& op, const Json& args);
Json dispatch(Api& api, const std::string& op, const Json& args, const BridgeTable& table);

// The same over any bridge object's table (entries with `name` and a variant `member`
// of operations without argument, with one text, or with one value of any kind).
template <class Object, class Table>
Json dispatch_in(Object& obj, const std::string& op, const Json& args, const Table& table) {
    const Json& a = args.is_array() ? args : Json::array();
    for (const auto& e : table) {
        if (e.name != op || op.starts_with('_')) continue;
        std::optional<Json> answer = std::visit(
            [&](const auto& f) -> std::optional<Json> {
                using F = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<F, Json (Object::*)()>) {
                    if (!a.empty()) throw Error("操作 " + op + " 不接受参数");
                    return (obj.*f)();
                } else if constexpr (std::is_same_v<F, Json (Object::*)(const std::string&)>) {
                    if (a.size() != 1 || !a[0].is_string()) throw Error("操作 " + op + " 需要一个文本参数");
                    return (obj.*f)(a[0].template get<std::string>());
                } else if constexpr (std::is_same_v<F, Json (Object::*)(const Json&)>) {
                    if (a.size() != 1) throw Error("操作 " + op + " 需要一个参数");
                    return (obj.*f)(a[0]);
                } else {
                    return std::nullopt;
                }
            },
            e.member);
        if (answer) return *answer;
        break;
    }
    throw Error("未知的桥接操作：" + op);
}

// Shows a path in the file manager: the folder itself, else the folder holding it. A
// failure is logged as "open_folder 失败", never answered.
void show_in_folder(platform::Host& host, const std::string& path);

// The plain answers both bridges give.
inline Json ok_answer() { return Json{{"ok", true}}; }
inline Json cancel_answer() { return Json{{"cancel", true}}; }
// Asks where to save a page (proposing `suggested`) and writes it there: {"ok", "path"},
// or the cancel answer. Throws when the page cannot be written.
Json save_page_as(platform::Host& host, const std::string& suggested, const std::string& html);

}  // namespace hj::shell
