// The catalogue with store texts made to break a row: 200 products with 100-character
// names and summaries, Korean names, control characters and direction overrides, in the
// grid and the list at the smallest and a middling window size. Every card and row
// keeps its actions in the window, and no text is drawn with a raw control character.

#include "HubFixture.h"
#include "WindowLayout.h"
#include "QmlHarness.h"

#include "PlatformKit/Text.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace Dorvale;
using namespace DorvaleTest;
using namespace std::string_literals;

namespace {

using Layout = WindowLayout;

constexpr int productCount = 200;
// The product whose name rings, escapes, holds a NUL and a tab and breaks a line.
constexpr int controlProduct = 2;
constexpr int bidiProduct = 3;

/// `piece` repeated up to `length` code points.
std::string repeated(const std::string& piece, std::size_t length)
{
    const QString unit = QString::fromStdString(piece);
    QString text;
    while (text.size() < static_cast<qsizetype>(length)) {
        text += unit;
    }
    return text.left(static_cast<qsizetype>(length)).toStdString();
}

/// Four kinds of name in turn: long, Korean, control characters, a direction override.
std::string hostileName(int id)
{
    const std::string number = std::to_string(id);
    switch (id % 4) {
    case 0:
        return repeated("Extremely Long Product Name " + number + " ", 100);
    case 1:
        return repeated("아주 긴 한국어 제품 이름 " + number + " ", 100);
    case 2:
        return "Ctl " + number + " bell\a esc\x1b[31m nul\0 tab\t line\nend c1\xc2\x9b"s;
    default:
        return "RTL " + number + " \u202Eexe.txt\u202C after";
    }
}

std::string hostileSummary(int id)
{
    return id % 2 == 0 ? repeated("A summary that goes on and on about everything the product does. ", 300)
                       : "Summary\a\x1b]52;c;AAAA\a with\tcontrols\nand \u202Ebidi\u202C " + std::to_string(id);
}

bool drawsRawControls(const QString& text)
{
    const std::string bytes = text.toStdString();
    return PlatformKit::visibleControlCharactersOnOneLine(bytes) != bytes;
}

class StoreTextCatalogueTest : public HubFixture, public ::testing::WithParamInterface<Layout> {
protected:
    static QRectF sceneRect(const QQuickItem& item) { return item.mapRectToScene(QRectF(0, 0, item.width(), item.height())); }

    /// Texts and accessible names at and below the item that show something.
    static void collectTexts(const QQuickItem& item, QList<QPair<QString, QString>>& texts)
    {
        if (!item.isVisible()) {
            return;
        }
        const QString where = item.objectName().isEmpty() ? QString::fromLatin1(item.metaObject()->className())
                                                          : item.objectName();
        if (item.inherits("QQuickText") || item.inherits("QQuickTextInput") || item.inherits("QQuickTextEdit")) {
            texts.append({where, item.property("text").toString()});
        }
        for (const QObject* child : item.children()) {
            if (QByteArray(child->metaObject()->className()).contains("AccessibleAttached")) {
                texts.append({where + " (accessible name)", child->property("name").toString()});
            }
        }
        for (const QQuickItem* child : item.childItems()) {
            collectTexts(*child, texts);
        }
    }

    /// Checks every product cell the view has built now; answers the ids it checked.
    std::set<int> checkBuiltCells(QQuickWindow& window, QQuickItem& view, const char* prefix)
    {
        const QRegularExpression cellName(QStringLiteral("^%1-(\\d+)$").arg(QLatin1String(prefix)));
        const QRectF frame(0, 0, window.width(), window.height());
        std::set<int> checked;
        // Cards side by side show their buttons on one line, whatever script their names
        // are in: by the top of the card, the top of its first button.
        std::map<int, double> buttonLineByCardTop;
        QList<QQuickItem*> pending{&view};
        while (!pending.isEmpty()) {
            QQuickItem* at = pending.takeLast();
            const QRegularExpressionMatch match = cellName.match(at->objectName());
            if (!match.hasMatch() || !at->isVisible()) {
                pending.append(at->childItems());
                continue;
            }
            const int id = match.captured(1).toInt();
            checked.insert(id);
            const QRectF cellRect = sceneRect(*at);
            EXPECT_LE(cellRect.right(), frame.right() + 1) << at->objectName().toStdString() << " runs past the window";
            const QStringList actions = QString::fromLatin1(prefix) == "card"
                                            ? QStringList{"card-install", "card-open", "card-update"}
                                            : QStringList{"row-details", "row-install", "row-open", "row-update", "row-delete"};
            int shownActions = 0;
            for (const QString& action : actions) {
                for (QQuickItem* button : HubFixture::items(*at, action)) {
                    if (!button->isVisible()) {
                        continue;
                    }
                    ++shownActions;
                    const QRectF rect = sceneRect(*button);
                    if (shownActions == 1 && QString::fromLatin1(prefix) == "card") {
                        const auto line = buttonLineByCardTop.try_emplace(qRound(cellRect.top()), rect.top()).first;
                        EXPECT_NEAR(line->second, rect.top(), 1.0)
                            << "product " << id << "'s buttons are off the line of the card beside it";
                    }
                    EXPECT_TRUE(rect.left() >= frame.left() - 1 && rect.right() <= frame.right() + 1)
                        << action.toStdString() << " of product " << id << " lies outside the window at x " << rect.x()
                        << ".." << rect.right();
                    EXPECT_TRUE(rect.top() >= cellRect.top() - 1 && rect.bottom() <= cellRect.bottom() + 1 &&
                                rect.left() >= cellRect.left() - 1 && rect.right() <= cellRect.right() + 1)
                        << action.toStdString() << " of product " << id << " runs out of its "
                        << prefix;
                }
            }
            EXPECT_GE(shownActions, 1) << "product " << id << " shows no action";
            QList<QPair<QString, QString>> texts;
            collectTexts(*at, texts);
            for (const auto& [where, text] : texts) {
                EXPECT_FALSE(drawsRawControls(text))
                    << where.toStdString() << " of product " << id << " draws a raw control character: "
                    << PlatformKit::visibleControlCharactersOnOneLine(text.toStdString());
            }
        }
        return checked;
    }

    /// Scrolls the view from its start to its end a little less than a screen at a
    /// time, checking the cells built at each stop; answers every product id checked.
    std::set<int> walk(QQuickWindow& window, QQuickItem& view, const char* prefix)
    {
        QMetaObject::invokeMethod(&view, "positionViewAtBeginning");
        QmlHarness::settle();
        std::set<int> checked;
        for (int stop = 0; stop < 1000; ++stop) {
            const std::set<int> now = checkBuiltCells(window, view, prefix);
            checked.insert(now.begin(), now.end());
            if (view.property("atYEnd").toBool() || ::testing::Test::HasFailure()) {
                break;
            }
            view.setProperty("contentY", view.property("contentY").toDouble() + view.height() * 0.8);
            QmlHarness::settle();
        }
        QMetaObject::invokeMethod(&view, "positionViewAtBeginning");
        QmlHarness::settle();
        return checked;
    }
};

}  // namespace

TEST_P(StoreTextCatalogueTest, EveryProductKeepsItsActionsInTheWindowAndDrawsNoRawControlCharacter)
{
    signIn();
    std::vector<Product> products;
    for (int id = 1; id <= productCount; ++id) {
        products.push_back(Product{.id = id, .name = hostileName(id), .description = hostileSummary(id)});
    }
    serveProducts(products);
    DorvaleApp app(setup());
    ASSERT_TRUE(app.model().setLanguage(QString::fromLatin1(GetParam().language)));
    QQuickWindow* window = openWindow(app);
    ASSERT_NE(window, nullptr);
    window->resize(GetParam().width, GetParam().height);
    window->setProperty("showConsumerReadyOnly", false);
    QmlHarness::waitFor([&] { return window->width() == GetParam().width && window->height() == GetParam().height; });
    QmlHarness::settle();

    // The grid opens at its start, with the header above the cards: each card looked at
    // is brought into view first (the grid builds only what it shows).
    QQuickItem* grid = item(*window, "softwareGrid");
    ASSERT_NE(grid, nullptr);
    const auto cardInView = [&](int productId) {
        constexpr int contain = 4;  // the views' own "Contain" position
        QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, productId - 1), Q_ARG(int, contain));
        QmlHarness::settle();
        return item(*window, QStringLiteral("card-%1").arg(productId));
    };

    // The control characters are shown as the command line shows them, the NUL too:
    // neither the name nor the card's accessible name stops there.
    QQuickItem* card = cardInView(controlProduct);
    ASSERT_NE(card, nullptr);
    const QString shownName = item(*card, "cardName")->property("text").toString();
    for (const char* escaped : {"bell\\u0007", "esc\\u001b[31m", "nul\\u0000", "tab\\u0009", "line\\u000aend", "c1\\u009b"}) {
        EXPECT_TRUE(shownName.contains(QLatin1String(escaped))) << escaped << " not in " << shownName.toStdString();
    }
    for (const QObject* child : card->children()) {
        if (QByteArray(child->metaObject()->className()).contains("AccessibleAttached")) {
            EXPECT_TRUE(child->property("name").toString().contains("\\u0000 tab")) << "the name is cut at its NUL";
        }
    }
    // A direction override cannot turn "exe.txt" round into "txt.exe".
    QQuickItem* bidiCard = cardInView(bidiProduct);
    ASSERT_NE(bidiCard, nullptr);
    EXPECT_TRUE(item(*bidiCard, "cardName")->property("text").toString().contains(QLatin1String("\\u202eexe.txt\\u202c")));

    struct Mode {
        const char* button;
        const char* view;
        const char* cellPrefix;
    };
    for (const Mode& mode : {Mode{"viewModeGrid", "softwareGrid", "card"}, Mode{"viewModeList", "softwareList", "row"}}) {
        SCOPED_TRACE(mode.view);
        click(item(*window, mode.button));
        QmlHarness::settle();
        QQuickItem* view = item(*window, mode.view);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->property("count").toInt(), productCount);
        if (GetParam().width == 720) {
            QmlHarness::screenshot(*window, std::string("store-texts-") + mode.cellPrefix + "-" + GetParam().language);
        }
        const std::set<int> checked = walk(*window, *view, mode.cellPrefix);
        EXPECT_EQ(checked.size(), static_cast<std::size_t>(productCount)) << "not every product was shown";
    }
}

INSTANTIATE_TEST_SUITE_P(SizesAndLanguages, StoreTextCatalogueTest,
                         ::testing::Values(Layout{"en", 720, 480}, Layout{"ko", 720, 480}, Layout{"en", 1024, 700},
                                           Layout{"ko", 1024, 700}),
                         windowLayoutName);
