// The names the analysis router derives from file and sheet names: the company a file
// belongs to, that name made safe for HTML and for a file name, the month a sheet name
// tells, and the warning when files of several companies are analysed together.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"

namespace hj::dash {

// The company named in a file name: the base name without extension, cut after the last
// 余额表 (and one - or _), cut before the first run of four digits, trimmed; "某公司" when empty.
std::string company_name(const std::filesystem::path& path);
// The company a sheet names above its header: the value of an info line (编制单位：, 单位名称：,
// 账户名称：, …) or a title made of a company and a report word ("某某有限公司-科目余额表"),
// with the report word cut off; empty when the rows above the header name none.
std::string title_company(std::span<const Row> rows);
// The company of a file: the first sheet that names one above its header, else the file name.
std::string company_of(const std::filesystem::path& path, const SheetList& sheets);

// The company without control characters and < > " ' (so generators may put it into
// mark-up as it is), trimmed; "某公司" when empty.
std::string clean_company(std::string_view name);

// The company as part of a file name: control characters dropped, the nine characters
// file systems forbid (< > : " / \ | ? *) replaced by "_", blanks and dots trimmed, cut
// to 12 characters; "报告" when empty. No result can leave the report folder.
std::string safe_name(std::string_view name);

// The month a sheet's own name tells (a one- or two-digit number not touching other
// digits, then optional blanks and 月): "2025年06月" gives 6; -1 without one.
int sheet_month(std::string_view sheet_name);

namespace detail {
// The company in a file's base name: the shortest run of 2 to 30 name characters ending
// in a company suffix (suffixes tried in order, leftmost match); empty when none.
std::string file_company(std::string_view base_name);
}  // namespace detail

// Client text as it goes into mark-up (a std::string would also match the cell overload of ui::esc).
std::string esc_text(std::string_view s);

// An "alert bad" block when the files' names show two or more distinct companies; empty otherwise.
std::string mixed_company_warning(const std::vector<std::filesystem::path>& paths);

}  // namespace hj::dash
