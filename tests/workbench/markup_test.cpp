#include "workbench/markup.hpp"

#include <gtest/gtest.h>

namespace {

using hj::workbench::sanitize_markup;

TEST(Markup, KeepsFormattingAndDropsEverythingActive) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        // The shipped cases' own mark-up passes unchanged.
        {"标注 <b>★ 类</b>资料", "标注 <b>★ 类</b>资料"},
        {"<b>★ 类资料到位率 ≥ 70%</b>，否则不安排进场", "<b>★ 类资料到位率 ≥ 70%</b>，否则不安排进场"},
        {"<STRONG>重</STRONG><i>斜</i><em>强</em><u>线</u><small>小</small><code>c</code>",
         "<strong>重</strong><i>斜</i><em>强</em><u>线</u><small>小</small><code>c</code>"},
        {"一<br>二<br/>三<BR />四</br>", "一<br>二<br>三<br>四"},
        // Only a class survives, reduced to class-name characters.
        {"<span class=\"bad\" onclick=\"x()\" style=\"color:red\">警</span>", "<span class=\"bad\">警</span>"},
        {"<b class='a\" onmouseover=\"x()'>t</b>", "<b class=\"a onmouseoverx\">t</b>"},
        {"<span class=ok onmouseover=alert(1)>v</span>", "<span class=\"ok\">v</span>"},
        // Script-bearing elements go with their content; others keep their text.
        {"a<script>alert(1)</script>b", "ab"},
        {"a<SCRIPT src=x.js></SCRIPT >b", "ab"},
        {"a<style>*{}</style><iframe srcdoc=\"<script>x()</script>\"></iframe>b", "ab"},
        {"<svg onload=x()><script>y()</script></svg>ok", "ok"},
        {"<a href=\"javascript:x()\">链接</a><img src=x onerror=y()>", "链接"},
        {"<div><p>段</p></div>", "段"},
        {"x<!-- <script>y()</script> -->z<!doctype html><?xml?>", "xz"},
        // Stray brackets and ampersands become text; references stay.
        {"1 < 2 > 0 & a&amp;b &#65; &#x4e2d; &lt;b&gt;", "1 &lt; 2 &gt; 0 &amp; a&amp;b &#65; &#x4e2d; &lt;b&gt;"},
        {"<scr<script>ipt>x()</script>", "ipt&gt;x()"},
        {"<b unterminated=\"", "&lt;b unterminated=\""},
        // Nothing opened inside can stay open, nothing outside can be closed.
        {"<b><i>x</b>y", "<b><i>x</i></b>y"},
        {"</span></div></li>x<span>y", "x<span>y</span>"},
        {"<script>never closed", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_markup(c.in), c.out) << c.in;
}

}  // namespace
