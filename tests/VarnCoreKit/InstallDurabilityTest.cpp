/*
 * Installs and removes one product in a temporary home, interrupts the work with SIGKILL, thrown
 * errors or a competing store, and checks that the tree on disk and the digest in
 * installations.json still belong to the same bundle. CopyingAPI copies a local zip in place of a
 * download, so LibraryController runs the rest of an install on real files. The fixture builds two
 * bundles with different trees, so a snapshot tells which one is present and anything else counts
 * as torn. The kill tests run the change in a child process; the parent then makes another change,
 * because that is what settles the record and sweeps leftovers.
 */
#include "VarnCoreKit/LibraryController.h"

#include "VarnCoreKit/DownloadError.h"
#include "VarnCoreKit/InstallationManager.h"

#include "FixtureFolders.h"
#include "KillSoak.h"
#include "TempHome.h"
#include "TemporaryFolderLookName.h"
#include "ZipFixture.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"
#include "PlatformKit/Uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace VarnCoreKit;
using TestSupport::makeZip;
using TestSupport::treeSnapshot;
using TestSupport::ZipEntry;
namespace fs = std::filesystem;

namespace {

// Together with the name "Tool" it gives the folder "7-tool", which the fixture's destination
// spells out.
constexpr std::int64_t productId = 7;

// The swap's seams as a test sets them, cleared however the test ends.
struct SwapSeamsGuard {
    // The seams are reached through a static call, not through one engine, and the hooks set here
    // capture locals by reference. One left behind would run in a later test on variables that are
    // gone.
    ~SwapSeamsGuard() { DownloadEngine::swapSeams() = {}; }
};

// The store's side of an install without a network: the bundle is written in two halves
// to the file the install names, with a moment between them to be killed in.
class CopyingAPI final : public VarnAPI {
public:
    // An empty halfway means the copy runs through without a stop.
    explicit CopyingAPI(std::string zip, std::function<void()> halfway = {},
                        std::optional<std::string> reportedDigest = std::nullopt)
        : m_zip(std::move(zip))
        , m_halfway(std::move(halfway))
        , m_reportedDigest(std::move(reportedDigest))
    {
    }

    std::vector<LibraryItem> library(std::stop_token) override { return {}; }
    ProductDetailResponse productDetail(std::int64_t, std::stop_token) override { return {}; }
    std::string contentAsset(std::int64_t, const std::string&, std::stop_token) override { return {}; }
    std::string productContentCss(std::stop_token) override { return {}; }
    void downloadBundle(std::int64_t, const std::string& file, std::stop_token) override
    {
        const std::string bytes = PlatformKit::readFile(m_zip).value();
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        // Flushed so that the first half is in the file when halfway runs. Left in the stream's
        // buffer, it would vanish with a killed process and no partial download would be there to
        // sweep.
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2)).flush();
        if (m_halfway) {
            m_halfway();
        }
        // The remainder is a subtraction so that odd sizes lose no byte: 5 bytes are written as 2
        // and then 3.
        out.write(bytes.data() + bytes.size() / 2, static_cast<std::streamsize>(bytes.size() - bytes.size() / 2));
    }
    // As a client that digests while downloading answers; without one, the file is read.
    std::optional<std::string> downloadBundle(std::int64_t id, const std::string& file, std::optional<std::int64_t>,
                                              std::stop_token stop) override
    {
        // Same copy as above; the digest handed back is whatever the test chose, not one taken
        // from these bytes.
        downloadBundle(id, file, std::move(stop));
        return m_reportedDigest;
    }

private:
    std::string m_zip;
    std::function<void()> m_halfway;
    std::optional<std::string> m_reportedDigest;
};

// One of two bundles of the product, with its digest and the tree it unpacks to.
struct Bundle {
    std::string zip{};
    std::string digest{};
    std::string tree{};
};

// Each test gets a fresh home with one registered folder and two bundles of the same product. The
// members build on one another, home first, then folder, then destination, so their order matters.
class InstallDurabilityTest : public ::testing::Test {
protected:
    TestSupport::TempHome home;
    std::string storeFile = home.file("Library/Application Support/Varn/installations.json");
    Folder folder{.id = folderA, .name = "Apps", .path = home.file("Applications/Varn")};
    std::string destination = folder.path + "/7-tool";
    Bundle first;
    Bundle second;

    void SetUp() override
    {
        // Registered, as the programs register every folder they install to.
        PlatformKit::writeFileAtomically(home.file("Library/Application Support/Varn/folders.json"),
                                         PlatformKit::writeJson(PlatformKit::encodeJsonArray(std::vector<Folder>{folder})));
        // Temporary files are sent to a folder of the test's own, where the leftover check can
        // demand that it is empty.
        fs::create_directories(home.file("tmp"));
        home.setEnv("TMPDIR", home.file("tmp"));
        first = makeBundle("first");
        second = makeBundle("second");
    }

    // Enough files that unpacking and deleting take a moment to be killed in.
    Bundle makeBundle(const std::string& label)
    {
        // The files are spread over ten folders, so file37 lands in part7. The label is in every
        // file's text, which makes the two bundles differ in each of them.
        std::vector<ZipEntry> entries;
        for (int i = 0; i < 100; ++i) {
            entries.push_back({"Tool.app/part" + std::to_string(i % 10) + "/file" + std::to_string(i),
                               label + " " + std::to_string(i) + std::string(64, 'x')});
        }
        entries.push_back({"Tool.app/Current", "", "part0"});
        Bundle bundle{.zip = home.file("zips/" + label + ".zip")};
        fs::create_directories(home.file("zips"));
        makeZip(bundle.zip, entries);
        // Digest and reference tree come from the engine itself. Later comparisons therefore show
        // whether an install put the whole tree in place, not whether unzip is right.
        bundle.digest = DownloadEngine().sha256Hex(bundle.zip);
        DownloadEngine().unzip(bundle.zip, home.file("reference/" + label));
        bundle.tree = treeSnapshot(home.file("reference/" + label));
        return bundle;
    }

    // The digest set here is what the install holds the download against; tests that want a
    // refusal overwrite it.
    [[nodiscard]] static LibraryItem item(const Bundle& bundle)
    {
        LibraryItem item;
        item.product.id = productId;
        item.product.name = "Tool";
        item.bundle = BundleRef{.available = true, .sha256 = bundle.digest};
        return item;
    }

    // Builds a new controller for each call, over the caller's store. The engine is taken by
    // value, so hooks have to be set on it before the call.
    void install(InstallationStore& store, const Bundle& bundle, DownloadEngine engine = DownloadEngine(),
                 std::function<void()> halfwayThroughTheDownload = {})
    {
        LibraryController(std::make_unique<CopyingAPI>(bundle.zip, std::move(halfwayThroughTheDownload)), store,
                          home.file("products"), std::move(engine))
            .install(item(bundle), folder);
    }

    /// What the store file names now, read afresh as another program would.
    [[nodiscard]] std::optional<std::string> recordedDigest() const
    {
        // Empty both when there is no record and when the record has no digest.
        const auto installation = InstallationStore(storeFile).installation(folderA, productId);
        return installation ? installation->bundleSha256 : std::nullopt;
    }

    /// The destination is one whole bundle's tree and the record names that bundle.
    void expectRecordNamesTheTree() const
    {
        // The tree decides which digest is expected, so either bundle passes as long as the record
        // agrees. A failed ASSERT leaves only this helper, and the calling test goes on.
        const std::string tree = treeSnapshot(destination);
        ASSERT_TRUE(tree == first.tree || tree == second.tree) << "a torn or missing tree:\n" << tree.substr(0, 400);
        EXPECT_EQ(recordedDigest(), tree == first.tree ? first.digest : second.digest);
    }

    /// Nothing of ours beside the destination, in the support folder or the temporary folder.
    void expectNoLeftovers() const
    {
        // An empty install folder passes as well; tests that need the tree check for it
        // separately.
        for (const auto& entry : fs::directory_iterator(folder.path)) {
            EXPECT_EQ(entry.path().string(), destination) << "left over";
        }
        expectNoLeftoversBesideTheFolder();
    }

    /// The install folder holds exactly these trees, nothing of ours beside them, in the
    /// support folder or the temporary folder.
    void expectOnly(const std::vector<std::string>& names) const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder.path)) {
            found.push_back(entry.path().filename().string());
        }
        // A directory is listed in no set order, so the names are sorted, and callers have to pass
        // theirs in sorted order too.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, names);
        expectNoLeftoversBesideTheFolder();
    }

    /// Nothing of ours in the support folder or the temporary folder.
    void expectNoLeftoversBesideTheFolder() const
    {
        for (const auto& entry : fs::directory_iterator(fs::path(storeFile).parent_path())) {
            const std::string name = entry.path().filename().string();
            // The download folder itself may stay, but empty and open to its owner alone.
            if (name == "Downloads") {
                EXPECT_TRUE(fs::is_empty(entry.path())) << "a download left over";
                EXPECT_EQ(fs::status(entry.path()).permissions() & fs::perms::all, fs::perms::owner_all);
                continue;
            }
            // Lock files are allowed to remain after a change; they do not count as leftovers.
            EXPECT_TRUE(name == "installations.json" || name == "folders.json" || name.ends_with(".lock")
                        || TestSupport::isTemporaryFolderLook(name))
                << "left over: " << name;
        }
        // The loop body runs only if an entry exists, so anything at all in here is a failure.
        for (const auto& entry : fs::directory_iterator(home.file("tmp"))) {
            ADD_FAILURE() << "left in the temporary folder: " << entry.path().filename().string();
        }
    }
};

// Where a killed install is stopped.
struct KillPoint {
    std::string name;
    std::optional<InstallStep> step;  ///< absent: in the download, or at a random moment after the start
    bool inDownload;                  ///< halfway through writing the downloaded bundle
    bool holdThere;                   ///< killed while it waits there, not some time after
    int maxDelayMs;
};

// Each round kills one install per kill point in a child process, checks the tree as the kill left
// it, then lets a refused install tidy up and checks record and leftovers.
TEST_F(InstallDurabilityTest, KilledInstallsLeaveOneWholeTreeThatTheRecordNames)
{
    {
        InstallationStore store(storeFile);
        install(store, first);
    }
    const std::vector<KillPoint> points = {
        {"during the download", std::nullopt, true, true, 0},
        {"during unpacking", InstallStep::unpacking, false, false, 40},
        {"right after the swap", InstallStep::swapped, false, true, 0},
        {"during the old tree's deletion", InstallStep::removingOldTree, false, false, 4},
        {"at a random moment", std::nullopt, false, false, 200},
    };
    // A fixed seed gives the same row of delays in each run, though the moment a kill hits still
    // depends on scheduling.
    std::mt19937 random(20261214);
    // Tracks which bundle is in place so that the next install brings the other one. Reinstalling
    // the same bundle would hide a mixture of old and new files.
    const Bundle* installed = &first;
    for (int round = 0; round < 4; ++round) {
        for (const KillPoint& point : points) {
            SCOPED_TRACE(point.name + ", round " + std::to_string(round));
            const Bundle& next = installed == &first ? second : first;
            // The child sends one byte through this pipe when it reaches the kill point, so the
            // parent need not guess the time.
            int report[2];
            ASSERT_EQ(::pipe(report), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // The child leaves by _exit on both paths. A normal return would carry on with the
            // test in a second process and run the destructor of the home the parent still uses.
            if (child == 0) {
                ::close(report[0]);
                const auto reached = [&] {
                    const char byte = 1;
                    [[maybe_unused]] const ssize_t written = ::write(report[1], &byte, 1);
                    // pause returns after a handled signal, hence the loop: at a point with
                    // holdThere the child stays until it is killed. At the other points it reports
                    // and works on.
                    while (point.holdThere) {
                        ::pause();
                    }
                };
                DownloadEngine engine;
                engine.setStepHook([&](InstallStep step) {
                    if (point.step && step == *point.step) {
                        reached();
                    }
                });
                try {
                    InstallationStore store(storeFile);
                    install(store, next, engine, [&] {
                        if (point.inDownload) {
                            reached();
                        }
                    });
                } catch (...) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
            ::close(report[1]);
            // The parent has closed its own writing end, so a child that ends early makes read
            // return 0 instead of blocking. The random point sends no byte and is not waited for.
            if (point.step || point.inDownload) {
                char byte = 0;
                ASSERT_EQ(::read(report[0], &byte, 1), 1) << "the install ended before the step";
            }
            ::close(report[0]);
            // The limit is in milliseconds but the draw is in microseconds: 4 gives anything from
            // 0 to 4000, and 0 gives no wait.
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, point.maxDelayMs * 1000)(random)));
            ::kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // The install may finish before the kill arrives, so a clean exit counts too. Exit
            // code 1, from an exception in the child, does not.
            ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

            // Right after the kill the destination is already one whole tree.
            const std::string tree = treeSnapshot(destination);
            // Checked before any other install runs, so the swap alone has to guarantee a whole
            // tree; nothing has had the chance to repair one.
            ASSERT_TRUE(tree == first.tree || tree == second.tree) << "a torn or missing tree";
            if (point.inDownload) {
                // Proves that the kill left something, without which the leftover check below
                // would show nothing for this point.
                ASSERT_TRUE(fs::exists(fs::path(storeFile).parent_path() / ("Downloads/install-" + std::string(folderA) + "-7-tool.zip")))
                    << "the kill left a partial download under the destination's name";
            }

            // The next install of the destination puts the record right and sweeps, even
            // one refused after the download.
            InstallationStore store(storeFile);
            // The digest is replaced so that the install ends in a DownloadError. It therefore
            // cannot put its own bundle in place, and the tree and record checked next are those
            // of the killed install, settled.
            LibraryItem refused = item(next);
            refused.bundle->sha256 = std::string(64, '0');
            EXPECT_THROW(LibraryController(std::make_unique<CopyingAPI>(next.zip), store, home.file("products"))
                             .install(refused, folder),
                         DownloadError);
            expectRecordNamesTheTree();
            expectNoLeftovers();
            // The kill may have come before or after the swap, so the bundle in place is read from
            // the disk, not assumed.
            installed = treeSnapshot(destination) == first.tree ? &first : &second;
        }
    }

    InstallationStore store(storeFile);
    const Bundle& last = installed == &first ? second : first;
    install(store, last);
    EXPECT_EQ(treeSnapshot(destination), last.tree);
    EXPECT_EQ(recordedDigest(), last.digest);
    expectNoLeftovers();
}

TEST_F(InstallDurabilityTest, ConcurrentInstallsOfOneProductKeepRecordAndTreeTogether)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Each as another program would: its own store over the same file.
        InstallationStore storeOne(storeFile);
        InstallationStore storeTwo(storeFile);
        std::jthread one([&] { install(storeOne, first); });
        std::jthread two([&] { install(storeTwo, second); });
        one.join();
        two.join();
        expectRecordNamesTheTree();
        // Whichever install came last, the two share one record for the folder and product.
        EXPECT_EQ(InstallationStore(storeFile).all().size(), 1u);
        expectNoLeftovers();
    }
}

// The digest the download took decides, before anything is unpacked; the zip is not read
// again for it.
TEST_F(InstallDurabilityTest, TheDigestTakenWhileDownloadingDecides)
{
    InstallationStore store(storeFile);
    install(store, first);
    const std::string before = treeSnapshot(destination);
    // The file copied is the second bundle each time and its item expects that bundle's digest;
    // only the reported digest varies. A refusal can therefore come from nothing but the report.
    const auto installWithDigest = [&](const std::string& reported) {
        LibraryController(std::make_unique<CopyingAPI>(second.zip, std::function<void()>{}, reported), store,
                          home.file("products"), DownloadEngine())
            .install(item(second), folder);
    };
    try {
        installWithDigest(first.digest);  // the right file, reported as other bytes
        ADD_FAILURE() << "installed a bundle whose download digest differs";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::digestMismatch);
    }
    // The mismatch has to be found before the swap: tree and record are still the first bundle's,
    // and the download is gone.
    EXPECT_EQ(treeSnapshot(destination), before);
    EXPECT_EQ(recordedDigest(), first.digest);
    expectNoLeftovers();

    installWithDigest(second.digest);
    expectRecordNamesTheTree();
    EXPECT_EQ(treeSnapshot(destination), second.tree);
    expectNoLeftovers();
}

// The download goes once the tree is written, before the tree is flushed and put in place.
TEST_F(InstallDurabilityTest, TheDownloadIsDeletedOnceItIsUnpacked)
{
    const SwapSeamsGuard guard;
    InstallationStore store(storeFile);
    // Gets one entry each time the seam is called. Comparing with two values also shows that it
    // ran once per install, for the fresh destination and for the replacement.
    std::vector<bool> downloadsEmptyAtTheExchange;
    DownloadEngine::swapSeams().flushParent = [&](const std::string&) {
        downloadsEmptyAtTheExchange.push_back(fs::is_empty(home.file("Library/Application Support/Varn/Downloads")));
    };
    install(store, first);
    install(store, second);
    EXPECT_EQ(downloadsEmptyAtTheExchange, std::vector<bool>({true, true}));
    EXPECT_EQ(treeSnapshot(destination), second.tree);
    expectRecordNamesTheTree();
    expectNoLeftovers();
}

// A window shows the result first and deletes the replaced tree on a worker; until then
// it waits under a name of ours that the next change sweeps.
TEST_F(InstallDurabilityTest, TheReplacedTreeCanBeDeletedAfterTheResult)
{
    InstallationStore store(storeFile);
    install(store, first);
    std::vector<std::function<void()>> deferred;
    DownloadEngine windowed;
    // The engine hands its deletion over instead of running it. The list is captured by reference,
    // so the copies passed to install fill the same one.
    windowed.setOldTreeRemoval([&](std::function<void()> deletion) { deferred.push_back(std::move(deletion)); });

    install(store, second, windowed);
    // The first install used a plain engine, so this single entry belongs to the second.
    ASSERT_EQ(deferred.size(), 1u);
    expectRecordNamesTheTree();
    EXPECT_EQ(treeSnapshot(destination), second.tree);
    std::vector<std::string> waiting;
    for (const auto& entry : fs::directory_iterator(folder.path)) {
        if (entry.path() != destination) {
            waiting.push_back(entry.path().string());
        }
    }
    ASSERT_EQ(waiting.size(), 1u) << "the old tree waits beside the new one";
    EXPECT_EQ(treeSnapshot(waiting.front()), first.tree);
    // Running the deletion by hand, as a worker would, is what removes the waiting tree.
    deferred.front()();
    expectNoLeftovers();

    // Never deleted (the program ended first): the next change sweeps it.
    install(store, first, windowed);
    // This entry is never run. The removal below has to delete both the installed tree and the one
    // still waiting from this install.
    ASSERT_EQ(deferred.size(), 2u);
    InstallationManager(store).remove(folder, productId);
    EXPECT_TRUE(fs::is_empty(folder.path));
    expectNoLeftoversBesideTheFolder();
}

TEST_F(InstallDurabilityTest, RemovalWaitsForAnInstallAndLeavesNothing)
{
    InstallationStore store(storeFile);
    install(store, first);
    // The bundle alternates: round 0 installs the second and round 1 the first. Round 1 may start
    // with no tree at all, if the removal came last in round 0.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        InstallationStore other(storeFile);
        std::jthread installing([&] { install(other, round % 2 == 0 ? second : first); });
        InstallationStore remover(storeFile);
        InstallationManager(remover).remove(folder, productId);
        installing.join();
        // Whichever came last wins; both never half.
        const bool present = fs::exists(fs::symlink_status(destination));
        // Both orders are valid results, so the tree's presence decides what is expected of the
        // record: its digest, or no record.
        if (present) {
            expectRecordNamesTheTree();
        } else {
            EXPECT_EQ(recordedDigest(), std::nullopt);
        }
        for (const auto& entry : fs::directory_iterator(folder.path)) {
            EXPECT_EQ(entry.path().string(), destination) << "left over";
        }
    }
}

TEST_F(InstallDurabilityTest, KilledRemovalsKeepTreeAndRecordTogether)
{
    // Steps are passed as plain numbers, the form runAndKill takes. The random moment is counted
    // from the swapped step, not from the start of the process.
    const std::vector<TestSupport::KillPoint> points = {
        {"right after the move aside", static_cast<int>(InstallStep::swapped), true, 0},
        {"before the record", static_cast<int>(InstallStep::recording), true, 0},
        {"during the deletion", static_cast<int>(InstallStep::removingOldTree), false, 3},
        {"at a random moment", static_cast<int>(InstallStep::swapped), false, 20},
    };
    std::mt19937 random(20261218);
    int kills = 0;
    int keptAfter = 0;
    for (int round = 0; round < 4; ++round) {
        for (const TestSupport::KillPoint& point : points) {
            SCOPED_TRACE(point.name + ", round " + std::to_string(round));
            {
                InstallationStore store(storeFile);
                // Each pass ends with the product uninstalled, so it has to be installed anew; the
                // bundle changes from round to round.
                install(store, round % 2 == 0 ? first : second);
            }
            ASSERT_TRUE(TestSupport::runAndKill(
                [&](const TestSupport::StepReport& reached) {
                    // Store and manager are built inside the closure, so the removal works from a
                    // store of its own, as another program would.
                    InstallationStore store(storeFile);
                    InstallationManager manager(store);
                    manager.setStepHook([&](InstallStep step) { reached(static_cast<int>(step)); });
                    manager.remove(folder, productId);
                },
                point, random));
            ++kills;

            // Once the next change of the destination has put things right, the tree and
            // the record agree: both there, or neither.
            InstallationStore store(storeFile);
            // As in the install test, a refused install settles the destination without adding a
            // tree of its own, so what is found afterwards is the killed removal's outcome.
            LibraryItem refused = item(first);
            refused.bundle->sha256 = std::string(64, '0');
            EXPECT_THROW(LibraryController(std::make_unique<CopyingAPI>(first.zip), store, home.file("products"))
                             .install(refused, folder),
                         DownloadError);
            const bool present = fs::exists(fs::symlink_status(destination));
            // Counted for the closing message only. How many removals were undone depends on
            // timing, so no share is asserted.
            keptAfter += present ? 1 : 0;
            if (present) {
                expectRecordNamesTheTree();
            } else {
                EXPECT_EQ(recordedDigest(), std::nullopt);
            }

            // The next uninstall removes every leftover.
            InstallationManager(store).remove(folder, productId);
            // Holds whichever way the killed removal was settled, so removing a product that is
            // already gone has to succeed too.
            EXPECT_FALSE(fs::exists(fs::symlink_status(destination)));
            EXPECT_EQ(recordedDigest(), std::nullopt);
            EXPECT_TRUE(fs::is_empty(folder.path));
            expectNoLeftoversBesideTheFolder();
        }
    }
    // Four rounds of four points; fewer would mean that a pass was left early.
    EXPECT_EQ(kills, 16);
    std::cerr << "removal soak: " << kills << " kills, " << keptAfter << " kept the tree, " << kills - keptAfter
              << " removed it\n";
}

TEST_F(InstallDurabilityTest, ARemovalWhoseRecordFailsPutsTheTreeBack)
{
    InstallationStore store(storeFile);
    install(store, first);
    // Taken of the whole install folder, not just the destination, so a tree left under another
    // name would show up as well.
    const std::string before = TestSupport::treeSnapshot(folder.path);
    InstallationManager manager(store);
    // Stands in for a record that cannot be written. The throw comes after the tree was moved
    // aside, so remove has to move it back before it passes the error on.
    manager.setStepHook([](InstallStep step) {
        if (step == InstallStep::recording) {
            throw PlatformKit::FileError("No space left on device");
        }
    });
    EXPECT_THROW(manager.remove(folder, productId), PlatformKit::FileError);
    EXPECT_EQ(TestSupport::treeSnapshot(folder.path), before);
    EXPECT_EQ(recordedDigest(), first.digest);
    expectNoLeftovers();
}

// After the exchange a failed flush of the parent puts the old tree back (the record
// still names it); failing that too, the note stays and the next change settles it.
TEST_F(InstallDurabilityTest, AFailedFlushRightAfterTheExchangeKeepsTreeAndRecordTogether)
{
    const SwapSeamsGuard guard;
    struct Case {
        const char* name;
        int failures;
    };
    // With 1, the first flush throws and later ones pass, so putting the old tree back can
    // succeed. With 1000, each flush of this install fails, including one made while putting it
    // back.
    for (const Case& failing : {Case{"once", 1}, Case{"every time", 1000}}) {
        SCOPED_TRACE(failing.name);
        InstallationStore store(storeFile);
        install(store, first);
        int left = failing.failures;
        DownloadEngine::swapSeams().flushParent = [&](const std::string& parent) {
            if (left-- > 0) {
                throw PlatformKit::FileError("Cannot flush to disk " + parent + ": Input/output error");
            }
        };
        EXPECT_THROW(install(store, second), PlatformKit::FileError);
        // Cleared before left goes out of scope at the end of the pass, and so that the install
        // below can flush.
        DownloadEngine::swapSeams().flushParent = {};
        // Expected in both cases: the failed install must not leave the second tree under the
        // first one's record.
        EXPECT_EQ(treeSnapshot(destination), first.tree);
        expectRecordNamesTheTree();

        install(store, second);
        EXPECT_EQ(treeSnapshot(destination), second.tree);
        expectRecordNamesTheTree();
        expectNoLeftovers();
        // Empties the folder so that the next case starts from a fresh install again.
        InstallationManager(store).remove(folder, productId);
    }
}

// The feed road's rule for a store the product was renamed in: the recorded folder goes in
// the same change, so uninstall still reaches everything.
TEST_F(InstallDurabilityTest, AStoreRenameLeavesOneFolderAndOneRecord)
{
    InstallationStore store(storeFile);
    install(store, first);
    // Same product id, new name: the folder becomes "7-tool-pro" while the record still names
    // "7-tool" when the install starts.
    LibraryItem renamed = item(second);
    renamed.product.name = "Tool Pro";
    LibraryController(std::make_unique<CopyingAPI>(second.zip), store, home.file("products")).install(renamed, folder);

    expectOnly({"7-tool-pro"});
    EXPECT_EQ(treeSnapshot(folder.path + "/7-tool-pro"), second.tree);
    // The record is replaced, not joined by a second one. Two records would leave one of them
    // pointing at a folder that is gone.
    const std::vector<Installation> records = InstallationStore(storeFile).all();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().slug, "7-tool-pro");
    EXPECT_EQ(records.front().bundleSha256, second.digest);

    // Removal is asked for by id alone and has to find the folder through the new record.
    InstallationManager(store).remove(folder, productId);
    expectOnly({});
}

// What a killed change of one product left goes with the next change of any other one:
// partial downloads, staged and half-deleted trees, notes.
TEST_F(InstallDurabilityTest, LeftoversOfAKilledChangeGoWithTheNextChangeOfAnotherProduct)
{
    {
        InstallationStore store(storeFile);
        install(store, first);
    }
    // Id 8 and the name "Other" give the folder "8-other" beside "7-tool" in the same install
    // folder.
    LibraryItem other = item(second);
    other.product.id = 8;
    other.product.name = "Other";
    struct Road {
        TestSupport::KillPoint point;
        bool removal;
        bool inDownload;
    };
    // 100 is this test's own number for the download's halfway point, which has no InstallStep
    // here. It has to differ from the real steps, since both go through the same reporter.
    const std::vector<Road> roads = {
        {{"install, during the download", 100, true, 0}, false, true},
        {{"install, during unpacking", static_cast<int>(InstallStep::unpacking), false, 40}, false, false},
        {{"install, during the old tree's deletion", static_cast<int>(InstallStep::removingOldTree), false, 4},
         false, false},
        {{"removal, during the deletion", static_cast<int>(InstallStep::removingOldTree), false, 4}, true, false},
    };
    std::mt19937 random(20261215);
    int kills = 0;
    for (int round = 0; round < 2; ++round) {
        for (const Road& road : roads) {
            SCOPED_TRACE(road.point.name + ", round " + std::to_string(round));
            // An earlier killed removal may have taken the tree with it. Each road needs one in
            // place, to replace or to remove.
            if (!fs::exists(destination)) {
                InstallationStore store(storeFile);
                install(store, first);
            }
            // Picks the bundle that is not installed, so an install always has an old tree to
            // delete.
            const Bundle& next = treeSnapshot(destination) == first.tree ? second : first;
            ASSERT_TRUE(TestSupport::runAndKill(
                [&](const TestSupport::StepReport& reached) {
                    InstallationStore store(storeFile);
                    if (road.removal) {
                        InstallationManager manager(store);
                        manager.setStepHook([&](InstallStep step) { reached(static_cast<int>(step)); });
                        manager.remove(folder, productId);
                        return;
                    }
                    DownloadEngine engine;
                    engine.setStepHook([&](InstallStep step) { reached(static_cast<int>(step)); });
                    install(store, next, engine, [&] {
                        if (road.inDownload) {
                            reached(100);
                        }
                    });
                },
                road.point, random));
            ++kills;

            InstallationStore store(storeFile);
            // Concerns product 8 only, yet it has to clear what the killed change of product 7
            // left and settle that product's record.
            LibraryController(std::make_unique<CopyingAPI>(second.zip), store, home.file("products"))
                .install(other, folder);
            // Product 7 may have survived the kill or not, and either is right. The folder is
            // compared by exact names because two products now share it.
            if (fs::exists(destination)) {
                expectRecordNamesTheTree();
                expectOnly({"7-tool", "8-other"});
            } else {
                EXPECT_EQ(recordedDigest(), std::nullopt);
                expectOnly({"8-other"});
            }
            // Takes the second product away so that the next road starts with at most product 7 in
            // the folder.
            InstallationManager(store).remove(folder, 8);
        }
    }
    std::cerr << "leftover soak: " << kills << " kills, the next change of another product left nothing\n";
}

}  // namespace
