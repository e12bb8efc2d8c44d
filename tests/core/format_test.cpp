/*
 * Table-driven tests of the formatters behind the HTML output. esc escapes markup; fmt and fmt0
 * print amounts with thousands commas and two or no decimals; pct prints ratios as percentages;
 * general6 and fixed give plain renderings. One test moves the process to a comma-decimal locale
 * to show the output keeps a decimal point.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>

#include "core/format.hpp"

using namespace hj;

namespace {

struct Case {
    Json in;
    const char* want;
};

// Runs f on each row and reports the table name, row index and input JSON on a mismatch.
template <class F>
void check_table(const char* name, F f, std::initializer_list<Case> rows) {
    int i = 0;
    for (const auto& r : rows) {
        EXPECT_EQ(f(r.in), r.want) << name << " row " << i << " input " << r.in.dump();
        ++i;
    }
}

}  // namespace

TEST(Format, Esc) {
    // Text that is already escaped is escaped again, and the apostrophe becomes &#x27;.
    check_table("esc", [](const Json& v) { return esc(v); },
                {{nullptr, ""},
                 {5, "5"},
                 {2.5, "2.5"},
                 {"a&b<c>\"d'e", "a&amp;b&lt;c&gt;&quot;d&#x27;e"},
                 {"&lt;", "&amp;lt;"},
                 {"客户", "客户"}});
}

TEST(Format, Fmt) {
    // Numbers round half to even on their binary value. Numeric text is trimmed of ASCII, U+3000
    // and U+00A0 space, its full-width digits are folded, and it is reformatted. Text that does
    // not parse as a whole, such as 1,000, inf, nan or 1e999, comes back escaped but otherwise
    // unchanged.
    check_table("fmt", [](const Json& v) { return fmt(v); },
                {{1234567.891, "1,234,567.89"},
                 {-5, "-5.00"},
                 {0, "0.00"},
                 {-1234.5, "-1,234.50"},
                 {999.995, "1,000.00"},  // binary value is 999.99500000000000454...
                 {0.125, "0.12"},        // exact tie goes to even
                 {0.375, "0.38"},
                 {-0.001, "-0.00"},
                 {" 12 ", "12.00"},
                 {"\u3000１２.5\u00a0", "12.50"},
                 {"+3", "3.00"},
                 {".5", "0.50"},
                 {"1e3", "1,000.00"},
                 {"abc", "abc"},
                 {"1,000", "1,000"},
                 {"inf", "inf"},
                 {"nan", "nan"},
                 {"1e999", "1e999"},
                 {"<b>", "&lt;b&gt;"},
                 {"", ""},
                 {nullptr, ""},
                 {1e20, "100,000,000,000,000,000,000.00"}});
    EXPECT_EQ(fmt(std::optional<double>{}), "");
    // NaN prints as nan whatever its sign bit, while infinity keeps its sign.
    EXPECT_EQ(fmt(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(fmt(-std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(fmt(-std::numeric_limits<double>::infinity()), "-inf");
}

TEST(Format, Fmt0TiesToEven) {
    // At zero decimals ties still go to even, 2.5 gives 2 and 3.5 gives 4, and a small negative
    // keeps its sign as -0.
    check_table("fmt0", [](const Json& v) { return fmt0(v); },
                {{1234.5, "1,234"},
                 {1235.5, "1,236"},
                 {2.5, "2"},
                 {3.5, "4"},
                 {-0.4, "-0"},
                 {-2.5, "-2"},
                 {1234567, "1,234,567"},
                 {"2.5", "2"},
                 {"x", "x"},
                 {nullptr, ""}});
}

TEST(Format, Pct) {
    // Ratios are multiplied by 100 and get no thousands commas, so 12345.6 gives 1234560.00%; the
    // second argument sets the decimals.
    check_table("pct", [](const Json& v) { return pct(v); },
                {{0.1234, "12.34%"},
                 {-0.0123, "-1.23%"},
                 {1.5, "150.00%"},
                 {12345.6, "1234560.00%"},
                 {nullptr, ""},
                 {"0.5", "50.00%"},
                 {"n/a", "n/a"}});
    EXPECT_EQ(pct(Json(0.12345), 1), "12.3%");
    EXPECT_EQ(pct(0.5, 0), "50%");
}

TEST(Format, IndependentOfProcessLocale) {
    // The window host adopts the user's locale; figures must still use a decimal point.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    // When de_DE.UTF-8 is not installed, localedef builds it into a test folder and LOCPATH points
    // the C library there; if it is still missing the test is skipped.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        // Machines without generated locales: compile one into a private folder.
        std::string dir = ::testing::TempDir() + "hj_locale";
        std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(("mkdir -p '" + dir + "'").c_str()) == 0 && std::system(cmd.c_str()) == 0)
            setenv("LOCPATH", dir.c_str(), 1);
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no comma-decimal locale available";
    }
    // The probe confirms snprintf now writes a decimal comma, so the checks below show the
    // formatters ignore LC_NUMERIC.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale should use a decimal comma";
    EXPECT_EQ(fmt(1234.5), "1,234.50");
    EXPECT_EQ(fmt(" 2.25 "), "2.25");
    EXPECT_EQ(pct(0.5), "50.00%");
    // Restores the saved numeric locale and clears LOCPATH so later tests run as before.
    std::setlocale(LC_NUMERIC, saved.c_str());
    unsetenv("LOCPATH");
}

TEST(Format, General6AndFixed) {
    EXPECT_EQ(general6(5), "5");
    EXPECT_EQ(general6(2.5), "2.5");
    EXPECT_EQ(general6(12.3456789), "12.3457");
    // fixed also ties to even, 24.5 gives 24, and keeps the sign of negative zero.
    EXPECT_EQ(fixed(24.5, 0), "24");
    EXPECT_EQ(fixed(-0.0, 2), "-0.00");
}
