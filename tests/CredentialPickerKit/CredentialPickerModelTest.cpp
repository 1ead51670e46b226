/*
 * Drives the picker model against a fake vault, from construction through loading to checking a
 * card. Nothing is fetched until load(), which announces the loading state, then a result, and
 * leaves a sorted card list behind. The visible cards follow from that list, the hint, the search
 * text and the selection, while the counts in the state stay as they were at the last load.
 * check() sends the vault a context built from the selected card and a tenant. The fixture records
 * the announced changes, so tests can compare their order as well as the final values.
 */
#include "CredentialPickerKit/CredentialPickerModel.h"

#include "FakeVessraAccessClient.h"

#include "VessraClientKit/VessraClientError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

using namespace CredentialPickerKit;
using VessraClientKit::VessraCard;
using VessraTesting::FakeVessraAccessClient;

namespace {

// Names sort by the current locale's collation, and a Korean or Russian locale puts its
// own script first: these tests run in the C locale (root order) on every machine. Set
// before main, so before ICU first reads the environment.
[[maybe_unused]] const bool rootCollation = setenv("LC_ALL", "C.UTF-8", 1) == 0;

const CredentialHint storeHint{.kind = "apiToken", .host = "varn", .purpose = "Varn 스토어 로그인 · 라이브러리 조회"};

VessraCard card(std::string id, std::string name, std::string kind = "apiToken", std::string host = "")
{
    return VessraCard{.id = std::move(id), .name = std::move(name), .kind = std::move(kind), .host = std::move(host)};
}

// Reduces cards to their ids in the given order, so that one comparison checks both membership and
// sorting.
std::vector<std::string> ids(const std::vector<VessraCard>& cards)
{
    std::vector<std::string> result;
    for (const VessraCard& each : cards) {
        result.push_back(each.id);
    }
    return result;
}

class CredentialPickerModelTest : public ::testing::Test {
protected:
    // Each call destroys the model made before it, so a reference from an earlier call must not be
    // used again. The fake vault and the recorded changes are not reset, and a test that builds
    // several models has to clear what it compares.
    CredentialPickerModel& makeModel(std::string_view selected = "", CredentialHint hint = storeHint,
                                     std::string agent = "")
    {
        m_model.emplace(std::move(agent), selected, std::move(hint), m_vault);
        // The handler is attached after construction, so setting the initial selection is not
        // recorded. It reads the state inside the callback, which works because the model stores a
        // new state before announcing it.
        m_model->setChangeHandler([this](CredentialPickerModel::Property property) {
            m_changes.push_back(property);
            if (property == CredentialPickerModel::Property::state) {
                m_statesSeen.push_back(m_model->state());
            }
        });
        return *m_model;
    }

    // Declared before the model so that it is destroyed after it: the model goes on using this
    // same object, and tests change its answers between loads.
    FakeVessraAccessClient m_vault;
    std::optional<CredentialPickerModel> m_model;
    std::vector<CredentialPickerModel::Property> m_changes;
    std::vector<CredentialPickerState> m_statesSeen;
};

}  // namespace

TEST_F(CredentialPickerModelTest, StartsIdleWithTrimmedSelectionAndAsksNothing)
{
    CredentialPickerModel& model = makeModel(" \tcard-1\n");
    EXPECT_EQ(model.state(), CredentialPickerState::idle());
    EXPECT_EQ(model.selectedID(), "card-1");
    EXPECT_EQ(m_vault.credentialCalls + m_vault.tenantCalls, 0);

    model.setSelectedID(" raw ");  // the binding's writes are kept as given
    // Trimming happens at construction and when the selection is read as a pin, but not in
    // setSelectedID.
    EXPECT_EQ(model.selectedID(), " raw ");
    EXPECT_EQ(model.selectedPin().rawValue(), "raw");
}

TEST_F(CredentialPickerModelTest, LoadStates)
{
    struct Case {
        const char* name;
        std::vector<VessraCard> cards;
        std::function<void()> error;  // empty: the vault answers
        CredentialPickerState expected;
    };
    // The first number of ready() counts the cards that fit the hint, the second the cards loaded.
    // In the second case "a" and "c" fit and "b" has the wrong kind, which gives 2 of 3. A client
    // error and any other exception lead to different states, each with the exception's text.
    const Case cases[] = {
        {"empty vault", {}, {}, CredentialPickerState::ready(0, 0)},
        {"two of three fit the hint",
         {card("a", "A", "apiToken", "varn.example"), card("b", "B", "password", "varn.example"),
          card("c", "C", "apiToken", "https://VARN.io/x")},
         {},
         CredentialPickerState::ready(2, 3)},
        {"vault error", {}, [] { throw VessraClientKit::VessraClientError::commandFailed(127, "no vessra"); },
         CredentialPickerState::vaultUnavailable("Vessra CLI 실패(127): no vessra")},
        {"other error", {}, [] { throw std::runtime_error("disk on fire"); },
         CredentialPickerState::failed("disk on fire")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_vault.cardList = c.cards;
        // An empty std::function converts to false, so the cases without an error switch the
        // failure off, and the error stored in the fake is then not thrown.
        m_vault.failCredentials = static_cast<bool>(c.error);
        if (c.error) {
            m_vault.error = c.error;
        }
        // The list belongs to the fixture and outlives each case's model, so without this the
        // states of the previous case would be compared too.
        m_statesSeen.clear();
        CredentialPickerModel& model = makeModel();
        model.setSearchText("zzz");  // the search never changes the counts
        model.load();
        EXPECT_EQ(model.state(), c.expected);
        // Both states are there as soon as load() returns: the model loads synchronously, and
        // going to the background is left to its caller.
        EXPECT_EQ(m_statesSeen, (std::vector<CredentialPickerState>{CredentialPickerState::loading(), c.expected}));
    }
}

TEST_F(CredentialPickerModelTest, FailedReloadKeepsThePreviousCards)
{
    m_vault.cardList = {card("a", "A")};
    CredentialPickerModel& model = makeModel();
    model.load();
    // No error is set here, so the fake throws its default one, which the model classes as an
    // unavailable vault. Only the state tells of the failure; the list from the first load remains
    // usable.
    m_vault.failCredentials = true;
    model.load();
    EXPECT_EQ(model.state().kind, CredentialPickerState::Kind::vaultUnavailable);
    EXPECT_EQ(ids(model.cards()), (std::vector<std::string>{"a"}));
}

TEST_F(CredentialPickerModelTest, SortsByNameIgnoringCaseAndKeepsVaultOrderForTies)
{
    // "Alpha", "ALPHA" and "alpha" compare equal and keep the vault order 2, 3, 4. "apple" follows
    // because p comes after l, then "beta" and "Zulu", with the Hangul name after the Latin ones.
    // An unstable sort could shuffle the three equal names.
    m_vault.cardList = {card("1", "beta"), card("2", "Alpha"), card("3", "ALPHA"), card("4", "alpha"),
                        card("5", "Zulu"), card("6", "apple"), card("7", "가나")};
    CredentialPickerModel& model = makeModel("", CredentialHint{});
    model.load();
    EXPECT_EQ(ids(model.cards()), (std::vector<std::string>{"2", "3", "4", "6", "1", "5", "7"}));
}

TEST_F(CredentialPickerModelTest, SortsAccentedAndNonLatinNamesAmongTheirLetters)
{
    // Comparing bytes would put "Émile" behind "Zulu", since its first byte is 0xC3. Collation
    // places it between "emile" and "Eve" instead. The two spellings of "борис" tie and stay in
    // vault order, 4 before 5, and both precede "Вера".
    m_vault.cardList = {card("1", "Zulu"),  card("2", "\xC3\x89mile"),  // Émile
                        card("3", "\xD0\x92\xD0\xB5\xD1\x80\xD0\xB0"),  // Вера
                        card("4", "\xD0\xB1\xD0\xBE\xD1\x80\xD0\xB8\xD1\x81"),  // борис
                        card("5", "\xD0\x91\xD0\xBE\xD1\x80\xD0\xB8\xD1\x81"),  // Борис
                        card("6", "delta"), card("7", "Eve"), card("8", "emile")};
    CredentialPickerModel& model = makeModel("", CredentialHint{});
    model.load();
    // The accent only breaks the tie with "emile"; Cyrillic case folds like Latin.
    EXPECT_EQ(ids(model.cards()), (std::vector<std::string>{"6", "8", "2", "7", "1", "4", "5", "3"}));
}

TEST_F(CredentialPickerModelTest, SearchAndHostHintFoldCaseAndCompositionOfAnyScript)
{
    // The names are written as UTF-8 bytes to fix their exact code points: the first has É as one
    // code point, the third has an e followed by a combining accent.
    const VessraCard accented = card("a", "\xC3\x89T\xC3\x89", "apiToken", "varn.example");       // ÉTÉ
    const VessraCard cyrillic = card("b", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0");  // Москва
    const VessraCard decomposed = card("c", "Cafe\xCC\x81");                                     // e + U+0301
    m_vault.cardList = {accented, cyrillic, decomposed};
    CredentialPickerModel& model = makeModel("", CredentialHint{});
    model.load();
    struct Step {
        const char* search;
        std::vector<std::string> visible;
    };
    // Both sides are case-folded and composed before they are compared. That is why "CAFÉ" finds
    // the decomposed name, and why "cafe" does not, although the stored bytes begin with exactly
    // those four letters apart from case.
    const Step steps[] = {
        {"\xC3\xA9t\xC3\xA9", {"a"}},                                    // été
        {"\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90", {"b"}},  // МОСКВА
        {"CAF\xC3\x89", {"c"}},                                           // CAFÉ, one code point
        {"cafe", {}},                                                     // é is not e
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.search);
        model.setSearchText(step.search);
        EXPECT_EQ(ids(model.visibleCards()), step.visible);
    }
    // The host hint is looked for in a card's name too: "été" is found in the name "ÉTÉ", while
    // that card's host is "varn.example".
    EXPECT_TRUE(CredentialHint{.host = "\xC3\xA9t\xC3\xA9"}.admits(accented));
    EXPECT_FALSE(CredentialHint{.host = "\xC3\xA9t\xC3\xA9"}.admits(cyrillic));
    EXPECT_TRUE(CredentialHint{.host = "caf\xC3\xA9"}.admits(decomposed));
}

TEST_F(CredentialPickerModelTest, LoadKeepsThePinnedCardEvenWhenArchived)
{
    // The selection arrives with spaces round it, so the pinned card is found only because the
    // constructor trims the id to "old".
    m_vault.cardList = {card("a", "A"), VessraCard{.id = "old", .name = "Old", .managementState = "dump"}};
    CredentialPickerModel& model = makeModel(" old ", CredentialHint{});
    model.load();
    EXPECT_EQ(ids(model.cards()), (std::vector<std::string>{"a", "old"}));
}

TEST_F(CredentialPickerModelTest, HintFilter)
{
    // Each card tests one path: the first carries "varn" in its host, the second has no host and
    // carries it in a tag, the third fits by host but not by kind, and the fourth fits by kind but
    // not by host.
    const VessraCard tokenOnVarn = card("1", "Store", "apiToken", "https://varn.example");
    const VessraCard tagged = VessraCard{.id = "2", .name = "Tagged", .kind = "apiToken", .tags = {"VARN-prod"}};
    const VessraCard password = card("3", "Pw", "password", "varn.example");
    const VessraCard otherHost = card("4", "GitHub", "apiToken", "github.com");
    struct Case {
        const char* name;
        CredentialHint hint;
        std::vector<std::string> admitted;
    };
    // An empty kind and an absent host put no limit on the cards, so the second case admits all
    // four. The kind is compared exactly and the host without regard to case.
    const Case cases[] = {
        {"store hint", storeHint, {"1", "2"}},
        {"empty kind, no host", CredentialHint{.kind = ""}, {"1", "2", "3", "4"}},
        {"kind is case-sensitive", CredentialHint{.kind = "APITOKEN"}, {}},
        {"host ignores case", CredentialHint{.host = "GitHub"}, {"4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> admitted;
        for (const VessraCard& each : {tokenOnVarn, tagged, password, otherHost}) {
            if (c.hint.admits(each)) {
                admitted.push_back(each.id);
            }
        }
        EXPECT_EQ(admitted, c.admitted);
    }
}

TEST_F(CredentialPickerModelTest, VisibleCardsFollowHintSearchAndSelection)
{
    // Sorted by name these are "Password", "Varn backup" and "Varn main", hence the order c, b, a
    // below.
    m_vault.cardList = {card("a", "Varn main", "apiToken", "varn.example"), card("b", "Varn backup", "apiToken", "varn.example"),
                        card("c", "Password", "password", "varn.example")};
    CredentialPickerModel& model = makeModel("c");
    model.load();
    // A copy, so that it can be compared with the model's state after the hint has changed.
    const CredentialPickerState loaded = model.state();
    EXPECT_EQ(ids(model.visibleCards()), (std::vector<std::string>{"c", "b", "a"}));  // c is chosen, fails the hint

    struct Step {
        const char* search;
        std::vector<std::string> visible;
    };
    // The search text is trimmed and case-folded, and a blank one filters nothing. The chosen card
    // "c" stays in every step, even when no name matches.
    const Step steps[] = {
        {"  ", {"c", "b", "a"}},
        {"MAIN", {"c", "a"}},
        {" backup\n", {"c", "b"}},
        {"nothing", {"c"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.search);
        model.setSearchText(step.search);
        EXPECT_EQ(ids(model.visibleCards()), step.visible);
    }
    model.setSearchText("");
    // Now "c" alone passes the hint and the other two drop out at once, but the state still says 2
    // of 3 from the store hint. The reload below recounts to 1 of 3.
    model.setHint(CredentialHint{.kind = "password"});
    EXPECT_EQ(ids(model.visibleCards()), (std::vector<std::string>{"c"}));
    EXPECT_EQ(model.state(), loaded);  // counts change only with the next load
    model.load();
    EXPECT_EQ(model.state(), CredentialPickerState::ready(1, 3));
}

TEST_F(CredentialPickerModelTest, SelectedCardNeedsTheExactId)
{
    m_vault.cardList = {card("a", "A")};
    CredentialPickerModel& model = makeModel("a");
    model.load();
    ASSERT_TRUE(model.selectedCard().has_value());
    // The setter keeps the leading space and the lookup compares ids as they are, so " a" finds no
    // card. Going through a pin trims the id, which makes it match again.
    model.setSelectedID(" a");
    EXPECT_FALSE(model.selectedCard().has_value());
    model.setSelectedPin(VessraCard::Pin(" a "));
    EXPECT_EQ(model.selectedID(), "a");
}

TEST_F(CredentialPickerModelTest, ChangesAreReportedOnlyWhenValuesChange)
{
    CredentialPickerModel& model = makeModel("x");
    // These three calls repeat the values the model was built with. The hint is compared by its
    // contents, since the model holds its own copy of storeHint.
    model.setSelectedID("x");
    model.setSearchText("");
    model.setHint(storeHint);
    EXPECT_TRUE(m_changes.empty());
    model.setSearchText("v");
    model.setSelectedID("");
    EXPECT_EQ(m_changes, (std::vector<CredentialPickerModel::Property>{CredentialPickerModel::Property::searchText,
                                                                      CredentialPickerModel::Property::selectedID}));
}

TEST_F(CredentialPickerModelTest, CheckUsesActiveTenantElsePersonal)
{
    // Card "a" names no owner, so its check needs a tenant from the list; "owned" brings its own.
    m_vault.cardList = {card("a", "A"), VessraCard{.id = "owned", .name = "O", .ownerTenantID = "tenant:owner"}};
    // The inactive tenant comes first and two active ones follow, so the expected "tenant:work"
    // shows that the first active entry is taken, not the first or the last of the list.
    m_vault.tenantList = {{.id = "tenant:off", .name = "Off", .slug = "off"},
                          {.id = "tenant:work", .name = "Work", .slug = "work", .isActive = true},
                          {.id = "tenant:later", .name = "Later", .slug = "later", .isActive = true}};
    CredentialPickerModel& model = makeModel("a", CredentialHint{}, "app:dorvale@mac");
    model.load();
    ASSERT_TRUE(model.check().has_value());
    model.setSelectedID("owned");
    (void)model.check();

    // Failing to list the tenants does not fail the load: the cards still arrive and the state is
    // ready. The earlier tenants are not kept either, or the third check would still go to
    // "tenant:work".
    m_vault.failTenants = true;
    // Back to the card without an owner, because "owned" would hide which fallback is used.
    model.setSelectedID("a");
    model.load();
    EXPECT_EQ(model.state(), CredentialPickerState::ready(2, 2));
    (void)model.check();

    // An assertion that stops the test, since the lines below index into the vector and would read
    // past its end if a check were missing.
    ASSERT_EQ(m_vault.checkedContexts.size(), 3u);
    EXPECT_EQ(m_vault.checkedContexts[0],
              (VessraClientKit::VessraCredentialContext{.tenantID = "tenant:work", .credentialID = "a", .agentID = "app:dorvale@mac"}));
    EXPECT_EQ(m_vault.checkedContexts[1].tenantID, "tenant:owner");  // the owner wins over the active tenant
    EXPECT_EQ(m_vault.checkedContexts[2].tenantID, "tenant:personal");

    // A check that fails in the vault comes back as an empty optional and not as an exception.
    m_vault.failCheck = true;
    EXPECT_FALSE(model.check().has_value());
}

TEST_F(CredentialPickerModelTest, CheckWithoutALoadedChoiceAsksNothing)
{
    m_vault.cardList = {card("a", "A")};
    CredentialPickerModel& model = makeModel("");
    model.load();
    EXPECT_FALSE(model.check().has_value());
    // An id that is not among the loaded cards is treated like no choice at all: the model answers
    // by itself and the vault receives no request.
    model.setSelectedID("missing");
    EXPECT_FALSE(model.check().has_value());
    EXPECT_TRUE(m_vault.checkedContexts.empty());
}

TEST_F(CredentialPickerModelTest, NewCredentialLink)
{
    // The consumer parameter is written even when it is empty, and the host also serves as the
    // suggested name. Text is percent-encoded byte by byte from UTF-8, so "스" becomes %EC%8A%A4
    // and a space becomes %20, not a plus sign.
    EXPECT_EQ(makeModel("", storeHint, "").newCredentialURL(),
              "vessra://credential/new?consumer=&kind=apiToken&host=varn&name=varn&purpose="
              "Varn%20%EC%8A%A4%ED%86%A0%EC%96%B4%20%EB%A1%9C%EA%B7%B8%EC%9D%B8%20%C2%B7%20"
              "%EB%9D%BC%EC%9D%B4%EB%B8%8C%EB%9F%AC%EB%A6%AC%20%EC%A1%B0%ED%9A%8C");
    // Without a host both the host and the name parameter are left out, and so is an absent
    // purpose.
    EXPECT_EQ(makeModel("", CredentialHint{.kind = "apiToken"}, "app:dorvale@mac").newCredentialURL(),
              "vessra://credential/new?consumer=app%3Adorvale%40mac&kind=apiToken");
    // An empty kind or host is omitted just like an absent one. Encoding & and = keeps the purpose
    // from being split into further query parameters.
    EXPECT_EQ(makeModel("", CredentialHint{.kind = "", .host = "", .purpose = "a&b=c"}, "x").newCredentialURL(),
              "vessra://credential/new?consumer=x&purpose=a%26b%3Dc");
}
