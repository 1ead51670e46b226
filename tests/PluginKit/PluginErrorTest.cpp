/*
 * Checks the texts and the equality of PluginError. An error consists of a kind and a list of
 * strings; what() puts the strings into a Korean sentence chosen by the kind, and equality
 * compares both parts. Comparing a caught error with an expected one, as other tests here do,
 * rests on that.
 */
#include "PluginKit/PluginError.h"

#include <gtest/gtest.h>

using namespace PluginKit;

TEST(PluginErrorTest, DescribesItselfInKorean)
{
    // The ids of a cycle are joined by " -> ", so a path of one id shows no arrow.
    const std::pair<PluginError, std::string> cases[] = {
        {PluginError::pluginNotFound("hub"), "플러그인을 찾을 수 없습니다: hub"},
        {PluginError::missingDependencies("vault 없음"), "필수 의존성 누락: vault 없음"},
        {PluginError::cycleDetected({"a", "b", "a"}), "순환 의존성이 감지되었습니다: a -> b -> a"},
        {PluginError::cycleDetected({"a"}), "순환 의존성이 감지되었습니다: a"},
        {PluginError::cycleDetected({}), "순환 의존성이 감지되었습니다: "},
        {PluginError::actionNotFound("open", "hub"), "플러그인 'hub'에서 지원하지 않는 액션입니다: open"},
        {PluginError::executionFailed("x", "boom"), "플러그인 'x' 실행 실패: boom"},
        {PluginError::invalidPayload("bad"), "유효하지 않은 데이터입니다: bad"},
    };
    for (const auto& [error, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(std::string(error.what()), text);
    }
}

TEST(PluginErrorTest, EqualOnlyWithTheSameCaseAndPayload)
{
    EXPECT_EQ(PluginError::executionFailed("x", "boom"), PluginError::executionFailed("x", "boom"));
    EXPECT_NE(PluginError::executionFailed("x", "boom"), PluginError::executionFailed("y", "boom"));
    // Same payload, different kind; the next two lines keep the kind and swap the order of the
    // strings.
    EXPECT_NE(PluginError::missingDependencies("t"), PluginError::invalidPayload("t"));
    EXPECT_NE(PluginError::cycleDetected({"a", "b"}), PluginError::cycleDetected({"b", "a"}));
    EXPECT_NE(PluginError::actionNotFound("a", "b"), PluginError::actionNotFound("b", "a"));
    const PluginError error = PluginError::actionNotFound("open", "hub");
    EXPECT_EQ(error.kind(), PluginError::Kind::actionNotFound);
    // The action comes before the plug-in id here, although the message names the plug-in first.
    EXPECT_EQ(error.payload(), (std::vector<std::string>{"open", "hub"}));
}
