/*
 * Pins how product text in markdown becomes a rich-text string with a few inline tags, plus a list
 * of the link addresses found. Most tests pass the markdown straight to render and compare the
 * whole output, so spacing and escaping count too. The hidden-character test first runs
 * visibleSource and hands its result to render, which is the order the two steps need. Characters
 * that mean something in HTML are expected back as entities, whether they stand in text, code or
 * an address.
 */
#include "DorvaleViewRules/InlineMarkdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DorvaleViewRules;

TEST(InlineMarkdownTest, InlineStylesRenderAndBlockMarkersStay)
{
    struct Case {
        const char* markdown;
        const char* richText;
    };
    // Heading, list and quote markers stay as text, while styles inside those lines still apply.
    // Underscores within a word and stars with blanks on both sides open nothing. Spaces are kept
    // by turning the second of two, and those that start a line, into &nbsp; so that rich text
    // does not collapse them.
    const std::vector<Case> cases{
        {"# Install", "# Install"},
        {"## **Bold** heading", "## <b>Bold</b> heading"},
        {"- item\n> quote", "- item<br>&gt; quote"},
        {"a *b* _c_ __d__ ~~e~~ `f`", "a <i>b</i> <i>c</i> <b>d</b> <s>e</s> <code>f</code>"},
        {"snake_case_name stays", "snake_case_name stays"},
        {"2 * 3 * 4", "2 * 3 * 4"},
        {"**unclosed", "**unclosed"},
        {"\\*not emphasis\\*", "*not emphasis*"},
        {"`<b>` in code", "<code>&lt;b&gt;</code> in code"},
        {"two  spaces\n  indented", "two &nbsp;spaces<br>&nbsp;&nbsp;indented"},
        {"***both***", "<b><i>both</i></b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(InlineMarkdown::render(c.markdown).richText, c.richText);
    }
}

// A link is kept for http, https and mailto, with the scheme matched in either case and written
// back as typed. Otherwise a bracket link shrinks to its label, while an angle-bracket address
// stays as escaped text.
TEST(InlineMarkdownTest, OnlyWebAndMailLinksStayLinks)
{
    struct Case {
        const char* markdown;
        const char* richText;
        // Addresses as typed, without HTML escaping: the first row lists "b=1&c=2" here but has
        // "&amp;" in its href. A title such as "Write" appears in neither.
        std::vector<std::string> links;
    };
    const std::vector<Case> cases{
        {"[Site](https://varn.example/a?b=1&c=2)",
         "<a href=\"https://varn.example/a?b=1&amp;c=2\">Site</a>",
         {"https://varn.example/a?b=1&c=2"}},
        {"[Mail](MAILTO:help@varn.example \"Write\")", "<a href=\"MAILTO:help@varn.example\">Mail</a>",
         {"MAILTO:help@varn.example"}},
        {"[**Plain** http](http://x.example)", "<a href=\"http://x.example\"><b>Plain</b> http</a>",
         {"http://x.example"}},
        {"[Run](javascript:alert(1))", "Run", {}},
        {"[Open](file:///etc/passwd)", "Open", {}},
        {"[Local](vscode://x)", "Local", {}},
        {"[Relative](docs/a.md)", "Relative", {}},
        {"<https://varn.example>", "<a href=\"https://varn.example\">https://varn.example</a>",
         {"https://varn.example"}},
        {"<ftp://x.example>", "&lt;ftp://x.example&gt;", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markdown);
        const auto rendered = InlineMarkdown::render(c.markdown);
        EXPECT_EQ(rendered.richText, c.richText);
        EXPECT_EQ(rendered.links, c.links);
    }
    // A known scheme is not enough, since "https:" and "mailto:" with nothing after them are
    // refused.
    EXPECT_TRUE(InlineMarkdown::isOpenableLink("HTTPS://x.example"));
    EXPECT_FALSE(InlineMarkdown::isOpenableLink("https:"));
    EXPECT_FALSE(InlineMarkdown::isOpenableLink("mailto:"));
    EXPECT_FALSE(InlineMarkdown::isOpenableLink("data:text/html,<b>x</b>"));
}

// What would reorder, hide or ring is written visibly before rendering, and the styles,
// code and links around and over it render as they would without it.
TEST(InlineMarkdownTest, HiddenCharactersShowAndTheSyntaxAroundThemStillRenders)
{
    struct Case {
        const char* markdown;
        const char* source;
        const char* richText;
    };
    const std::vector<Case> cases{
        {"Download \u202Egnp.exe\u202C then run it.\a", R"(Download \u202egnp.exe\u202c then run it.\u0007)",
         R"(Download \u202egnp.exe\u202c then run it.\u0007)"},
        {"run **\u202Eit\u202C** and *\u200Bthis*", R"(run **\u202eit\u202c** and *\u200bthis*)",
         R"(run <b>\u202eit\u202c</b> and <i>\u200bthis</i>)"},
        {"[the \u202Esite](https://e.example/a\u200Bb)", R"([the \u202esite](https://e.example/a\u200bb))",
         R"(<a href="https://e.example/a\u200bb">the \u202esite</a>)"},
        {"`a\x1b[2Jb` and <https://e.example/\u202E>", R"(`a\u001b[2Jb` and <https://e.example/\u202e>)",
         R"(<code>a\u001b[2Jb</code> and <a href="https://e.example/\u202e">https://e.example/\u202e</a>)"},
        // Lines stay lines, CR LF ends too; a lone carriage return is shown.
        {"one\r\ntwo\n\tthree\rfour", "one\ntwo\n\tthree\\u000dfour",
         "one<br>two<br>&nbsp;&nbsp;&nbsp;&nbsp;three\\u000dfour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markdown);
        // Both stages are checked: a wrong source would otherwise show up only as a puzzling
        // difference in the rich text.
        const std::string source = InlineMarkdown::visibleSource(c.markdown);
        EXPECT_EQ(source, c.source);
        EXPECT_EQ(InlineMarkdown::render(source).richText, c.richText);
    }
}

// Tags in the input are plain characters here, so the address in the img tag must not reach links
// either.
TEST(InlineMarkdownTest, HtmlInProductTextIsShownNotInterpreted)
{
    const auto rendered = InlineMarkdown::render("<b>x</b><img src=\"http://e/x.png\" onerror='y'> & \"q\"");
    EXPECT_EQ(rendered.richText,
              "&lt;b&gt;x&lt;/b&gt;&lt;img src=&quot;http://e/x.png&quot; onerror=&#39;y&#39;&gt; &amp; &quot;q&quot;");
    EXPECT_TRUE(rendered.links.empty());

    // An attribute cannot be broken out of through a link's address or text.
    const auto link = InlineMarkdown::render("[<i>t</i>](https://e.example/\"onclick=\"x)");
    EXPECT_EQ(link.richText,
              "<a href=\"https://e.example/&quot;onclick=&quot;x\">&lt;i&gt;t&lt;/i&gt;</a>");
}

// Builds 15,000 characters of openers that never close, then a tag. The exact output is not
// compared; the test needs render to return, to reach the end of the text and to escape what
// stands there.
TEST(InlineMarkdownTest, HostileNestingStaysBoundedAndEscaped)
{
    std::string deep;
    for (int i = 0; i < 5000; ++i) {
        deep += "[*_";
    }
    deep += "<script>";
    const auto rendered = InlineMarkdown::render(deep);
    EXPECT_NE(rendered.richText.find("&lt;script&gt;"), std::string::npos);
    EXPECT_EQ(rendered.richText.find("<script"), std::string::npos);
}

// Openers without a closer are remembered per text, so later constructs of every kind
// must still be found after them, and a closer before an earlier failure still counts.
TEST(InlineMarkdownTest, OpenersWithoutCloserLeaveLaterConstructsIntact)
{
    struct Case {
        const char* markdown;
        const char* richText;
    };
    // An opener pairs with the next mark that can close it. In "**a **b**" the middle pair follows
    // a space, so it cannot close and stays as text inside the bold part. Likewise a star after a
    // line break does not end "*a". A code span closes only on a backtick run of equal length, so
    // "``a `b` ``" keeps the single backticks.
    const std::vector<Case> cases{
        {"[a [b](https://x.example) [c", "[a <a href=\"https://x.example\">b</a> [c"},
        {"[[a](https://x.example)", "[<a href=\"https://x.example\">a</a>"},
        {"[a](https://x.example/( [b](https://y.example)", "[a](https://x.example/( <a href=\"https://y.example\">b</a>"},
        {"[a](https://x.example/(1)) [b](https://y.example/)", "<a href=\"https://x.example/(1)\">a</a> <a href=\"https://y.example/\">b</a>"},
        {"* a *b* * c", "* a <i>b</i> * c"},
        {"**a **b** ~~c ~~d~~", "<b>a **b</b> <s>c ~~d</s>"},
        {"_a _b_ __c __d__", "<i>a _b</i> <b>c __d</b>"},
        {"``a `b` ``c", "<code>a `b` </code>c"},
        {"*a\n*b*", "<i>a<br>*b</i>"},
        {"*a *b [c ~~d", "*a *b [c ~~d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(InlineMarkdown::render(c.markdown).richText, c.richText);
    }
}
