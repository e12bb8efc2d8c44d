// One data load from chosen files to checked figures: ingest (files -> dataset),
// compute (dataset -> workpaper panels and metrics) and verify (metrics -> regression rows).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/dataset.hpp"
#include "core/json.hpp"

namespace hj::audit {

using LogFn = std::function<void(const std::string&)>;

// Seconds spent in each stage of an ingest, for the benchmark's breakdown.
struct IngestStats {
    double read = 0;       // reading the files into sheet lists
    double recognise = 0;  // type detection on the sheets' first rows
    double extract = 0;    // records from all rows
};

// Reads, recognises and collects every sheet of the files, in order. Progress lines go
// to `log`; a failing callback is ignored. Throws when record extraction fails.
Dataset ingest(const std::vector<std::filesystem::path>& paths, const LogFn& log = {}, const Json* case_map = nullptr,
               IngestStats* stats = nullptr);
// Puts the case's column aliases in front of the schema aliases; returns how many were added.
int apply_column_aliases(const Json& case_map);
// The workpaper panels (in panel order) and the flat metrics map.
std::pair<Panels, Metrics> compute(const Dataset& ds, const Json& case_map);
// The regression rows of the metrics against the case baseline.
RegressionRows verify(const Metrics& metrics, const Json& baseline);

}  // namespace hj::audit
