// The detail sheet's inquiry form over the real model: send only with a text that is not
// blank, close on success, keep the text and show the error on failure.

#include "ProductDetailFixture.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Json.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace DorvaleTest;

namespace {

class ProductDetailInquiryTest : public ProductDetailFixture {
protected:
    void type(const QString& text)
    {
        object("inquiryEditor")->setProperty("text", text);
        QmlHarness::settle();
    }
    [[nodiscard]] bool sendEnabled() const
    {
        return object("inquirySend")->property("enabled").toBool();
    }
    [[nodiscard]] bool formOpen() const { return object("detailInquiryForm")->property("opened").toBool(); }
    void send()
    {
        click("inquirySend");
        EXPECT_TRUE(QmlHarness::waitFor([this] { return !sheet()->property("inquiryBusy").toBool(); }, 60000));
        QmlHarness::settle();
    }
    [[nodiscard]] std::vector<std::string> feedbackFiles() const
    {
        std::vector<std::string> names;
        const std::filesystem::path folder = m_home.file(".kavrel/feedback");
        if (std::filesystem::is_directory(folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                names.push_back(entry.path().string());
            }
        }
        return names;
    }
};

}  // namespace

TEST_F(ProductDetailInquiryTest, SendsOnlyATextThatIsNotBlank)
{
    ASSERT_NE(openSheet(42), nullptr);
    click("detailInquiryButton");
    ASSERT_TRUE(QmlHarness::waitFor([this] { return formOpen(); }));
    EXPECT_EQ(text("inquiryProductName"), htmlName);
    struct Case {
        QString text;
        bool enabled;
    };
    // Blank is white space and line breaks of every script; a byte-order mark is text (after
    // a blank: the text editor drops one at the very start).
    const std::vector<Case> cases = {{"", false},           {"   \n\t ", false}, {"\u00a0\u3000\u2028", false},
                                     {"  \n x", true},      {"Help", true},       {" \ufeff ", true}};
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.text.toStdString());
        type(entry.text);
        EXPECT_EQ(sendEnabled(), entry.enabled);
    }
    EXPECT_TRUE(object("inquiryCancel")->property("enabled").toBool());
}

TEST_F(ProductDetailInquiryTest, OpensWithTheKeyboardInItsText)
{
    ASSERT_NE(openSheet(42), nullptr);
    auto* button = qobject_cast<QQuickItem*>(object("detailInquiryButton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier,
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    ASSERT_TRUE(QmlHarness::waitFor([this] { return formOpen(); }));
    QmlHarness::settle();
    EXPECT_EQ(m_window->activeFocusItem(), object("inquiryEditor"));
    for (const char key : std::string("Help")) {
        QTest::keyClick(m_window, key);
    }
    QmlHarness::settle();
    EXPECT_EQ(sheet()->property("inquiryText").toString(), "Help");
}

TEST_F(ProductDetailInquiryTest, SuccessClosesTheFormAndFilesTheTextAsTyped)
{
    ASSERT_NE(openSheet(42), nullptr);
    click("detailInquiryButton");
    ASSERT_TRUE(QmlHarness::waitFor([this] { return formOpen(); }));
    // Leading and trailing blanks go, up to the byte-order mark, which is no blank.
    type("\u3000\t  It will not start \ufeff\n \u00a0");
    for (const char* language : {"ko", "en"}) {
        ASSERT_TRUE(m_model.setLanguage(language));
        QmlHarness::settle();
        QmlHarness::screenshot(*m_window, std::string("detail-") + language + "-inquiry");
    }
    send();
    EXPECT_FALSE(formOpen());
    EXPECT_FALSE(sheet()->property("showInquiry").toBool());
    EXPECT_EQ(sheet()->property("inquiryText").toString(), "");
    ASSERT_EQ(feedbackFiles().size(), 1u);
    const nlohmann::json record = PlatformKit::parseJson(*PlatformKit::readFile(feedbackFiles().front()));
    EXPECT_EQ(record.at("text"), std::string("[Inquiry] ") + htmlName + " (product 42)\n\nIt will not start \ufeff");
    EXPECT_EQ(record.at("slug"), "bxbimg-srcy-42");
    EXPECT_EQ(record.at("source"), "dorvale");
    EXPECT_TRUE(m_model.lastActionLog().startsWith("✓ ")) << m_model.lastActionLog().toStdString();

    // Opening again: an empty editor and no error.
    click("detailInquiryButton");
    ASSERT_TRUE(QmlHarness::waitFor([this] { return formOpen(); }));
    EXPECT_EQ(text("inquiryEditor"), "");
    EXPECT_FALSE(visible("inquiryError"));
}

TEST_F(ProductDetailInquiryTest, FailureKeepsTheTextAndShowsTheError)
{
    // The feedback folder cannot be made: the store of inquiries fails.
    PlatformKit::writeFileAtomically(m_home.file(".kavrel"), "a file, not a folder");
    ASSERT_NE(openSheet(42), nullptr);
    click("detailInquiryButton");
    ASSERT_TRUE(QmlHarness::waitFor([this] { return formOpen(); }));
    type("Please help");
    send();
    EXPECT_TRUE(formOpen());
    EXPECT_EQ(text("inquiryEditor"), "Please help");
    EXPECT_TRUE(visible("inquiryError"));
    EXPECT_FALSE(text("inquiryError").isEmpty());
    EXPECT_TRUE(sendEnabled()) << "another attempt is possible";

    // Cancel empties and closes; the inquiry button opens it clean.
    click("inquiryCancel");
    EXPECT_FALSE(formOpen());
    click("detailInquiryButton");
    ASSERT_TRUE(QmlHarness::waitFor([this] { return formOpen(); }));
    EXPECT_EQ(text("inquiryEditor"), "");
    EXPECT_FALSE(visible("inquiryError"));
}
