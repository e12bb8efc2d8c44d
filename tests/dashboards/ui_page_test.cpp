// The dashboard page frame and the floating home bar added to pages built elsewhere.
#include <gtest/gtest.h>

#include "dashboards/ui.hpp"
#include "ui_test_util.hpp"

namespace ui = hj::dash::ui;
using hj::dash::test::count;

namespace {

TEST(UiPage, TabsFrame) {
    // The company text goes in unescaped while tab labels are escaped. The first tab and section
    // carry class on, and each button calls showTab with its index.
    std::string h = ui::page_tabs("上海<b>某</b>公司 · 2024", {{"盈利分析", "<p>A</p>"}, {"客户<x>", "<p>B</p>"}});
    EXPECT_EQ(h.rfind("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">", 0), 0u);
    EXPECT_NE(h.find("<title>策览</title>"), std::string::npos);
    EXPECT_NE(h.find("<h1>策览<small>— 老板自己看关心的账</small></h1>"), std::string::npos);
    EXPECT_NE(h.find("🔒 上海<b>某</b>公司 · 2024 · 数据不出本机"), std::string::npos);
    EXPECT_NE(h.find("<button type=\"button\" class=\"tab on\" onclick=\"showTab(0)\">盈利分析</button>"
                     "<button type=\"button\" class=\"tab\" onclick=\"showTab(1)\">客户&lt;x&gt;</button>"),
              std::string::npos);
    EXPECT_NE(h.find("<section class=\"on\"><div class=\"wrap\"><p>A</p></div></section>\n"
                     "<section><div class=\"wrap\"><p>B</p></div></section>"),
              std::string::npos);
    EXPECT_NE(h.find("本地自动生成 · 金额单位默认万元 · 可点表头排序 · 本页离线自包含，可直接发送"), std::string::npos);
    // Each bar and button id appears exactly once, while the home and Excel-export labels each
    // appear on two buttons.
    for (const char* id : {"_appbar", "_navacts", "_toast", "_htmlbtn", "_htmlbtn2", "_expbtn", "_expbtn2"})
        EXPECT_EQ(count(h, std::string("id=\"") + id + "\""), 1u) << id;
    EXPECT_EQ(count(h, "← 返回首页 · 再导一次"), 2u);
    EXPECT_EQ(count(h, "⬇ 导出 Excel"), 2u);
    EXPECT_NE(h.find("font:14px/1.5 \"Microsoft YaHei\",\"Noto Sans CJK SC\""), std::string::npos);
    const std::string end = "</script>\n</body></html>\n";
    // The page closes with its script right before the body and html ends.
    EXPECT_EQ(h.substr(h.size() - end.size()), end);
}

TEST(UiPage, SinglePageHasNoTabBar) {
    // A one-section page keeps the app bar but has no tab bar and no tab-side actions.
    std::string h = ui::page("报告", "<p>正文</p>");
    EXPECT_EQ(h.find("class=\"tabbar\""), std::string::npos);
    EXPECT_EQ(h.find("id=\"_navacts\""), std::string::npos);
    EXPECT_EQ(count(h, "<section"), 1u);
    EXPECT_NE(h.find("<section class=\"on\"><div class=\"wrap\"><p>正文</p></div></section>"), std::string::npos);
    EXPECT_EQ(count(h, "id=\"_appbar\""), 1u);
}

TEST(UiPage, HomeBarPlacement) {
    // Empty input stays empty, and a page that already has the frame is returned unchanged.
    EXPECT_EQ(ui::with_home_bar(""), "");
    std::string framed = ui::page_tabs("x", {{"a", "b"}});
    EXPECT_EQ(ui::with_home_bar(framed), framed);

    // The bar goes before the last closing body tag, matched regardless of case, so the body tag
    // inside the earlier comment is passed over.
    std::string h = ui::with_home_bar("<html><body><p>识别结果</p></body><!-- </body> in a comment? --></BODY></html>");
    std::size_t bar = h.find("<div id=\"_appbar\">");
    ASSERT_NE(bar, std::string::npos);
    EXPECT_GT(bar, h.find("in a comment"));
    // 14 is the length of the closing tags, which must still end the page.
    EXPECT_EQ(h.substr(h.size() - 14), "</BODY></html>");
    EXPECT_NE(h.find("style=\"background:#1f3864\" onclick=\"_goHome()\">← 返回首页 · 再导一次"), std::string::npos);
    EXPECT_NE(h.find("id=\"_htmlbtn\" style=\"background:#1d7a45\" onclick=\"_exportHtml()\">⬇ 导出网页"), std::string::npos);
    EXPECT_NE(h.find("function _exportHtml"), std::string::npos);
    // Pages built elsewhere get the home and web-export buttons but no Excel export.
    EXPECT_EQ(h.find("_expbtn"), std::string::npos);
    // Adding the bar a second time changes nothing.
    EXPECT_EQ(ui::with_home_bar(h), h);

    // Without a body tag, the style and script are appended at the end.
    std::string bare = ui::with_home_bar("<p>no body</p>");
    EXPECT_EQ(bare.rfind("<p>no body</p><style>", 0), 0u);
    EXPECT_EQ(bare.substr(bare.size() - 10), "</script>\n");
}

}  // namespace
