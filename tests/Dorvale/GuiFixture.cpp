/*
 * Builds a model setup confined to a temporary home, and checks that the strings the QML looks up
 * have texts. The setup holds plain pointers to the fixture's keychain and workspace, so it must
 * not be used after the fixture is gone. Installs are seeded in a store file under that same home.
 * The string check takes two steps: keys are gathered from the QML folders, then looked up in both
 * language tables.
 */
#include "GuiFixture.h"

#include "LocalizationKit/Bundle.h"
#include "LocalizationKit/StringsFile.h"
#include "VarnCoreKit/InstallationStore.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace DorvaleTest;

void RecordingWorkspace::open(const std::string& target, std::optional<double> /*timeout*/)
{
    // A push can move the vector's storage, so `opened` may be read directly only once no worker
    // can still open.
    const std::lock_guard lock(m_mutex);
    opened.push_back(target);
}

std::vector<std::string> RecordingWorkspace::openedSoFar() const
{
    const std::lock_guard lock(m_mutex);
    return opened;
}

Dorvale::AppModelSetup GuiFixture::setup()
{
    Dorvale::AppModelSetup setup;
    setup.home = m_home.path();
    setup.applicationRoot = m_home.file("Applications");
    setup.localizationBundle = LocalizationKit::Bundle::open(DORVALE_LOCALIZATION_BUNDLE);
    setup.keychain = &m_keychain;
    setup.workspace = &m_workspace;
    return setup;
}

void GuiFixture::recordInstall(std::int64_t productId, const std::string& digest)
{
    VarnCoreKit::InstallationStore store(m_home.file("Library/Application Support/Varn/installations.json"));
    VarnCoreKit::Installation installation;
    installation.folderId = "00000000-0000-0000-0000-000000000001";
    installation.productId = productId;
    // Product 7 gets "product-7" as slug and name alike.
    installation.slug = "product-" + std::to_string(productId);
    installation.name = installation.slug;
    installation.bundleSha256 = digest;
    store.record(installation);
}

std::set<std::string> DorvaleTest::keysUsedByViews(const std::regex& pattern)
{
    std::set<std::string> keys;
    std::stringstream folders(DORVALE_QML_DIRS);
    for (std::string folder; std::getline(folders, folder, '|');) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream file(entry.path());
            std::stringstream contents;
            contents << file.rdbuf();
            const std::string text = contents.str();
            // The iterator points into `text`, which therefore has to be a named string that
            // outlives the loop.
            for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
                keys.insert((*it)[1]);
            }
        }
    }
    return keys;
}

void DorvaleTest::expectKoreanAndEnglishTextFor(const std::set<std::string>& keys)
{
    for (const char* language : {"ko", "en"}) {
        const auto table = LocalizationKit::StringsFile::readTable(std::string(DORVALE_LOCALIZATION_BUNDLE) + "/" + language
                                                                   + ".lproj/Localizable.strings");
        // A missing table ends this function, so a failure for Korean leaves English unchecked,
        // while the caller runs on.
        ASSERT_TRUE(table.has_value()) << language;
        for (const std::string& key : keys) {
            EXPECT_TRUE(table->contains(key)) << language << " has no text for " << key;
        }
    }
}
