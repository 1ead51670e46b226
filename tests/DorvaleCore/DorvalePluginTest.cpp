/*
 * Runs the plugin's actions from one table, compares the reply or error of each, and looks in the
 * feedback store for what was written. Service, inquiry service and plugin are built over one
 * temporary home, with a memory keychain and a fake workspace. A submission passes from the plugin
 * through the inquiry service into the store, where the test reads it back by the returned id. All
 * rows share that store, so their order matters.
 */
#include "DorvaleCore/DorvalePlugin.h"

#include "DorvaleCore/FeedbackStoreError.h"
#include "DorvaleCore/SupportInquiryError.h"

#include "ServiceFixture.h"
#include "TempHome.h"

#include "KeychainKit/MemoryKeychainBackend.h"

#include "PluginKit/PluginError.h"

#include "PlatformKit/Text.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace DorvaleCore;

/// What an action should give: the reply's keys and checked values, or the error kind.
struct Expected {
    // Compared as a full list in the reply's own iteration order, so a surplus key or a different
    // order fails the row.
    std::vector<std::string> keys{};
    // Just the values worth fixing; a key named above but absent here, such as feedbackId, may
    // hold anything.
    std::map<std::string, nlohmann::json> values{};
    std::function<bool(const std::exception&)> error{};  ///< set when the action must throw
    // A running total over the shared store, not the number that this row adds.
    std::size_t recordsAfter = 0;
};

// Error is named by the caller and Kind is deduced from the argument. The pointer form of
// dynamic_cast yields null for another exception type, so a wrong type gives false rather than a
// second exception.
template <class Error, class Kind>
std::function<bool(const std::exception&)> errorOf(Kind kind)
{
    return [kind](const std::exception& thrown) {
        const auto* error = dynamic_cast<const Error*>(&thrown);
        return error != nullptr && error->kind() == kind;
    };
}

TEST(DorvalePluginTest, ActionsAsOneTable)
{
    TestSupport::TempHome home;
    home.setEnv("PATH", home.file("no-tools"));
    // The parts carry bare pointers to the keychain and the workspace, so both are declared before
    // the service and are destroyed after it.
    KeychainKit::MemoryKeychainBackend keychain;
    DorvaleCoreTest::FakeWorkspace workspace;
    PluginKit::PluginRegistry registry;
    DorvaleService::Parts parts;
    parts.keychain = &keychain;
    parts.workspace = &workspace;
    parts.installRoots = std::vector<std::string>{home.file("Applications")};
    const DorvaleService service(home.path(), std::move(parts));
    // The plugin writes through this same store object, which lets the test read records back
    // directly.
    const FeedbackStore store(home.file(".kavrel/feedback"));
    const SupportInquiryService inquiries(store, registry, workspace);
    DorvalePlugin plugin(service, inquiries);

    EXPECT_EQ(plugin.id(), "dorvale");
    EXPECT_EQ(plugin.name(), "Dorvale");
    EXPECT_EQ(plugin.version(), "1.0.0");
    EXPECT_EQ(plugin.actions(), (std::vector<std::string>{"status", "doctor", "dorvale.inquiry.submit"}));
    EXPECT_TRUE(plugin.dependencies().empty());

    using PluginKind = PluginKit::PluginError::Kind;
    using InquiryKind = SupportInquiryError::Kind;
    struct Case {
        const char* name;
        std::string action;
        std::vector<std::string> argv;
        Expected expected;
    };
    const std::vector<std::string> submitKeys = {"feedbackId", "slug", "status"};
    // Arguments split at the first "=": "text=a=b=c" gives "a=b=c", and "noise" without one is
    // ignored. An absent key is a PluginError, whereas a present but blank one reaches the inquiry
    // checks, where text is tested before slug. The second name works although actions() doesn't
    // list it. Three rows succeed, so the total climbs to 3 and stays there; a new successful row
    // raises the number in each row after it.
    const std::vector<Case> cases = {
        {"status", "status", {},
         {{"installedCount", "phase", "status", "summary", "updateCount"},
          {{"status", "ok"}, {"phase", "hub-ia-v1"}, {"summary", service.status().summaryLine()}}}},
        {"doctor of a signed-out buyer", "doctor", {"ignored"},
         {{"issueCount", "phase", "status"}, {{"status", "issues_found"}, {"phase", "hub-ia-v1"}, {"issueCount", 6}}}},
        {"submit", "dorvale.inquiry.submit", {"slug= abc-7 ", "text=a=b=c", "noise"},
         {submitKeys, {{"status", "ok"}, {"slug", "abc-7"}}, {}, 1}},
        {"the second name", "submitInquiry", {"slug=abc-7", "text=hi"}, {submitKeys, {{"slug", "abc-7"}}, {}, 2}},
        {"a key twice: the last wins", "submitInquiry", {"slug=first", "text=hi", "slug=second"},
         {submitKeys, {{"slug", "second"}}, {}, 3}},
        {"missing text", "dorvale.inquiry.submit", {"slug=abc"},
         {{}, {}, errorOf<PluginKit::PluginError>(PluginKind::executionFailed), 3}},
        {"missing slug", "dorvale.inquiry.submit", {"text=hi", "slugtext"},
         {{}, {}, errorOf<PluginKit::PluginError>(PluginKind::executionFailed), 3}},
        {"blank text before blank slug", "dorvale.inquiry.submit", {"slug=", "text= \n"},
         {{}, {}, errorOf<SupportInquiryError>(InquiryKind::emptyText), 3}},
        {"blank slug", "dorvale.inquiry.submit", {"slug=", "text=hi"},
         {{}, {}, errorOf<SupportInquiryError>(InquiryKind::emptySlug), 3}},
        {"blank source", "dorvale.inquiry.submit", {"slug=a", "text=hi", "source= "},
         {{}, {}, errorOf<FeedbackStoreError>(FeedbackStoreError::Kind::invalidField), 3}},
        {"names are case-sensitive", "Status", {}, {{}, {}, errorOf<PluginKit::PluginError>(PluginKind::actionNotFound), 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty std::function counts as false, so rows without a predicate expect a reply.
        if (c.expected.error) {
            try {
                (void)plugin.execute(c.action, c.argv);
                ADD_FAILURE() << "no error";
            } catch (const std::exception& error) {
                EXPECT_TRUE(c.expected.error(error)) << error.what();
            }
        } else {
            const PluginKit::PluginValueMap reply = plugin.execute(c.action, c.argv);
            std::vector<std::string> keys;
            for (const auto& [key, value] : reply) {
                keys.push_back(key);
            }
            EXPECT_EQ(keys, c.expected.keys);
            for (const auto& [key, value] : c.expected.values) {
                EXPECT_EQ(reply.at(key), value) << key;
            }
            // Only submissions return this key. Their record must be found under the returned id
            // and carry the same slug, with "dorvale" as the source when none was given.
            if (reply.contains("feedbackId")) {
                const std::string id = reply.at("feedbackId").get<std::string>();
                EXPECT_EQ(id, PlatformKit::asciiLowercased(id));
                const CustomerFeedback stored = store.show(id);
                EXPECT_EQ(stored.source, "dorvale");
                EXPECT_EQ(stored.slug, reply.at("slug").get<std::string>());
                if (std::string(c.name) == "submit") {
                    EXPECT_EQ(stored.text, "a=b=c") << "\"=\" inside a value is kept";
                }
            }
        }
        // Checked after failures too, which proves that a refused submission leaves no record
        // behind.
        EXPECT_EQ(store.list(std::nullopt, false).size(), c.expected.recordsAfter);
    }
    // The table's predicate compares just the error kind, so the payload's plugin name and reason
    // are checked separately here.
    try {
        (void)plugin.execute("dorvale.inquiry.submit", {"slug=abc"});
        ADD_FAILURE() << "a submission without text was taken";
    } catch (const PluginKit::PluginError& error) {
        EXPECT_EQ(error.payload(), (std::vector<std::string>{"dorvale", "Missing slug or text payload"}));
    }
}

}  // namespace
