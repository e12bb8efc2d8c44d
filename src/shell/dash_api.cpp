/*
 * The dashboard window's bridge object: the page calls its operations by name through `dispatch`,
 * and each answers a result map, with any failure logged to crash.log and answered as {"msg"}. The
 * two long jobs, pre-checking picked files and analysing them, run one at a time on a single
 * worker thread and share a `Progress` block guarded by its mutex. The page polls
 * `analysis_progress` for new log lines and the job's state. A finished pre-check's list moves
 * into `files_` through `take_checked`, and a finished report is copied to report.html in the run
 * directory and loaded into the window once. `open_report` reopens only remembered reports that
 * pass the recent list's check.
 */
#include "shell/dash_api.hpp"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "core/digest.hpp"
#include "core/error.hpp"
#include "dashboards/front/excel_export.hpp"
#include "dashboards/front/recent.hpp"
#include "dashboards/front/start_page.hpp"
#include "shell/crash_log.hpp"
#include "shell/run_dir.hpp"

namespace hj::shell {

namespace fs = std::filesystem;

namespace {

// The run-directory files of the dashboard window: its start page and the copy of the
// report on show (only pages in the run directory get the bridge).
constexpr const char* kStartPage = "dashboard.html";
// Each `show_report` overwrites this one copy, so the window only ever shows the latest report
// from it.
constexpr const char* kReportPage = "report.html";

Json ok() { return ok_answer(); }
Json cancelled() { return cancel_answer(); }
Json message(const std::string& text) { return Json{{"msg", text}}; }
// Inside a catch block: logs the operation's failure with its trace and answers its message.
Json failure(const std::string& op) {
    auto e = std::current_exception();
    log(op + " 失败", e);
    // The page gets only the message; the trace stays in crash.log.
    return message(failure_message(e));
}

}  // namespace

// What the worker and the progress poll share.
struct DashApi::Progress {
    // A finished job leaves its state at done or failed until the next `start_job` sets it back to
    // running.
    enum class State { idle, running, done, failed };
    mutable std::mutex m;
    // The kind of the job started last, which is what the poll reports even after it has finished.
    Job job = Job::analysis;
    // Lines grow for the whole job, and a poll asks only for those after an index it already has.
    std::vector<std::string> lines;
    State state = State::idle;
    std::string msg;
    std::optional<fs::path> report;
    std::string page;  // the report's page as the analysis wrote it
    std::optional<std::vector<dash::PrecheckItem>> checked;  // a finished pre-check's files, until taken
};

namespace {
// "idle" only before the first analysis of the session.
const char* state_name(DashApi::Progress::State s) {
    using S = DashApi::Progress::State;
    // Any value other than the three named ones falls through to "idle".
    switch (s) {
        case S::running: return "running";
        case S::done: return "done";
        case S::failed: return "failed";
        case S::idle: break;
    }
    return "idle";
}
}  // namespace

DashServices real_dash_services() {
    DashServices s;
    s.precheck = [](const std::vector<fs::path>& paths, const dash::ProgressLog& log) {
        return dash::precheck(paths, log);
    };
    s.analyze_many = [](const std::vector<fs::path>& paths, const dash::ProgressLog& log) {
        return dash::analyze_many(paths, log);
    };
    s.start_page = [] { return dash::front::start_page_html(); };
    s.recent_list = [] { return dash::front::recent_list_path(); };
    return s;
}

// The worker captures its own copy of this shared pointer, so the job reaches the progress block
// without going through `this`.
DashApi::DashApi(platform::Host& host, DashServices services)
    : window_(&host), services_(std::move(services)), progress_(std::make_shared<Progress>()) {}

DashApi::~DashApi() {
    // Waits for a job still under way; `run_dashboard` ends the process before this runs when a
    // job is still running.
    if (worker_.joinable()) worker_.join();
}

bool DashApi::analysis_running() const {
    std::lock_guard lock(progress_->m);
    return progress_->state == Progress::State::running && progress_->job == Job::analysis;
}

bool DashApi::worker_running() const {
    std::lock_guard lock(progress_->m);
    return progress_->state == Progress::State::running;
}

// Under the lock, refuses while a job runs and otherwise claims the slot and clears every result
// of the last job, so a poll never mixes the two. The old thread is joined only after the lock is
// released: its state is no longer running, so it has stored its results and is only returning.
bool DashApi::start_job(Job kind, std::function<void(const dash::ProgressLog&, Progress&)> job) {
    {
        std::lock_guard lock(progress_->m);
        if (progress_->state == Progress::State::running) return false;
        progress_->job = kind;
        progress_->lines.clear();
        progress_->state = Progress::State::running;
        progress_->msg.clear();
        progress_->report.reset();
        progress_->page.clear();
        progress_->checked.reset();
    }
    if (worker_.joinable()) worker_.join();  // the previous job, already finished
    worker_ = std::thread([progress = progress_, job = std::move(job)] {
        // Each line goes to crash.log first, outside the lock, and then to the shared list.
        auto append = [&progress](const std::string& line) {
            log(line);
            std::lock_guard lock(progress->m);
            progress->lines.push_back(line);
        };
        // The job itself must set the final state under `progress.m`; if it did not, the state
        // would stay running and no later job could start.
        job(append, *progress);
    });
    return true;
}

// Moves a finished pre-check's list into `files_` once; later calls find nothing to take. A failed
// check stores no list, so `files_` stays as it was.
void DashApi::take_checked() {
    std::lock_guard lock(progress_->m);
    if (progress_->checked) {
        files_ = std::move(*progress_->checked);
        progress_->checked.reset();
    }
}

// A failure here answers an empty list, so the state answer never fails because of the recent
// list.
Json DashApi::recent_cards() {
    try {
        return dash::front::recent_cards(dash::front::load_recent(services_.recent_list()));
    } catch (...) {
        log("recent_cards 失败", std::current_exception());
        return Json::array();
    }
}

// Example: two files judged "ok" with 1000 and 500 rows plus one rejected file give analyzable 2
// and an estimate computed from 1500 rows.
Json DashApi::state_answer() {
    take_checked();
    dash::Precheck check;
    check.items = files_;
    long long rows = 0;
    for (const auto& item : files_)
        if (item.verdict == "ok") ++check.analyzable, rows += item.rows;
    check.eta = dash::detail::eta_seconds(rows);
    Json j = dash::to_json(check);
    Json out = Json::object();
    out["files"] = j["items"];
    out["analyzable"] = check.analyzable;
    out["eta"] = check.eta;
    out["running"] = analysis_running();
    // Checking means the worker is busy with anything other than an analysis, which in practice is
    // a pre-check.
    out["checking"] = worker_running() && !analysis_running();
    out["recent"] = recent_cards();
    return out;
}

Json DashApi::dash_state() { return state_answer(); }

namespace {
const char* busy_text(bool analysing) {
    return analysing ? "分析正在进行，请等它结束再导入" : "正在检查刚选的文件，请稍候";
}
}  // namespace

Json DashApi::pick_files() {
    // One job at a time on the worker: the pre-check shares the sheet cache with the
    // analysis. Asked again after the dialog, whose loop keeps serving the page meanwhile.
    if (worker_running()) return message(busy_text(analysis_running()));
    try {
        auto chosen = window_->open_files(true, data_file_filters());
        if (chosen.empty()) return cancelled();
        // Asked again because the dialog's loop may have let another call start a job while the
        // dialog was open.
        if (worker_running()) return message(busy_text(analysis_running()));
        take_checked();
        std::vector<fs::path> paths;
        // The check covers the listed files first and then each chosen path not already listed,
        // compared by exact path: listing a.xlsx and choosing a.xlsx and b.xlsx checks a.xlsx and
        // b.xlsx.
        for (const auto& item : files_) paths.emplace_back(item.path);
        for (const auto& p : chosen)
            if (std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(p);
        // A large workbook takes seconds to check: the worker checks, the page follows
        // its progress like an analysis', and the list changes once the check is done.
        start_job(Job::precheck, [precheck = services_.precheck, paths](const dash::ProgressLog& append, Progress& progress) {
            std::optional<std::vector<dash::PrecheckItem>> items;
            std::string failure;
            try {
                append("检查 " + std::to_string(paths.size()) + " 个文件（只读，不改动原文件）…");
                items = precheck(paths, append).items;
                int ok = 0;
                // Each "ok" verdict adds one.
                for (const auto& item : *items) ok += item.verdict == "ok";
                append("检查完成：" + std::to_string(ok) + " 个文件可以分析");
            } catch (...) {
                auto e = std::current_exception();
                log("precheck 失败", e);
                failure = "检查失败：" + failure_message(e);
            }
            std::lock_guard lock(progress.m);
            // On failure `items` is empty, so the list on show is kept.
            progress.checked = std::move(items);
            progress.msg = failure;
            progress.state = failure.empty() ? Progress::State::done : Progress::State::failed;
        });
        // Answered at once, with checking true; the file list changes only once the worker is
        // done.
        return state_answer();
    } catch (...) {
        return failure("pick_files");
    }
}

Json DashApi::remove_file(const std::string& path) {
    // The list is replaced when the check under way ends: a removal now would be lost.
    if (worker_running() && !analysis_running()) return message(busy_text(false));
    take_checked();
    // Every entry with exactly this path goes; an unknown path removes nothing and still answers
    // the state.
    std::erase_if(files_, [&](const dash::PrecheckItem& item) { return item.path == path; });
    return state_answer();
}

Json DashApi::start_analysis() {
    take_checked();
    std::vector<fs::path> paths;
    for (const auto& item : files_)
        if (item.verdict == "ok") paths.emplace_back(item.path);
    // A running analysis is not refused here: `start_job` then returns false and the answer says
    // one is in progress.
    if (worker_running() && !analysis_running()) return message(busy_text(false));
    if (paths.empty()) return message("没有可以分析的文件：请先导入能识别的财务报表");
    const bool started = start_job(Job::analysis, [analyze = services_.analyze_many, recent = services_.recent_list,
                                                   paths = std::move(paths)](const dash::ProgressLog& append,
                                                                             Progress& progress) {
        log("[策览] 开始分析 " + std::to_string(paths.size()) + " 个文件");
        std::optional<fs::path> report;
        std::string page, failure;
        try {
            dash::AnalysisResult r = analyze(paths, append);
            if (r.report) {
                report = r.report;
                page = std::move(r.page);
                try {
                    // The digest is of the page exactly as written; a failure to remember is only
                    // logged and the report still counts as done.
                    dash::front::remember_report(recent(), *r.report, content_digest(page));
                } catch (...) {
                    log("remember_report 失败", std::current_exception());
                }
            } else {
                // No exception but no report: the job ends failed with this message.
                failure = "这些文件都读不出内容，没有生成报告";
            }
        } catch (...) {
            auto e = std::current_exception();
            log("analyze_many 失败", e);
            failure = "分析失败：" + failure_message(e);
        }
        std::lock_guard lock(progress.m);
        progress.report = report;
        progress.page = std::move(page);
        progress.msg = failure;
        progress.state = report ? Progress::State::done : Progress::State::failed;
    });
    if (!started) return message("分析正在进行，请稍候");
    // Cleared only after a successful start, so that the poll which sees this analysis done shows
    // its report once.
    shown_ = false;
    return ok();
}

Json DashApi::analysis_progress(const Json& since) {
    std::size_t from = 0;
    if (since.is_number_unsigned()) from = since.get<std::size_t>();
    else if (since.is_number_integer() && since.get<long long>() > 0) from = static_cast<std::size_t>(since.get<long long>());
    else if (since.is_number_float() && since.get<double>() > 0) from = static_cast<std::size_t>(since.get<double>());
    Json out = Json::object();
    std::optional<fs::path> finished;
    std::string page;
    bool checked = false;
    {
        std::lock_guard lock(progress_->m);
        const auto& lines = progress_->lines;
        Json fresh = Json::array();
        // A `since` past the end yields no lines, and "next" still gives the true count for the
        // following poll.
        for (std::size_t i = std::min(from, lines.size()); i < lines.size(); ++i) fresh.push_back(lines[i]);
        out["lines"] = std::move(fresh);
        out["next"] = lines.size();
        out["state"] = state_name(progress_->state);
        out["msg"] = progress_->msg;
        out["report"] = progress_->report ? progress_->report->string() : "";
        out["job"] = progress_->job == Job::precheck ? "precheck" : "analysis";
        // True for every poll after a pre-check has ended, so each of those answers carries the
        // list.
        checked = progress_->job == Job::precheck && progress_->state != Progress::State::running;
        if (progress_->job == Job::analysis && progress_->state == Progress::State::done && !shown_) {
            finished = progress_->report;
            page = progress_->page;
        }
    }
    // A finished check: the answer carries the new list, as pick_files would have.
    if (checked) out["dash"] = state_answer();
    if (finished) {
        // Set before the attempt, so a report that fails to show is not tried again on a later
        // poll.
        shown_ = true;
        try {
            // The page just written is shown, not the file read back: whatever replaced it
            // meanwhile in the report folder never reaches the window. Written now, so a
            // failure is answered; the page loads once this answer has reached the start page.
            const std::string url = show_report(*finished, page);
            load_later(url);
        } catch (...) {
            auto e = std::current_exception();
            log("analysis_progress 失败", e);
            out["state"] = "failed";
            out["msg"] = "报告已生成（" + finished->string() + "），但无法在窗口里打开：" + failure_message(e);
        }
    }
    return out;
}

void DashApi::load_later(const std::string& url) {
    // Posted rather than loaded at once, so this call's answer reaches the current page before it
    // is replaced.
    window_->post([this, url] { window_->load_url(url); });
}

std::string DashApi::show_report(const fs::path& report, std::string_view page) {
    // Only pages in the run directory get the bridge: the report is shown from a copy.
    const fs::path shown = write_page(kReportPage, page);
    // Kept so that the exports propose the shown report's file name.
    report_ = report;
    return file_url(shown);
}

Json DashApi::open_report(const std::string& path) {
    try {
        // Only a report this program wrote and remembered, and only while it holds what
        // was written: whatever is shown from the run directory can call the bridge, and
        // a report sits in a folder that others may write to.
        const fs::path wanted(path);
        const auto known = dash::front::load_recent_entries(services_.recent_list());
        auto entry = std::find_if(known.begin(), known.end(), [&](const auto& e) { return e.report == wanted; });
        // A report matches only by exact path equality with a remembered entry.
        if (entry == known.end()) return message("这份报告不在最近的分析里");
        dash::front::VerifiedPage checked = dash::front::read_remembered(*entry);
        if (!checked.page) {
            if (checked.changed) {
                log("[策览] 最近的分析里的报告已被改动，拒绝打开并移除记录：" + wanted.string());
                // Only a changed report loses its entry; any other refusal keeps it and just
                // answers the refusal.
                dash::front::forget_report(services_.recent_list(), wanted);
            }
            return message(checked.refusal);
        }
        const std::string url = show_report(wanted, *checked.page);
        load_later(url);
        return ok();
    } catch (...) {
        return failure("open_report");
    }
}

Json DashApi::go_home() {
    try {
        // Cleared so that exports from the start page propose the default name.
        report_.reset();
        const std::string url = file_url(write_page(kStartPage, services_.start_page()));
        load_later(url);
        return ok();
    } catch (...) {
        return failure("go_home");
    }
}

Json DashApi::export_html(const std::string& html) {
    try {
        return save_page_as(*window_, report_ ? report_->filename().string() : "策览报告.html", html);
    } catch (...) {
        return failure("export_html");
    }
}

Json DashApi::export_excel(const Json& list) {
    try {
        // Only a non-empty array of tables opens the save dialog.
        if (!list.is_array() || list.empty()) return message("这个页面没有可导出的表格");
        auto path = window_->save_file(dash::front::excel_file_name(report_ ? report_->filename().string() : "策览报告.html"));
        if (!path) return cancelled();
        dash::front::ExcelResult r = dash::front::write_tables_xlsx(list, *path);
        if (!r.error.empty()) return message(r.error);
        return Json{{"ok", true}, {"sheets", r.sheets}, {"path", path->string()}};
    } catch (...) {
        return failure("export_excel");
    }
}

Json DashApi::open_folder(const std::string& path) {
    // Always answers ok; `show_in_folder` logs its own failures.
    show_in_folder(*window_, path);
    return ok();
}

const DashBridgeTable& dash_bridge_table() {
    // Every name here reaches the page. `dispatch_in` picks the argument check by the member's
    // type: `analysis_progress` and `export_excel` take one value of any kind, `export_html`,
    // `open_folder`, `open_report` and `remove_file` take one text, and the rest take none.
    static const DashBridgeTable table = {
        {"analysis_progress", &DashApi::analysis_progress},
        {"dash_state", &DashApi::dash_state},
        {"export_excel", &DashApi::export_excel},
        {"export_html", &DashApi::export_html},
        {"go_home", &DashApi::go_home},
        {"open_folder", &DashApi::open_folder},
        {"open_report", &DashApi::open_report},
        {"pick_files", &DashApi::pick_files},
        {"remove_file", &DashApi::remove_file},
        {"start_analysis", &DashApi::start_analysis},
    };
    return table;
}

const std::vector<std::string>& dash_bridge_operations() {
    // Built once, on the first call.
    static const std::vector<std::string> ops = exposed_names(dash_bridge_table());
    return ops;
}

// Routes through the real table; the overload below takes any table, so a check can pass its own.
Json dispatch(DashApi& api, const std::string& op, const Json& args) { return dispatch(api, op, args, dash_bridge_table()); }

Json dispatch(DashApi& api, const std::string& op, const Json& args, const DashBridgeTable& table) {
    return dispatch_in(api, op, args, table);
}

}  // namespace hj::shell
