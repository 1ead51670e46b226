/*
 * Checks URLParts, which works on text alone: parse() splits a URL or refuses it, text() joins the
 * parts again, and further methods judge the host, append a path and percent-encode. Each test
 * walks a table of rows, and SCOPED_TRACE names the row that fails.
 */
#include "PlatformKit/URLParts.h"

#include <gtest/gtest.h>

#include <string>

using namespace PlatformKit;

TEST(URLPartsTest, SplitsTheGenericParts)
{
    struct Case {
        std::string text;
        URLParts parts;
    };
    // Parts a row leaves out keep their defaults, so a part that is absent from the text must stay
    // unset. The scheme is lowercased while the host keeps its case, and the brackets around an
    // IPv6 host are dropped.
    const Case cases[] = {
        {"HTTPS://user:pw@Store.example:8443/a/b?q=1&r=2#top",
         {.scheme = "https", .host = "Store.example", .port = 8443, .userInfo = "user:pw", .path = "/a/b",
          .query = "q=1&r=2", .fragment = "top"}},
        {"http://[::1]:9/device?code=1", {.scheme = "http", .host = "::1", .port = 9, .path = "/device", .query = "code=1"}},
        {"http://127.0.0.1", {.scheme = "http", .host = "127.0.0.1"}},
        {"file:///etc/passwd", {.scheme = "file", .host = "", .path = "/etc/passwd"}},
        {"javascript:alert(1)", {.scheme = "javascript", .path = "alert(1)"}},
        {"mailto:a@b.example?subject=x", {.scheme = "mailto", .path = "a@b.example", .query = "subject=x"}},
        // "@" and "?" inside the fragment do not move the host.
        {"http://127.0.0.1#@evil.example/", {.scheme = "http", .host = "127.0.0.1", .fragment = "@evil.example/"}},
        {"http://evil.example:80@127.0.0.1/", {.scheme = "http", .host = "127.0.0.1", .userInfo = "evil.example:80", .path = "/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = URLParts::parse(c.text);
        // The parts are read through parsed below, so a refused row has to end the test here.
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, c.parts);
    }
}

TEST(URLPartsTest, RefusesWhatAURLCannotHold)
{
    // The rows cover a missing or malformed scheme, such as one starting with a digit; characters
    // that must not appear raw, such as a space, a tab or "ü"; an IPv6 host with a missing bracket
    // or text after it; and bad ports. 99999 is above the largest port, 65535, and 123456789012
    // would not even fit 32 bits.
    for (const char* text : {"", "not a url", "store.example/api", ":no-scheme", "1http://x", "ht_tp://x",
                             "http://a b/", "http://a\tb/", "http://ü.example/", "http://x/<script>", "http://x/a\\b",
                             "http://[::1/", "http://[::1]x/", "http://h:99999/", "http://h:8x/", "http://h:123456789012/"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(URLParts::parse(text));
    }
}

TEST(URLPartsTest, TextGivesBackTheURL)
{
    // The schemes here are already lowercase, because parse() lowercases them and another spelling
    // would not come back.
    for (const char* text : {"https://user@store.example:8443/a/b?q=1#top", "http://[::1]:9/x", "javascript:alert(1)",
                             "file:///etc/passwd", "https://store.example"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(URLParts::parse(text)->text(), text);
    }
}

TEST(URLPartsTest, LoopbackHostsAndTheTransportPolicy)
{
    struct Case {
        std::string url;
        bool loopback;
        bool secureOrLoopback;
    };
    const Case cases[] = {
        {"http://127.0.0.1:1/x", true, true},
        {"http://127.255.255.254/x", true, true},
        {"http://localhost:8080/", true, true},
        {"http://LocalHost./", true, true},
        {"http://[::1]:9/", true, true},
        {"http://[0:0:0:0:0:0:0:1]/", true, true},
        {"https://store.example/", false, true},
        {"https://127.0.0.1/", true, true},
        {"http://store.example/", false, false},
        {"http://128.0.0.1/", false, false},
        {"http://10.0.0.8:8080/api", false, false},
        {"http://127.0.0.1.example/", false, false},
        {"http://localhost.example/", false, false},
        {"http://[::2]/", false, false},
        {"http://[2001:db8::1]/", false, false},
        {"http://2130706433/", false, false},  // 127.0.0.1 as one number: refused, not guessed
        {"https:///x", false, false},
        {"ftp://127.0.0.1/x", true, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto parsed = URLParts::parse(c.url);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->isLoopbackHost(), c.loopback);
        EXPECT_EQ(parsed->isSecureOrLoopback(), c.secureOrLoopback);
    }
}

TEST(URLPartsTest, AppendsPathComponentsWithOneSlash)
{
    struct Case {
        std::string base;
        std::string relative;
        std::string joined;
    };
    // Slashes at the joint shrink to one: "store//" and "//api/library" give "store/api/library".
    // The new part goes before the query and fragment, so "/a?q=1#f" with "b" gives "/a/b?q=1#f".
    const Case cases[] = {
        {"http://127.0.0.1:8080", "api/cli/device/token", "http://127.0.0.1:8080/api/cli/device/token"},
        {"https://store.example/store", "api/library", "https://store.example/store/api/library"},
        {"https://store.example/store//", "//api/library", "https://store.example/store/api/library"},
        {"https://store.example:8443/a?q=1#f", "b", "https://store.example:8443/a/b?q=1#f"},
        {"http://[::1]:9", "x", "http://[::1]:9/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " + " + c.relative);
        EXPECT_EQ(URLParts::parse(c.base)->appendingPath(c.relative), c.joined);
    }
}

TEST(URLPartsTest, PercentEncodesAllButLettersDigitsAndTheKeptCharacters)
{
    struct Case {
        std::string text;
        std::string kept;
        std::string encoded;
    };
    // Encoding works byte by byte, so "ü" with its two UTF-8 bytes becomes %C3%BC. A "%" in the
    // text becomes %25, so text that is already encoded gets encoded again. The row with a NUL
    // byte passes its length, 5, because a plain literal would end at the NUL.
    const Case cases[] = {
        {"img/hero shot.png", "/.", "img/hero%20shot.png"},
        {"a%b/ü?#x:@=+", "/:@=+", "a%25b/%C3%BC%3F%23x:@=+"},
        {"a b&c=d~", "-._~", "a%20b%26c%3Dd~"},
        {std::string("nul\0\x7f", 5), "", "nul%00%7F"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(URLParts::percentEncoded(c.text, c.kept), c.encoded);
    }
}
