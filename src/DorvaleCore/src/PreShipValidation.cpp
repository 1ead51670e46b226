/*
 * Holds the fixed tables of command-line tools that the pre-ship check and the update pipeline
 * depend on, and the directory name for each tool. Each table is a function-local static, built on
 * the first call and handed out by reference, so callers share one copy that lasts as long as the
 * program.
 */
#include "DorvaleCore/PreShipValidation.h"

using namespace DorvaleCore;

using InteropKit::Capabilities;

namespace {

// Builds one table entry, with the id derived from ref: "ordwin" becomes "tool.ordwin". ref must
// not be null, since it is joined to a string.
Capabilities::Dependency tool(const char* ref, bool required, const char* why, std::vector<std::string> commands)
{
    return {.id = std::string("tool.") + ref,
            .kind = std::string(Capabilities::DependencyKind::cli),
            .ref = ref,
            .required = required,
            .why = why,
            .commands = std::move(commands)};
}

}  // namespace

const std::vector<Capabilities::Dependency>& PreShipValidation::toolDependencies()
{
    static const std::vector<Capabilities::Dependency> table{
        tool("ordwin", true, "함대 ship/rollout · 서명·공증 출하 정본", {"status", "ship", "rollout"}),
        tool("probitt", true, "preflight/post-install 패키지 계약 검증", {"verify", "audit"}),
        tool("mendle", true, "함대 doctor 스캔(손상·의존·크래시)", {"scan"}),
        tool("sentrel", false, "설치본 사용성 AX assess (올리기 전 권장)", {"assess"}),
        tool("pruvo", false, "Varn 판매 상품 준비 파이프라인(카탈로그)", {"stages", "catalog", "proof"}),
    };
    return table;
}

const std::vector<Capabilities::Dependency>& PreShipValidation::updatePipelineDependencies()
{
    static const std::vector<Capabilities::Dependency> table{
        tool("lustrel", true, "CDN 발행 정본. pending 의 behind 가 이 맥이 받을 목록", {"pending", "publish", "list"}),
        tool("quennet", false, "공증 원장. 발행 전에 티켓이 있어야 Gatekeeper 가 받는다", {"quota", "submit", "status"}),
    };
    return table;
}

const std::vector<Capabilities::Dependency>& PreShipValidation::allToolDependencies()
{
    // Works on a copy, so the shorter table stays as it is. The five ship tools come first, then
    // the two pipeline tools, seven in all.
    static const std::vector<Capabilities::Dependency> table = [] {
        std::vector<Capabilities::Dependency> all = toolDependencies();
        const auto& pipeline = updatePipelineDependencies();
        all.insert(all.end(), pipeline.begin(), pipeline.end());
        return all;
    }();
    return table;
}

// Keyed by the ref used in the tables above; a tool added there needs an entry here to be found.
// The directory is not always the name plus a suffix: pruvo maps to itself.
const std::map<std::string, std::string>& PreShipValidation::shipDirsByCLI()
{
    static const std::map<std::string, std::string> table{
        {"ordwin", "ordwin-tarko"},   {"probitt", "probitt-tarko"}, {"mendle", "mendle-tarko"},
        {"sentrel", "sentrel-tarko"}, {"pruvo", "pruvo"},           {"lustrel", "lustrel-tarko"},
        {"quennet", "quennet-tarko"},
    };
    return table;
}
