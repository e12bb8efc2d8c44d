// The data and regression panels of the flow view: whether the regression rows open the
// gate from P1 to P2, the regression card body and the load-ledger card body. They only
// present what ingest and the regression check produced.
#pragma once

#include <string>

#include "core/dataset.hpp"

namespace hj::workbench {

// True when at least one row has a result and every row with a result passed.
bool gate_p1_ok(const RegressionRows& rows);
// Body of the card "回归校验 · P1 门禁"; the empty-state note without rows.
std::string verify_html(const RegressionRows& rows);
// Body of the card "数据装载台账"; the empty-state note without a dataset or ledger.
std::string ledger_html(const Dataset* dataset);

}  // namespace hj::workbench
