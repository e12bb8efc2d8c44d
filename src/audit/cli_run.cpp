// --run [--case PATH] [--out DIR] [--timings] FILE...: one data load without the window.
// Loads the case, ingests the files in order, computes and verifies, and prints one JSON
// object on standard output; progress lines go to standard error.
#include <chrono>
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

RunArgs parse(const Args& args) {
    RunArgs r;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--case" || a == "--out") {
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
    std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
    f << html;
    if (!f) throw std::runtime_error("无法写入 " + (dir / name).string());
}

Json regression_json(const RegressionRows& rows) {
    Json out = Json::array();
    for (const auto& r : rows)
        out.push_back(Json::array({r.metric, r.baseline, r.computed ? Json(*r.computed) : Json(),
                                   r.result ? Json(*r.result) : Json()}));
    return out;
}

double since(Clock::time_point& t) {
    auto now = Clock::now();
    double s = std::chrono::duration<double>(now - t).count();
    t = now;
    return s;
}

}  // namespace

int run(const Args& args) {
    try {
        RunArgs ra = parse(args);
        auto t0 = Clock::now();
        auto t = t0;
        Json case_map = workbench::load_case(ra.case_path);
        double t_case = since(t);
        audit::IngestStats st;
        Dataset ds = audit::ingest(
            ra.files, [](const std::string& line) { std::cerr << line << '\n'; }, &case_map, &st);
        double t_ingest = since(t);
        auto [panels, metrics] = audit::compute(ds, case_map);
        double t_compute = since(t);
        RegressionRows rows;
        if (!truthy(case_map.value("demo", Json())))
            rows = audit::verify(metrics, case_map.contains("baseline") ? case_map["baseline"] : Json::object());
        double t_verify = since(t);
        if (ra.out) {
            fs::create_directories(*ra.out);
            write_page(*ra.out, "view_flow.html", workbench::render_flow(case_map, &ds, rows));
            write_page(*ra.out, "view_book.html", workbench::render_book(case_map, panels));
        }
        double t_render = since(t);

        Json out = Json::object();
        out["summary"] = audit::case_summary(case_map, &ds, panels, rows);
        out["ledger"] = Json::array();
        for (const auto& e : ds.ledger) out["ledger"].push_back(ledger_json(e));
        out["errors"] = ds.errors;
        out["metrics"] = metrics;
        out["panels"] = Json::object();
        for (const auto& [id, p] : panels) out["panels"][id] = Json{{"status", p.status}};
        out["regression"] = regression_json(rows);
        // Client files may hold malformed text; it is shown replaced, never a failure.
        std::cout << out.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
        std::cout.flush();
        double t_print = since(t);
        if (ra.timings) {
            double total = std::chrono::duration<double>(Clock::now() - t0).count();
            auto line = [&](const char* stage, double s) {
                std::fprintf(stderr, "  %-10s %8.3f s  %5.1f%%\n", stage, s, total > 0 ? 100 * s / total : 0.0);
            };
            std::fprintf(stderr, "耗时分布（秒）\n");
            line("case", t_case);
            line("read", st.read);
            line("recognise", st.recognise);
            line("extract", st.extract);
            line("ingest-etc", t_ingest - st.read - st.recognise - st.extract);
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
