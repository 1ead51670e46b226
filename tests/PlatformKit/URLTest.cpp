/*
 * Checks the URL class through tables of inputs and expected results. Text enters through
 * URL::parse, whose result tests false when the text is refused and otherwise yields a URL to read
 * or compare. The later tests build on that value: they classify its host and scheme, compare
 * origins, join paths and copy it, while percent encoding works on plain strings without a parsed
 * URL. SCOPED_TRACE names the failing row in the loops.
 */
#include "PlatformKit/URL.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

using namespace PlatformKit;

TEST(URLTest, ReadsSchemeHostAndPortAsTheTransferWill)
{
    struct Case {
        std::string text;
        std::string scheme;
        std::string host;
        // Empty when the text names no port; the scheme's default is not filled in here.
        std::optional<int> port;
    };
    const Case cases[] = {
        {"HTTPS://user:pw@Store.example:8443/a/b?q=1&r=2#top", "https", "Store.example", 8443},
        {"http://[::1]:9/device?code=1", "http", "::1", 9},
        {"http://127.0.0.1", "http", "127.0.0.1", std::nullopt},
        {"file:///etc/passwd", "file", "", std::nullopt},
        // "@" and "?" inside the fragment do not move the host; the user part does not either.
        {"http://127.0.0.1#@evil.example/", "http", "127.0.0.1", std::nullopt},
        {"http://evil.example:80@127.0.0.1/", "http", "127.0.0.1", std::nullopt},
        // Numeric forms name the address they connect to.
        {"http://2130706433/", "http", "127.0.0.1", std::nullopt},
        {"http://0x7f.1:8080/", "http", "127.0.0.1", 8080},
        {"ssh://git@host.example:22/x", "ssh", "host.example", 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = URL::parse(c.text);
        // ASSERT rather than EXPECT, because the lines below dereference the result.
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->scheme(), c.scheme);
        EXPECT_EQ(parsed->host(), c.host);
        EXPECT_EQ(parsed->port(), c.port);
    }
}

// Dot segments are resolved but escapes stay: /a/../b/%2F becomes /b/%2F, since decoding %2F would
// add a separator.
TEST(URLTest, PathIsTheResolvedPathWithoutQuery)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://cdn.example/dev/apps/a/appcast.xml?x=/dev/apps/#/dev/apps/", "/dev/apps/a/appcast.xml"},
        {"https://cdn.example", "/"},
        {"http://127.0.0.1/a/../b/%2F", "/b/%2F"},
    };
    for (const auto& [text, path] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(URL::parse(text)->path(), path);
    }
}

TEST(URLTest, RefusesWhatIsNotAnAbsoluteURL)
{
    using std::string_literals::operator""s;
    for (const std::string& text :
         {""s, "not a url"s, "store.example/api"s, ":no-scheme"s, "javascript:alert(1)"s, "mailto:a@b.example"s,
          "http://"s, "http://a b/"s, "http://a\tb/"s, "http://[::1/"s, "http://h:99999/"s, "http://h:8x/"s,
          "https:///no-host"s, "http:/one-slash"s, "http://127.0.0.1\0.evil.example/"s}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(URL::parse(text));
    }
}

// An empty path becomes "/", and a ".." at the root is dropped: in /a/../../b/./c the first ".."
// removes a, the second has nothing left to remove, and /b/c remains.
TEST(URLTest, TextIsTheURLAsSent)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://user@store.example:8443/a/b?q=1#top", "https://user@store.example:8443/a/b?q=1#top"},
        {"http://[::1]:9/x", "http://[::1]:9/x"},
        {"https://store.example", "https://store.example/"},
        {"http://127.0.0.1/a/../../b/./c", "http://127.0.0.1/b/c"},
    };
    for (const auto& [text, sent] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(URL::parse(text)->text(), sent);
    }
}

TEST(URLTest, LoopbackHostsAndTheTransportPolicy)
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
        {"http://2130706433/", true, true},  // the transfer connects to 127.0.0.1
        {"https://store.example/", false, true},
        {"https://127.0.0.1/", true, true},
        {"http://store.example/", false, false},
        {"http://128.0.0.1/", false, false},
        {"http://10.0.0.8:8080/api", false, false},
        {"http://127.0.0.1.example/", false, false},
        {"http://localhost.example/", false, false},
        {"http://[::2]/", false, false},
        {"http://[2001:db8::1]/", false, false},
        {"http://evil.example#@127.0.0.1/", false, false},
        {"ftp://127.0.0.1/x", true, false},
        {"file:///etc/passwd", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto parsed = URL::parse(c.url);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->isLoopbackHost(), c.loopback);
        EXPECT_EQ(parsed->isSecureOrLoopback(), c.secureOrLoopback);
    }
}

// Unlike port(), the comparison fills in the default, so https without a port equals :443. Host
// case, user, path and query do not count.
TEST(URLTest, OriginIsSchemeHostAndPort)
{
    struct Case {
        std::string a;
        std::string b;
        bool same;
    };
    const Case cases[] = {
        {"https://store.example/a", "https://STORE.example:443/b?x", true},
        {"http://127.0.0.1:8080/a", "http://user@127.0.0.1:8080/", true},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", false},
        {"http://127.0.0.1/a", "https://127.0.0.1/a", false},
        {"https://store.example/", "https://cdn.store.example/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " " + c.b);
        // Both directions are checked because the relation must be symmetric.
        EXPECT_EQ(URL::parse(c.a)->isSameOrigin(*URL::parse(c.b)), c.same);
        EXPECT_EQ(URL::parse(c.b)->isSameOrigin(*URL::parse(c.a)), c.same);
    }
}

// Slashes at the seam collapse to one, and the new part goes before the query: /a?q=1#f plus b
// gives /a/b?q=1#f.
TEST(URLTest, AppendsPathComponentsWithOneSlash)
{
    struct Case {
        std::string base;
        std::string relative;
        std::string joined;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", "api/cli/device/token", "http://127.0.0.1:8080/api/cli/device/token"},
        {"https://store.example/store", "api/library", "https://store.example/store/api/library"},
        {"https://store.example/store//", "//api/library", "https://store.example/store/api/library"},
        {"https://store.example:8443/a?q=1#f", "b", "https://store.example:8443/a/b?q=1#f"},
        {"http://[::1]:9", "x", "http://[::1]:9/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " + " + c.relative);
        const URL base = *URL::parse(c.base);
        EXPECT_EQ(base.appendingPath(c.relative).text(), c.joined);
        EXPECT_EQ(base.text(), URL::parse(c.base)->text()) << "the base is left as it was";
    }
}

TEST(URLTest, CopiesAreIndependent)
{
    URL original = *URL::parse("https://store.example/a");
    URL copy = original;
    // Assigns a result derived from the object itself; the copy would show /a/b if the two shared
    // state.
    original = original.appendingPath("b");
    EXPECT_EQ(copy.text(), "https://store.example/a");
    EXPECT_EQ(original.text(), "https://store.example/a/b");
    // Covers assignment over an existing value, where the earlier copy was a construction.
    copy = original;
    EXPECT_EQ(copy.text(), "https://store.example/a/b");
}

// Encoding goes byte by byte with upper-case hex, so ü becomes %C3%BC. The percent sign is encoded
// too, turning a%b into a%25b, so encoding twice changes the text again.
TEST(URLTest, PercentEncodesAllButLettersDigitsAndTheKeptCharacters)
{
    struct Case {
        std::string text;
        std::string kept;
        std::string encoded;
    };
    // The explicit length 5 carries the NUL and the 0x7F byte into the string; without it the text
    // would stop at "nul".
    const Case cases[] = {
        {"img/hero shot.png", "/.", "img/hero%20shot.png"},
        {"a%b/ü?#x:@=+", "/:@=+", "a%25b/%C3%BC%3F%23x:@=+"},
        {"a b&c=d~", "-._~", "a%20b%26c%3Dd~"},
        {std::string("nul\0\x7f", 5), "", "nul%00%7F"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(URL::percentEncoded(c.text, c.kept), c.encoded);
    }
}
