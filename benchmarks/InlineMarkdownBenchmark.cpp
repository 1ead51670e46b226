// Times the inline Markdown renderer over 1 MB of openers that never close ("[", "*",
// "_", "~~" and mixes of them, with words between): each must not scan to the text's end
// again. Prints the time of each text and exits 1 when one takes 100 ms or more.
//
//   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDORVALE_BUILD_GUI=ON -DDORVALE_BUILD_BENCHMARKS=ON
//   cmake --build build/release --target inline_markdown_benchmark
//   build/release/benchmarks/inline_markdown_benchmark

#include "DorvaleViewRules/InlineMarkdown.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace DorvaleViewRules;

namespace {

constexpr std::size_t textSize = 1 << 20;
constexpr double budgetMs = 100.0;

std::string repeated(const std::string& piece)
{
    std::string text;
    text.reserve(textSize + piece.size());
    while (text.size() < textSize) {
        text += piece;
    }
    return text;
}

}  // namespace

int main()
{
    const std::vector<std::pair<const char*, std::string>> texts{
        {"[", repeated("[")},
        {"[word ", repeated("[word ")},
        {"[a](", repeated("[a](")},
        {"*", repeated("*a ")},
        {"**", repeated("**a ")},
        {"_", repeated("_a ")},
        {"~~", repeated("~~a ")},
        {"mixed", repeated("[*_~~a ")},
        {"``", repeated("`` a ")},
    };
    bool ok = true;
    for (const auto& [name, text] : texts) {
        const auto start = std::chrono::steady_clock::now();
        const InlineMarkdown::Rendered rendered = InlineMarkdown::render(text);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-8s %7zu bytes in, %8zu out: %.1f ms\n", name, text.size(), rendered.richText.size(), ms);
        ok = ok && ms < budgetMs;
    }
    std::printf(ok ? "within %.0f ms\n" : "over %.0f ms\n", budgetMs);
    return ok ? 0 : 1;
}
