// --run [--case PATH] [--out DIR] [--timings] FILE...: one data load without the window.
// Loads the case, ingests the files in order, computes and verifies, and prints one JSON
// object on standard output; progress lines go to standard error.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "audit/pipeline.hpp"
#include "audit/summary.hpp"
#include "core/truth.hpp"
#include "platform/files.hpp"
#include "shell/cli.hpp"
#include "workbench/case.hpp"
#include "workbench/views.hpp"

namespace hj::cli {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct RunArgs {
    std::optional<fs::path> case_path;
    std::optional<fs::path> out;
    bool timings = false;
    std::vector<fs::path> files;
};

// --case and --out consume the next argument, and a repeated flag keeps its last value. Any other
// argument, including an unknown flag, becomes an input file, and the files keep their
// command-line order.
RunArgs parse(const Args& args) {
    RunArgs r;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--case" || a == "--out") {
            // The throw reaches the catch in run, which prints it and returns 1.
            if (i + 1 >= args.size()) throw std::runtime_error(a + " 后缺少路径");
            (a == "--case" ? r.case_path : r.out) = fs::path(args[++i]);
        } else if (a == "--timings") {
            r.timings = true;
        } else {
            r.files.emplace_back(a);
        }
    }
    return r;
}

void write_page(const fs::path& dir, const char* name, const std::string& html) {
    platform::write_file_atomic(dir / name, html, platform::FileAccess::usual);
}

// Figures as the case and the metrics map hold them, so a count stays a whole number.
Json regression_json(const RegressionRows& rows, const Json& metrics, const Json& baseline) {
    // Returns the map's own JSON number when it equals the value, so a count held as 12 stays 12
    // instead of 12.0. Otherwise it builds a double.
    auto as_held = [](const Json& map, const std::string& key, double value) {
        auto it = map.is_object() ? map.find(key) : map.end();
        return map.is_object() && it != map.end() && it->is_number() && it->get<double>() == value ? *it : Json(value);
    };
    Json out = Json::array();
    // Each row is [metric, baseline, computed or null, result or null].
    for (const auto& r : rows)
        out.push_back(Json::array({r.metric, as_held(baseline, r.metric, r.baseline),
                                   r.computed ? as_held(metrics, r.metric, *r.computed) : Json(),
                                   r.result ? Json(*r.result) : Json()}));
    return out;
}

double cpu_now() {
    timespec ts{};
    // Counts processor time used by this process only, not time spent waiting.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Wall and processor seconds of one stage; the processor figure stays meaningful on a
// machine that other work keeps busy.
struct Lap {
    double wall = 0;
    double cpu = 0;
};

// next() returns the time since the previous call (or since construction) and moves both marks
// forward, so laps must be taken in stage order.
struct Laps {
    Clock::time_point wall = Clock::now();
    double cpu = cpu_now();
    Lap next() {
        auto w = Clock::now();
        double c = cpu_now();
        Lap l{std::chrono::duration<double>(w - wall).count(), c - cpu};
        wall = w;
        cpu = c;
        return l;
    }
};

}  // namespace

int run(const Args& args) {
    try {
        RunArgs ra = parse(args);
        Laps laps;
        // A copy of the first marks, kept so the total can span every stage.
        const Laps start = laps;
        Json case_map = workbench::load_case(ra.case_path);
        Lap t_case = laps.next();
        audit::IngestStats st;
        Dataset ds = audit::ingest(
            ra.files, [](const std::string& line) { std::cerr << line << '\n'; }, &case_map, &st);
        Lap t_ingest = laps.next();
        auto [panels, metrics] = audit::compute(ds, case_map);
        Lap t_compute = laps.next();
        RegressionRows rows;
        // A missing baseline becomes an empty object, so verify and regression_json always get a
        // map.
        const Json baseline = case_map.contains("baseline") ? case_map["baseline"] : Json::object();
        // A demo case skips verification, so rows stay empty and "regression" prints as an empty
        // array.
        if (!truthy(case_map.value("demo", Json()))) rows = audit::verify(metrics, baseline);
        Lap t_verify = laps.next();
        // Pages are written only with --out; create_directories also makes missing parents.
        if (ra.out) {
            fs::create_directories(*ra.out);
            write_page(*ra.out, "view_flow.html", workbench::render_flow(case_map, &ds, rows));
            write_page(*ra.out, "view_book.html", workbench::render_book(case_map, panels));
        }
        Lap t_render = laps.next();

        Json out = Json::object();
        out["summary"] = audit::case_summary(case_map, &ds, panels, rows);
        out["ledger"] = Json::array();
        for (const auto& e : ds.ledger) out["ledger"].push_back(ledger_json(e));
        out["errors"] = ds.errors;
        out["metrics"] = metrics;
        out["panels"] = Json::object();
        // Only each panel's status is printed; its HTML goes only to the pages.
        for (const auto& [id, p] : panels) out["panels"][id] = Json{{"status", p.status}};
        out["regression"] = regression_json(rows, metrics, baseline);
        // Client files may hold malformed text; it is shown replaced, never a failure.
        std::cout << out.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
        std::cout.flush();
        Lap t_print = laps.next();
        if (ra.timings) {
            // Spans from construction to the last lap taken after printing.
            Lap total{std::chrono::duration<double>(laps.wall - start.wall).count(), laps.cpu - start.cpu};
            auto line = [&](const char* stage, Lap l) {
                // Percent of total processor time; 0 when the total reads as zero.
                std::fprintf(stderr, "  %-10s %8.3f %8.3f  %5.1f%%\n", stage, l.wall, l.cpu,
                             total.cpu > 0 ? 100 * l.cpu / total.cpu : 0.0);
            };
            std::fprintf(stderr, "耗时分布  stage  wall(s)  cpu(s)  cpu share\n");
            line("case", t_case);
            // Breaks the ingest stage down with the wall seconds that ingest recorded in st.
            std::fprintf(stderr, "  %-10s %8.3f  (read %.3f, recognise %.3f, extract %.3f; wall)\n", "ingest", t_ingest.wall,
                         st.read, st.recognise, st.extract);
            line("ingest", t_ingest);
            line("compute", t_compute);
            line("verify", t_verify);
            line("render", t_render);
            line("output", t_print);
            line("total", total);
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

}  // namespace hj::cli
