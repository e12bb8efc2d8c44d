// The bridge object of the dashboard window (`--dashboard`): the list of chosen files
// with their pre-check, the analysis running on a worker thread with its progress lines,
// the report on show, and the operations the start page and the report pages call. It
// is registered only in the dashboard window; the audit window keeps its own Api.
//
// Threads: every operation runs on the window loop's thread. The pre-check of picked
// files and the analysis run on one worker, one job at a time (a large file takes
// seconds to check, and the window must answer meanwhile); the worker shares nothing
// with the operations but the progress record, which is guarded by a mutex. The window
// itself (loading a page) and the file list are touched on the loop thread alone: the
// progress poll that first sees a job done takes its result (the checked files, or the
// report, whose loading it posts to the loop, to run once the poll has been answered).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/json.hpp"
#include "dashboards/analysis/analysis.hpp"
#include "dashboards/analysis/precheck.hpp"
#include "platform/host.hpp"
#include "shell/api.hpp"

namespace hj::shell {

// What the dashboard bridge asks of the other subsystems; the defaults are the real
// ones, tests put fakes in their place.
struct DashServices {
    std::function<dash::Precheck(const std::vector<std::filesystem::path>&, const dash::ProgressLog&)> precheck;
    std::function<dash::AnalysisResult(const std::vector<std::filesystem::path>&, const dash::ProgressLog&)> analyze_many;
    std::function<std::string()> start_page;
    // The recent-analyses list file.
    std::function<std::filesystem::path()> recent_list;
};
DashServices real_dash_services();

class DashApi {
public:
    explicit DashApi(platform::Host& host, DashServices services = real_dash_services());
    // Waits for an analysis still running (the program itself never lets it come to
    // that: see analysis_running).
    ~DashApi();
    DashApi(const DashApi&) = delete;
    DashApi& operator=(const DashApi&) = delete;

    Json dash_state();
    Json pick_files();
    Json remove_file(const std::string& path);
    Json start_analysis();
    Json analysis_progress(const Json& since);
    Json open_report(const std::string& path);
    Json go_home();
    Json export_html(const std::string& html);
    Json export_excel(const Json& list);
    Json open_folder(const std::string& path);

    // Whether the worker is still analysing (the window may close meanwhile).
    bool analysis_running() const;
    // Whether the worker is still at a job: analysing or checking picked files.
    bool worker_running() const;

    // The worker's jobs, and what the worker shares with the progress poll (defined
    // with the operations).
    enum class Job { analysis, precheck };
    struct Progress;

private:
    Json state_answer();
    Json recent_cards();
    // Moves a finished pre-check's files into the list (once).
    void take_checked();
    // Runs job on the worker with a fresh progress record; false when a job still runs.
    bool start_job(Job kind, std::function<void(const dash::ProgressLog&, Progress&)> job);
    // Loads the page once the current call has been answered: a page loaded from inside
    // a call would void that call's answer, which the page then takes for a failure.
    void load_later(const std::string& url);
    // Writes the report's page (as written, or as verified against its digest) into the
    // run directory as the page on show; gives its URL.
    std::string show_report(const std::filesystem::path& report, std::string_view page);

    platform::Host* window_;
    DashServices services_;
    std::vector<dash::PrecheckItem> files_;
    std::shared_ptr<Progress> progress_;
    std::thread worker_;
    bool shown_ = false;                          // the finished analysis' report is on show
    std::optional<std::filesystem::path> report_;  // the report on show, where the router wrote it
};

// The registration table of the dashboard bridge, as bridge_table() is for the Api.
using DashNoArgOp = Json (DashApi::*)();
using DashTextArgOp = Json (DashApi::*)(const std::string&);
using DashValueArgOp = Json (DashApi::*)(const Json&);
using DashBridgeMember = std::variant<DashNoArgOp, DashTextArgOp, DashValueArgOp, ExposedObject, Json>;
using DashBridgeEntry = BridgeEntryOf<DashBridgeMember>;
using DashBridgeTable = std::vector<DashBridgeEntry>;
const DashBridgeTable& dash_bridge_table();
// The operations a dashboard page may call, in ascending name order.
const std::vector<std::string>& dash_bridge_operations();

// Calls an operation by name with the page's argument list. Throws (the page's promise
// is rejected) for an unknown operation or arguments that do not fit it.
Json dispatch(DashApi& api, const std::string& op, const Json& args);
Json dispatch(DashApi& api, const std::string& op, const Json& args, const DashBridgeTable& table);

}  // namespace hj::shell
