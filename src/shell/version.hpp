// The product's name and version, defined once; the window title, the home page and the
// self-test read them from here. The maker's and vendor's names are configured values.
#pragma once

namespace hj::shell {

inline constexpr const char* kProduct = "衡鉴";
inline constexpr const char* kVersion = HJ_VERSION;   // MAJOR.MINOR.PATCH
inline constexpr const char* kFileVersion = HJ_VERSION ".0";

// Shown in the home page footer.
inline constexpr const char* kMaker = "衡鉴内审工作室";
// Named in the fatal start-up dialog.
inline constexpr const char* kSupportVendor = "衡鉴内审工作室";
inline constexpr const char* kSupportPhone = "400-820-1717";

}  // namespace hj::shell
