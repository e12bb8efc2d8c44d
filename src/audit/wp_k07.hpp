// The supplier master-data change workpaper: which documents are still missing before
// its lists can be drawn up.
#pragma once

#include "core/dataset.hpp"

namespace hj::audit {

// Always "缺数据"; names the bank statement only when none is loaded.
Panel wp_k07(const Dataset& ds);

}  // namespace hj::audit
