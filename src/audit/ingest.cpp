// Ingest: every visible sheet of every chosen file, recognised and appended to the table
// of its report type, with one load-ledger line per non-empty sheet.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <span>

#include "audit/pipeline.hpp"
#include "intake/recognise.hpp"
#include "intake/router.hpp"

namespace hj::audit {

namespace {

// Progress lines are a courtesy: a failing callback never stops a load.
void say(const LogFn& log, const std::string& line) {
    if (!log) return;
    try {
        log(line);
    } catch (...) {
    }
}

// Adds the time from construction to destruction to a stats field, when asked for.
class Stopwatch {
public:
    explicit Stopwatch(double* into) : into_(into), start_(std::chrono::steady_clock::now()) {}
    ~Stopwatch() {
        if (into_) *into_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

private:
    double* into_;
    std::chrono::steady_clock::time_point start_;
};

std::string two_decimals(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", x);
    return buf;
}

std::string mean_conf(const intake::FieldMapping& m) {
    if (m.mapping.empty()) return "";
    double sum = 0;
    for (const auto& f : m.mapping) sum += f.second.conf;
    return two_decimals(sum / static_cast<double>(m.mapping.size()));
}

// The header texts of one case entry: one text or a list of them.
std::vector<std::string> alias_texts(const Json& v) {
    std::vector<std::string> out;
    auto take = [&](const Json& t) {
        // An empty alias would match every header by containment; it is never registered.
        if (t.is_string() && !t.get_ref<const std::string&>().empty()) out.push_back(t.get<std::string>());
    };
    if (v.is_array())
        for (const auto& t : v) take(t);
    else
        take(v);
    return out;
}

// A recognised sheet's rows move into storage that its records keep alive, so the records
// refer to the cells instead of copying them; an unrecognised sheet is dropped with its file.
void ingest_sheet(Dataset& ds, const std::string& fn, Sheet& sheet, const LogFn& log, IngestStats* stats) {
    const Rows& rows = sheet.rows;
    if (rows.empty()) return;
    intake::RecognisedSheet det;
    try {
        Stopwatch sw(stats ? &stats->recognise : nullptr);
        det = intake::recognise(rows, sheet.name, fn);
    } catch (const std::exception& e) {
        ds.errors.push_back(fn + "/" + sheet.name + "：判型异常 " + e.what());
        return;
    }
    if (!det.type) {
        ds.ledger.push_back({fn, sheet.name, "未识别", static_cast<long long>(rows.size()), "", "不属于已知 9 类"});
        say(log, "  · " + fn + "/" + sheet.name + " 未识别");
        return;
    }
    std::vector<Record> recs;
    {
        Stopwatch sw(stats ? &stats->extract : nullptr);
        auto kept = std::make_shared<const Rows>(std::move(sheet.rows));
        det.rows = *kept;
        recs = intake::records_of(det, kept);
    }
    Table& t = ds.table_for(*det.type);
    t.insert(t.end(), std::make_move_iterator(recs.begin()), std::make_move_iterator(recs.end()));
    auto k = static_cast<long long>(recs.size());
    ds.ledger.push_back({fn, sheet.name, *det.type, k, mean_conf(det.mapping()),
                         "映射 " + std::to_string(det.mapping().mapping.size()) + " 列"});
    say(log, "  ✓ " + fn + "/" + sheet.name + " → " + *det.type + "  " + std::to_string(k) + " 行");
}

}  // namespace

int apply_column_aliases(const Json& case_map) {
    if (!case_map.is_object()) return 0;
    auto it = case_map.find("column_aliases");
    if (it == case_map.end() || !it->is_object()) return 0;
    int added = 0;
    for (const auto& [type, fields] : it->items()) {
        if (!fields.is_object()) continue;
        for (auto& schema : intake::SCHEMAS()) {
            if (schema.name != type) continue;
            for (const auto& [field, texts] : fields.items())
                for (auto& f : schema.fields) {
                    if (f.name != field) continue;
                    std::vector<std::string> fresh;
                    for (auto& t : alias_texts(texts))
                        if (std::find(f.aliases.begin(), f.aliases.end(), t) == f.aliases.end() &&
                            std::find(fresh.begin(), fresh.end(), t) == fresh.end())
                            fresh.push_back(std::move(t));
                    f.aliases.insert(f.aliases.begin(), fresh.begin(), fresh.end());
                    added += static_cast<int>(fresh.size());
                }
        }
    }
    return added;
}

Dataset ingest(const std::vector<std::filesystem::path>& paths, const LogFn& log, const Json* case_map,
               IngestStats* stats) {
    if (case_map) {
        int n = apply_column_aliases(*case_map);
        if (n >= 1) say(log, "  已注入 " + std::to_string(n) + " 条客户特有列名别名");
    }
    Dataset ds;
    for (const auto& path : paths) {
        std::string fn = path.filename().string();
        SheetList sheets;
        try {
            Stopwatch sw(stats ? &stats->read : nullptr);
            intake::Workbook book = intake::read_workbook(path);
            sheets = std::move(book.sheets);
            if (book.refusal) {
                // The sheets read before the limit was passed still load; the ledger says where reading stopped.
                ds.ledger.push_back({fn, "", "读取中止", 0, "", *book.refusal});
                ds.errors.push_back(fn + "：" + *book.refusal);
                say(log, "  ✗ " + fn + " " + *book.refusal);
                if (sheets.empty()) continue;
            }
            // Rows with data that were not read are named, so no figure passes for the whole sheet.
            for (const intake::SheetCut& c : book.cuts) {
                ds.ledger.push_back({fn, c.sheet, "未读全", static_cast<long long>(c.rows_read), "", c.reason});
                ds.errors.push_back(fn + "/" + c.sheet + "：" + c.reason);
                say(log, "  ✗ " + fn + "/" + c.sheet + " " + c.reason);
            }
        } catch (const std::exception& e) {
            ds.errors.push_back(fn + "：读取失败 " + e.what());
            say(log, "  ✗ " + fn + " 读取失败");
            continue;
        }
        if (sheets.empty()) {
            ds.errors.push_back(fn + "：没读到任何可见 sheet");
            say(log, "  ✗ " + fn + " 无可见 sheet");
            continue;
        }
        for (auto& sheet : sheets) ingest_sheet(ds, fn, sheet, log, stats);
    }
    return ds;
}

}  // namespace hj::audit
