#pragma once

// The store catalogue the hub benchmarks serve from a loopback server: products with
// Korean and Latin names, a third of them command-line tools, each with a bundle and,
// when asked, a hero picture of its own colour.

#include "LoopbackServer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <nlohmann/json.hpp>

#include <string>

namespace BenchmarkCatalogue {

inline constexpr int firstProductId = 1000;

/// A 128×96 PNG of a colour picked by `seed`.
inline QByteArray heroPng(int seed)
{
    QImage image(128, 96, QImage::Format_RGB32);
    image.fill(qRgb(seed % 256, (seed * 7) % 256, (seed * 13) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// The store's library answer for `count` products; with `heroes`, each names its picture.
inline std::string library(int count, bool heroes)
{
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        const int id = firstProductId + i;
        nlohmann::json item{{"product",
                             {{"id", id},
                              {"name", (i % 2 ? "Ledger " : "노트 ") + std::to_string(i)},
                              {"description", "A product for the benchmark, number " + std::to_string(i * 7)},
                              {"runtime", i % 3 == 0 ? "rust-cli" : "native"},
                              {"platforms", {"mac"}}}},
                            {"bundle", {{"available", true}, {"sha256", "aa"}, {"size", 10}}}};
        if (heroes) {
            item["hero_path"] = "hero.png";
        }
        items.push_back(std::move(item));
    }
    return nlohmann::json{{"items", items}}.dump();
}

/// The library's content type. The loopback server compresses a plain "application/json"
/// with brotli at its slowest setting, on every request, which a store serving from its
/// cache does not; with a charset the answer goes out as it is, so that the time measured
/// is the program's, not the fake store's.
inline constexpr const char* uncompressedJson = "application/json; charset=utf-8";

/// Has `server` answer the library of `count` products and each product's hero picture.
inline void serveWithHeroes(TestSupport::LoopbackServer& server, int count)
{
    server.reply("GET", "/api/library",
                 TestSupport::ScriptedReply{.body = library(count, true), .contentType = uncompressedJson});
    for (int i = 0; i < count; ++i) {
        const QByteArray png = heroPng(i);
        server.reply("GET", "/api/products/" + std::to_string(firstProductId + i) + "/content-assets/hero.png",
                     TestSupport::ScriptedReply{.body = png.toStdString(), .contentType = "image/png"});
    }
}

}  // namespace BenchmarkCatalogue
