#pragma once

#include "InteropKit/AppCLIExchange.h"
#include "InteropKit/Procedure.h"

#include "PlatformKit/Json.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace InteropKit {

/// The capability manifest with which a tool describes itself to other tools. Written
/// with its members in declaration order; read leniently (see fromJson).
struct Capabilities {
    struct Command {
        std::string name;
        std::string summary;  ///< one line
        bool json = false;    ///< the command can answer in JSON

        [[nodiscard]] static Command fromJson(const nlohmann::json& json);
        [[nodiscard]] PlatformKit::JsonValue toJson() const;
        bool operator==(const Command&) const = default;
    };

    struct StateFile {
        std::string path;  ///< may begin with "~"
        std::string what;

        [[nodiscard]] static StateFile fromJson(const nlohmann::json& json);
        [[nodiscard]] PlatformKit::JsonValue toJson() const;
        bool operator==(const StateFile&) const = default;
    };

    struct Health {
        std::string command;    ///< a command line that reports the tool's health
        std::string freshness;  ///< the file whose age tells the state's freshness

        [[nodiscard]] static Health fromJson(const nlohmann::json& json);
        [[nodiscard]] PlatformKit::JsonValue toJson() const;
        bool operator==(const Health&) const = default;
    };

    struct StateRoot {
        std::string env;  ///< the variable that moves the tool's state root

        [[nodiscard]] static StateRoot fromJson(const nlohmann::json& json);
        [[nodiscard]] PlatformKit::JsonValue toJson() const;
        bool operator==(const StateRoot&) const = default;
    };

    struct Dependency {
        std::string id;
        std::string kind;  ///< normally a DependencyKind value; not checked
        std::string ref;   ///< executable, package, path, permission or credential
        bool required = false;
        std::string why;
        std::optional<std::vector<std::string>> commands;  ///< written only when present

        [[nodiscard]] static Dependency fromJson(const nlohmann::json& json);
        [[nodiscard]] PlatformKit::JsonValue toJson() const;
        bool operator==(const Dependency&) const = default;
    };

    struct Document {
        std::string id;
        std::string name;
        std::string kind;     ///< normally a DocumentKind value
        std::string layer;    ///< normally a DocumentLayer value
        std::string trigger;  ///< normally a DocumentTrigger value
        std::string path;

        [[nodiscard]] static Document fromJson(const nlohmann::json& json);
        [[nodiscard]] PlatformKit::JsonValue toJson() const;
        bool operator==(const Document&) const = default;
    };

    /// The parts a tool owns, carried together into the second constructor.
    struct Owned {
        std::vector<Dependency> depends;
        std::vector<Document> documents;
        std::vector<Procedure> procedures;
        std::vector<AppCLIExchange::Advertised> exchanges;
        std::optional<StateRoot> stateRoot;

        bool operator==(const Owned&) const = default;
    };

    struct DependencyKind {
        static constexpr std::string_view command = "command";
        static constexpr std::string_view cli = "cli";
        static constexpr std::string_view brewFormula = "brew.formula";
        static constexpr std::string_view brewCask = "brew.cask";
        static constexpr std::string_view path = "path";
        static constexpr std::string_view permission = "permission";
        static constexpr std::string_view credential = "credential";
    };

    struct DocumentKind {
        static constexpr std::string_view skill = "skill";
        static constexpr std::string_view instruction = "instruction";
        static constexpr std::string_view pointer = "pointer";
    };

    struct DocumentLayer {
        static constexpr std::string_view user = "user";
        static constexpr std::string_view workspace = "workspace";
        static constexpr std::string_view app = "app";
        static constexpr std::string_view hostOfficial = "hostOfficial";
        static constexpr std::string_view homePointer = "homePointer";
        static constexpr std::string_view bundled = "bundled";

        /// The six layers ranked, "user" 0 (first) to "bundled" 5.
        [[nodiscard]] static const std::map<std::string, int, std::less<>>& rank();
    };

    struct DocumentTrigger {
        static constexpr std::string_view always = "always";
        static constexpr std::string_view cwd = "cwd";
        static constexpr std::string_view onDemand = "onDemand";
    };

    std::string name;
    std::string purpose;
    std::optional<StateRoot> stateRoot;  ///< written only when present
    std::string version;
    std::string cli;  ///< the tool's executable: a path or a bare name
    std::vector<Command> commands;
    std::vector<StateFile> state;
    Health health;
    std::vector<Dependency> depends;
    std::vector<Document> documents;
    std::vector<Procedure> procedures;
    std::vector<AppCLIExchange::Advertised> exchanges;

    Capabilities() = default;

    /// Every field as given; `stateRoot` comes from the package identity around the
    /// running executable.
    Capabilities(std::string name, std::string purpose, std::string version, std::string cli,
                 std::vector<Command> commands, std::vector<StateFile> state, Health health,
                 std::vector<Dependency> depends, std::vector<Document> documents,
                 std::vector<Procedure> procedures, std::vector<AppCLIExchange::Advertised> exchanges);

    /// Every field as given; the owned parts (and `stateRoot`) from `owned`, without
    /// consulting any package identity.
    Capabilities(std::string name, std::string purpose, std::string version, std::string cli,
                 std::vector<Command> commands, std::vector<StateFile> state, Health health, Owned owned);

    /// The lenient reader: `name`, `version` and `cli` are required; broken `commands`,
    /// `state` and `health` read as empty; a present but broken `purpose`, `stateRoot`,
    /// `depends`, `documents`, `procedures` or `exchanges` (or legacy `facts`) throws
    /// PlatformKit::JsonDecodeError.
    [[nodiscard]] static Capabilities fromJson(const nlohmann::json& json);
    /// Members in declaration order; `stateRoot` only when present; never `facts`.
    [[nodiscard]] PlatformKit::JsonValue toJson() const;

    /// A copy for the tool registry: `cli` made absolute (resolveAbsoluteCLI) and the
    /// health command replaced by that path followed by " capabilities".
    [[nodiscard]] Capabilities normalizedForRegistry() const;

    /// The first executable file among: `cli` itself when absolute, then its last path
    /// component in each of the host's standard bin folders; else the package manager's
    /// path of that name, whether it exists or not.
    [[nodiscard]] static std::string resolveAbsoluteCLI(std::string_view cli);

    /// A leading "~" replaced by the home folder and "~name" by that user's (unchanged
    /// when there is no such user); other paths unchanged.
    [[nodiscard]] static std::string expandingTilde(std::string_view path);

    bool operator==(const Capabilities&) const = default;
};

}  // namespace InteropKit
