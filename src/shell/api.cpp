/*
 * Implements the page-facing operations of the shell. Api holds the current case and the data
 * derived from it (dataset, panels, metrics, regression rows), and each bridge operation reads or
 * replaces them, using Host for dialogs and navigation and Services for loading, computing and
 * rendering. Several operations catch every exception, log it and answer with ok false and a
 * message, so the page gets an answer instead of a rejection. bridge_table maps operation names to
 * Api members and dispatch routes a call through it; real_services wires Services to the audit and
 * workbench functions.
 */
#include "shell/api.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "audit/pipeline.hpp"
#include "audit/summary.hpp"
#include "core/error.hpp"
#include "core/truth.hpp"
#include "shell/crash_log.hpp"
#include "shell/home_page.hpp"
#include "shell/run_dir.hpp"
#include "workbench/case.hpp"
#include "workbench/package_export.hpp"
#include "workbench/views.hpp"

namespace hj::shell {

namespace fs = std::filesystem;

namespace {

// The members the summary and the views read. A case without them would leave every
// page broken, so such a file is refused before it becomes the current case.
void check_case(const Json& c) {
    using workbench::Kind;
    using workbench::require_member;
    for (const char* key : {"client", "period", "site", "source"}) require_member(c, key, "案卷", Kind::text_or_number);
    for (const char* key : {"workpapers", "documents"}) require_member(c, key, "案卷", Kind::array);
    // require_member returns the member it checked, which lets findings and phases then be walked
    // item by item.
    const Json& findings = require_member(c, "findings", "案卷", Kind::array);
    for (std::size_t i = 0; i < findings.size(); ++i)
        require_member(findings[i], "grade", workbench::item_where("发现", findings[i], i), Kind::text);
    const Json& phases = require_member(c, "phases", "案卷", Kind::array);
    for (std::size_t i = 0; i < phases.size(); ++i)
        require_member(phases[i], "persondays", workbench::item_where("阶段", phases[i], i), Kind::number);
}

// Copies each top-level key of the summary onto the answer, so a summary key with the same name as
// one already in the answer replaces it.
Json with_summary(Json answer, const Json& summary) {
    for (auto it = summary.begin(); it != summary.end(); ++it) answer[it.key()] = it.value();
    return answer;
}

Json ok() { return ok_answer(); }
Json cancelled() { return cancel_answer(); }
Json failed(const std::exception_ptr& e) { return Json{{"ok", false}, {"msg", failure_message(e)}}; }

}  // namespace

Services real_services() {
    Services s;
    s.load_case = [](const std::optional<fs::path>& p) { return workbench::load_case(p); };
    s.ingest = [](const std::vector<fs::path>& paths, const std::function<void(const std::string&)>& progress,
                  const Json& c) { return audit::ingest(paths, progress, &c); };
    s.compute = [](const Dataset& ds, const Json& c) { return audit::compute(ds, c); };
    s.verify = [](const Metrics& m, const Json& baseline) { return audit::verify(m, baseline); };
    s.render_flow = [](const Json& c, const Dataset* ds, const RegressionRows& rows) {
        return workbench::render_flow(c, ds, rows);
    };
    s.render_book = [](const Json& c, const Panels& panels) { return workbench::render_book(c, panels); };
    s.export_workpapers = [](const Json& c, const fs::path& p) { workbench::export_workpapers(c, p); };
    return s;
}

const std::vector<platform::FileFilter>& data_file_filters() {
    static const std::vector<platform::FileFilter> filters = {
        {"Excel 文件 (*.xlsx;*.xls;*.xlsm;*.csv)", {"*.xlsx", "*.xls", "*.xlsm", "*.csv"}},
        {"所有文件 (*.*)", {"*"}},
    };
    return filters;
}

Api::Api(platform::Host& host, Services services)
    : window_(&host), services_(std::move(services)), case_(services_.load_case(std::nullopt)) {}
Api::~Api() = default;

Json Api::case_summary() { return audit::case_summary(case_, dataset_.get(), panels_, rows_); }

Json Api::clear_data() {
    dataset_.reset();
    panels_.clear();
    rows_.clear();
    // Metrics go back to an empty object rather than null.
    metrics_ = Metrics::object();
    return case_summary();
}

Json Api::pick_data() {
    std::vector<fs::path> paths;
    try {
        paths = window_->open_files(true, data_file_filters());
        // A cancelled dialog still answers with the summary, and the data held is unchanged.
        if (paths.empty()) return with_summary(cancelled(), case_summary());
        // Each result is kept as soon as its step is done; a later failure leaves it.
        dataset_ = std::make_unique<Dataset>(services_.ingest(paths, [](const std::string& line) { log(line); }, case_));
        auto [panels, metrics] = services_.compute(*dataset_, case_);
        panels_ = std::move(panels);
        metrics_ = std::move(metrics);
        // In a demo case, regression checking is skipped and the rows stay empty; otherwise a
        // baseline that is absent or not an object is verified as an empty object.
        bool demo = case_.contains("demo") && truthy(case_["demo"]);
        const Json baseline = case_.contains("baseline") && case_["baseline"].is_object() ? case_["baseline"] : Json::object();
        rows_ = demo ? RegressionRows{} : services_.verify(metrics_, baseline);
        return with_summary(ok(), case_summary());
    } catch (...) {
        auto e = std::current_exception();
        log("pick_data 失败", e);
        // The summary shows whatever state the finished steps left. For example, if compute
        // throws, the newly ingested dataset is kept beside the panels and metrics of the previous
        // run.
        return with_summary(failed(e), case_summary());
    }
}

Json Api::pick_case() {
    try {
        // A case file that fails to load or check is only logged; the previous case stays current
        // and the page receives its summary, so no failure reaches the page from here.
        auto paths = window_->open_files(false, {{"案卷文件 (*.json)", {"*.json"}}});
        if (!paths.empty()) {
            Json next = services_.load_case(paths.front());
            check_case(next);
            // The case is replaced only after check_case passes. Derived data is not cleared, so
            // the dataset and panels from the earlier case remain.
            case_ = std::move(next);
        }
    } catch (...) {
        log("pick_case 失败", std::current_exception());
    }
    return case_summary();
}

Json Api::open_view(const std::string& name) {
    try {
        bool book = name == "book";
        // Any name other than book renders the flow view.
        std::string page = book ? services_.render_book(case_, panels_) : services_.render_flow(case_, dataset_.get(), rows_);
        fs::path path = write_page(book ? "view_book.html" : "view_flow.html", page);
        window_->load_url(file_url(path));
        return ok();
    } catch (...) {
        auto e = std::current_exception();
        log("open_view(" + name + ") 失败", e);
        return failed(e);
    }
}

Json Api::go_home() {
    // No catch here: a failure while writing the page propagates to the caller of dispatch.
    window_->load_url(file_url(write_page("home.html", home_html())));
    return ok();
}

Json Api::export_html(const std::string& html) {
    try {
        return save_page_as(*window_, "内审报告.html", html);
    } catch (...) {
        auto e = std::current_exception();
        log("export_html 失败", e);
        return failed(e);
    }
}

Json Api::export_workpapers() {
    try {
        // The suggested name is the package's own, so a case's short name cannot steer
        // the dialog outside the folder the user picks.
        auto path = window_->save_file(workbench::package_file_name(case_));
        if (!path) return cancelled();
        services_.export_workpapers(case_, *path);
        return Json{{"ok", true}, {"path", path->string()}};
    } catch (...) {
        auto e = std::current_exception();
        log("export_workpapers 失败", e);
        return failed(e);
    }
}

Json save_page_as(platform::Host& host, const std::string& suggested, const std::string& html) {
    auto path = host.save_file(suggested);
    // A failure while writing the file propagates; export_html turns it into a failed answer.
    if (!path) return cancel_answer();
    write_text(*path, html);
    return Json{{"ok", true}, {"path", path->string()}};
}

void show_in_folder(platform::Host& host, const std::string& path) {
    try {
        std::error_code ec;
        fs::path p(path);
        // A path that is not an existing folder, whether a file or a missing path, shows its
        // parent folder. Host errors are logged, not returned, so Api::open_folder always answers
        // ok.
        host.open_folder(fs::is_directory(p, ec) ? p : p.parent_path());
    } catch (...) {
        log("open_folder 失败", std::current_exception());
    }
}

Json Api::open_folder(const std::string& path) {
    show_in_folder(*window_, path);
    return ok();
}

Json Api::open_run_dir() { return open_folder(run_dir().string()); }

Json Api::quit_app() {
    // The window closes 100 ms later from the window loop, after this call has returned ok.
    window_->destroy_window(std::chrono::milliseconds(100));
    return ok();
}

const BridgeTable& bridge_table() {
    // Keys are the names the page may call; bridge_operations derives its list from this table.
    static const BridgeTable table = {
        {"case_summary", &Api::case_summary}, {"clear_data", &Api::clear_data},
        {"export_html", &Api::export_html},   {"export_workpapers", &Api::export_workpapers},
        {"go_home", &Api::go_home},           {"open_folder", &Api::open_folder},
        {"open_run_dir", &Api::open_run_dir}, {"open_view", &Api::open_view},
        {"pick_case", &Api::pick_case},       {"pick_data", &Api::pick_data},
        {"quit_app", &Api::quit_app},
    };
    return table;
}

const std::vector<std::string>& bridge_operations() {
    static const std::vector<std::string> ops = exposed_names(bridge_table());
    return ops;
}

// The three-argument overload always uses the fixed bridge_table, while the four-argument one lets
// another table be supplied.
Json dispatch(Api& api, const std::string& op, const Json& args) { return dispatch(api, op, args, bridge_table()); }

Json dispatch(Api& api, const std::string& op, const Json& args, const BridgeTable& table) {
    return dispatch_in(api, op, args, table);
}

}  // namespace hj::shell
