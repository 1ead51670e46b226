/*
 * Prepares words of a Korean or English query for matching by dropping filler words and widening a
 * word into related forms. variants normalizes a token, strips Korean endings through
 * strippedStems, then looks up the word and its stems in the synonym table. Tables and input must
 * share one normal form, lowercase and precomposed, because lookups compare bytes. The tables are
 * built on first use and not changed afterwards.
 */
#include "InteropKit/QueryLexicon.h"

#include "PlatformKit/Unicode.h"

using namespace InteropKit;

// Function-local statics: built once, safely under concurrent first use.

const std::set<std::string>& QueryLexicon::stopwords()
{
    static const std::set<std::string> words = {
        "뭐",   "뭐가", "뭘",   "뭐지", "뭐야", "어떤", "어떻게", "어디", "왜",   "좀",   "그냥",
        "지금", "빨리", "한번", "다시", "자동", "있어", "있지",   "있나", "없어", "없나", "쓰고",
        "쓰는", "하는", "할",   "해야", "봐줘", "줘봐", "보자",   "그거", "이거", "저거", "관련",
        "대해", "the",  "a",    "an",   "of",   "for",  "to",     "in",   "my",
    };
    return words;
}

// Lookup runs one way, from key to list. "deploy" reaches "배포" through its own row, but "ship" has
// no row and expands to nothing. Keys must be in normal form to be found; list entries are
// normalized later by variants. A key listed twice would keep just one of its rows.
const std::map<std::string, std::vector<std::string>>& QueryLexicon::detail::synonyms()
{
    static const std::map<std::string, std::vector<std::string>> table = {
        {"스크린샷", {"screenshot", "capture", "캡처"}},
        {"캡처", {"capture", "screenshot", "스크린샷"}},
        {"화면", {"screen", "display", "화면"}},
        {"창", {"window", "윈도우"}},
        {"녹화", {"record", "recorder", "capture"}},
        {"녹음", {"record", "voice", "audio", "음성"}},
        {"클립보드", {"clipboard"}},
        {"키보드", {"keyboard", "typer", "입력"}},
        {"입력", {"input", "typer", "type"}},
        {"맥", {"mac", "macos"}},
        {"설정", {"settings", "config", "preference"}},
        {"받아적어", {"scribe", "transcribe", "voice"}},
        {"받아적기", {"scribe", "transcribe", "voice"}},
        {"마우스", {"mouse", "click"}},
        {"비밀번호", {"password", "credential", "secret", "vault", "자격"}},
        {"암호", {"password", "credential", "secret"}},
        {"자격증명", {"credential", "secret"}},
        {"권한", {"permission", "privilege", "tcc"}},
        {"인증서", {"cert", "certificate", "tls"}},
        {"계정", {"account", "identity"}},
        {"배포", {"ship", "deploy", "distribution", "release", "rollout"}},
        {"출하", {"ship", "release"}},
        {"빌드", {"build", "compile"}},
        {"커밋", {"commit", "git"}},
        {"리뷰", {"review", "mr", "pr"}},
        {"머지", {"merge", "mr"}},
        {"브랜치", {"branch", "worktree", "git"}},
        {"테스트", {"test", "e2e", "eval"}},
        {"로그", {"log", "console"}},
        {"디버그", {"debug", "console"}},
        {"스킬", {"skill"}},
        {"승인", {"approval", "approve"}},
        {"세션", {"session", "replay"}},
        {"위키", {"wiki", "knowledge"}},
        {"이력", {"history", "log", "ledger", "record", "원장", "기록"}},
        {"아이콘", {"icon", "asset"}},
        {"디스크", {"disk", "storage", "space"}},
        {"용량", {"disk", "space", "storage"}},
        {"포트", {"port"}},
        {"서버", {"server", "infra", "remote"}},
        {"도메인", {"domain", "dns", "zone"}},
        {"인그레스", {"ingress"}},
        {"쿠버네티스", {"kube", "kubernetes", "k8s", "helm"}},
        {"컨테이너", {"container", "docker"}},
        {"백업", {"backup", "nas", "sync"}},
        {"원격", {"remote", "ssh", "desktop"}},
        {"데스크탑", {"desktop", "remote"}},
        {"네트워크", {"network", "dns", "topology"}},
        {"모니터링", {"monitor", "status", "watch"}},
        {"진단", {"doctor", "health", "diagnos", "guard"}},
        {"상태", {"status", "health", "state"}},
        {"정리", {"clean", "organize", "snap", "lifecycle", "analyzer"}},
        {"검색", {"search", "find", "query"}},
        {"메모", {"memo", "note"}},
        {"노트", {"note", "memo"}},
        {"일정", {"calendar", "schedule", "agenda"}},
        {"할일", {"todo", "task"}},
        {"메일", {"mail", "email"}},
        {"연락처", {"contact", "people"}},
        {"문서", {"document", "doc", "pdf"}},
        {"영수증", {"receipt", "ocr"}},
        {"장부", {"ledger", "tax"}},
        {"번역", {"translate", "translation"}},
        {"이미지", {"image", "picture"}},
        {"그림", {"image", "sprite", "draw"}},
        {"사진", {"image", "photo", "picture"}},
        {"영상", {"video", "movie", "player"}},
        {"동영상", {"video", "movie", "player"}},
        {"비디오", {"video", "movie"}},
        {"음성", {"voice", "audio", "scribe", "sound"}},
        {"소리", {"sound", "audio"}},
        {"자막", {"subtitle", "translate"}},
        {"받아적", {"scribe", "transcribe", "voice"}},
        {"찍어", {"capture", "screenshot", "shot", "record"}},
        {"찍", {"capture", "screenshot", "shot"}},
        {"생성", {"generate", "generation", "forge", "gen"}},
        {"만들", {"generate", "forge", "create", "generator", "생성", "만든다"}},
        {"앱", {"app", "application"}},
        {"기록", {"record", "publish", "log", "note", "ledger"}},
        {"접속", {"connect", "access", "remote", "login"}},
        {"잘라", {"cut", "trim", "export"}},
        {"자르", {"cut", "trim", "export"}},
        {"편집", {"edit", "editor"}},
        {"브라우저", {"browser", "chrome", "chromium"}},
        {"웹", {"web", "browser", "http"}},
        {"screenshot", {"스크린샷", "캡처"}},
        {"record", {"녹화", "녹음"}},
        {"password", {"비밀번호", "credential", "secret"}},
        {"deploy", {"배포", "ship", "release"}},
        {"todo", {"할일"}},
        {"wiki", {"위키"}},
    };
    return table;
}

// Longer endings must stay ahead of shorter ones, since strippedStems takes the first that fits:
// "배포해줘" loses "해줘" and gives "배포", whereas trying "줘" first would leave "배포해".
const std::vector<std::string>& QueryLexicon::detail::suffixes()
{
    static const std::vector<std::string> list = {
        "해주세요", "해줄래", "해봐줘", "어떻게", "해야지", "합니다", "해줘", "해봐", "해라", "하기", "하자",
        "할까",     "해서",   "하면",   "했어",   "어줘",   "아줘",   "여줘", "은지", "는지", "해",   "줘",
        "요",       "좀",     "을",     "를",     "이",     "가",     "은",   "는",   "의",   "로",   "에",
    };
    return list;
}

// Composing lets Hangul spelled as separate jamo equal the syllables in the tables, and
// lowercasing does the same for English words.
std::string QueryLexicon::detail::normalForm(std::string_view text)
{
    return PlatformKit::lowercased(PlatformKit::precomposed(text));
}

// Removes up to two stacked endings and returns the stems from longest to shortest, without the
// word itself. "로그를좀" first loses "좀" to give "로그를", then "를" to give "로그"; both are returned.
std::vector<std::string> QueryLexicon::detail::strippedStems(const std::string& word)
{
    std::vector<std::string> stems;
    std::string current = word;
    for (int pass = 0; pass < 2; ++pass) {
        // Lengths are counted in graphemes because a precomposed Hangul syllable takes three bytes
        // in UTF-8, so size() would overstate them.
        const std::size_t currentLength = PlatformKit::graphemeCount(current);
        bool stripped = false;
        for (const std::string& suffix : suffixes()) {
            // The ending must be shorter than the word, so a word that is itself an ending, such
            // as "하기", is not stripped to nothing.
            if (!current.ends_with(suffix) || PlatformKit::graphemeCount(suffix) >= currentLength) {
                continue;
            }
            std::string stem = current.substr(0, current.size() - suffix.size());
            // A one-syllable stem is usually too vague to keep, so it counts only if the synonym
            // table knows it: "창을" gives "창", while "나는" gives no stem. After a rejection the loop
            // goes on to later endings.
            if (PlatformKit::graphemeCount(stem) > 1 || synonyms().contains(stem)) {
                stems.push_back(stem);
                current = std::move(stem);
                stripped = true;
                break;
            }
        }
        if (!stripped) {
            break;
        }
    }
    return stems;
}

std::vector<std::string> QueryLexicon::dropStopwords(const std::vector<std::string>& tokens)
{
    std::vector<std::string> kept;
    for (const std::string& token : tokens) {
        if (!stopwords().contains(detail::normalForm(token))) {
            kept.push_back(token);
        }
    }
    // A query made up of filler alone, such as "이거 뭐야", is returned whole, so a non-empty query
    // never turns into an empty one. Kept tokens retain their original spelling.
    return kept.empty() ? tokens : kept;
}

// The normalized word comes first, then its stems, then synonyms. "찍어줘" gives 찍어줘, 찍, capture,
// screenshot, shot: "어줘" is stripped and "찍" has a row in the table. An empty token gives an empty
// list.
std::vector<std::string> QueryLexicon::variants(std::string_view token)
{
    const std::string word = detail::normalForm(token);
    if (word.empty()) {
        return {};
    }
    std::vector<std::string> result{word};
    std::set<std::string> seen{word};
    const auto add = [&](const std::string& form) {
        std::string normal = detail::normalForm(form);
        // insert reports whether the form is new, so duplicates are dropped and the first position
        // is kept. This also absorbs rows that list their own key, as "화면" does.
        if (!normal.empty() && seen.insert(normal).second) {
            result.push_back(std::move(normal));
        }
    };
    // Only the word and its stems are looked up. Synonyms are not expanded in turn, which keeps
    // the list from drifting through chains of loosely related words.
    std::vector<std::string> bases{word};
    for (const std::string& stem : detail::strippedStems(word)) {
        add(stem);
        bases.push_back(stem);
    }
    for (const std::string& base : bases) {
        if (const auto found = detail::synonyms().find(base); found != detail::synonyms().end()) {
            for (const std::string& expansion : found->second) {
                add(expansion);
            }
        }
    }
    return result;
}
