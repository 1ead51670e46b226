#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DorvaleCore {

/// What kind of thing a store product is, from the store's runtime text or from the
/// folder it was installed into.
enum class ProductRuntimeKind { nativeApp, agentSkill, vscodeExtension, cli, webApp, other };

inline constexpr std::array<ProductRuntimeKind, 6> allProductRuntimeKinds{
    ProductRuntimeKind::nativeApp, ProductRuntimeKind::agentSkill, ProductRuntimeKind::vscodeExtension,
    ProductRuntimeKind::cli,       ProductRuntimeKind::webApp,     ProductRuntimeKind::other};

[[nodiscard]] std::string_view rawValue(ProductRuntimeKind kind);
/// Exact, case-sensitive.
[[nodiscard]] std::optional<ProductRuntimeKind> productRuntimeKindFromRawValue(std::string_view raw);

namespace ProductRuntime {

/// By keywords of the lower-cased runtime; an absent or empty runtime is a native app.
[[nodiscard]] ProductRuntimeKind classify(const std::optional<std::string>& runtime);
/// By what the installed folder holds (skill files, package manifests, app bundles …).
/// An unreadable folder or file counts as absent.
[[nodiscard]] ProductRuntimeKind classifyInstallDirectory(const std::string& folder);

/// The short display label, in the user's language.
[[nodiscard]] std::string labelKO(ProductRuntimeKind kind);
[[nodiscard]] bool consumerShelfEligible(ProductRuntimeKind kind);

/// What the buyer does after installing into `installPath`.
[[nodiscard]] std::vector<std::string> nextSteps(ProductRuntimeKind kind, const std::string& installPath);
[[nodiscard]] std::vector<std::string> vscodeNextSteps(const std::string& installPath);
[[nodiscard]] std::vector<std::string> cliNextSteps(const std::string& installPath);

}  // namespace ProductRuntime

}  // namespace DorvaleCore
