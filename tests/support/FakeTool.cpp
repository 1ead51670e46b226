// The fake child program that stands in for the maker's tools and for misbehaving
// children in tests. Its contract is in FakeTool.h. Standalone on purpose: it links
// nothing of ours, so a fault in the code under test cannot change how it behaves.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

// Acts out a scripted child process, steered either by its environment or by its arguments. One
// variable with the FAKE_TOOL_ prefix is enough to select the environment mode; otherwise the
// arguments are read as pairs of command and value. Output goes straight to the descriptors
// through writeAll, so no text waits in a stdio buffer when the process exits or is killed. The
// environment mode depends on its order: the run is logged and counted first, output comes before
// the ready file, and the sleep follows both.
extern char** environ;

namespace {

// Keeps an unset variable (nullopt) apart from one set to an empty text, which printVariables
// shows differently.
std::optional<std::string> variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool anyFakeToolVariable()
{
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // Compares just the ten characters of the prefix, so a variable that no step reads still
        // selects the environment mode.
        if (std::strncmp(*entry, "FAKE_TOOL_", 10) == 0)
            return true;
    }
    return false;
}

void writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // The helpers leave with codes of their own: 120 for a failed write, 121 for the log
            // and 122 for the counter.
            std::_Exit(120);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void sleepSeconds(double seconds)
{
    // Written as a negation so that NaN returns here too, as zero and negative values do.
    if (!(seconds > 0))
        return;
    // Splits whole seconds from the fraction: 1.25 becomes 1 s and 250000000 ns. nanosleep writes
    // the unslept rest back into the same variable, so a repeated call continues where the last
    // one stopped.
    timespec remaining{static_cast<time_t>(seconds),
                       static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
    // An ignored or handled signal must not cut the sleep short.
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

// Gives nullopt only when the file can't be opened. A read error later on returns what was read up
// to then.
std::optional<std::string> readWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string contents;
    char buffer[4096];
    ssize_t count;
    // An interrupted read goes round again without appending; end of file or another error ends
    // the loop.
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
        if (count > 0)
            contents.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return contents;
}

// Runs may overlap (concurrent tests of one process), so the files are locked.
void appendLine(const std::string& path, const std::string& line)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        std::_Exit(121);
    ::flock(fd, LOCK_EX);
    writeAll(fd, line + "\n");
    ::close(fd);
}

// The lock is held from the read to the write, so two overlapping runs can't both read 4 and both
// store 5.
void incrementCounter(const std::string& path)
{
    // Opened without O_TRUNC: truncating here would happen before the lock is taken and lose the
    // count.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        std::_Exit(122);
    ::flock(fd, LOCK_EX);
    char buffer[32] = {};
    const ssize_t count = ::read(fd, buffer, sizeof buffer - 1);
    // A new, empty file counts as 0, so the first run stores 1.
    const long value = count > 0 ? std::strtol(buffer, nullptr, 10) : 0;
    const std::string next = std::to_string(value + 1);
    // ftruncate leaves the file offset where the read ended; without the seek the new number would
    // follow a gap of zero bytes.
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        std::_Exit(122);
    writeAll(fd, next);
    ::close(fd);
}

// Turns each pair of digits into one byte: "6f6b" gives "ok". A single digit left at the end is
// dropped, and a pair that doesn't start with a hex digit makes stoi throw.
std::string fromHex(std::string_view hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// Both streams in turns of 4 KiB, so a reader that drains one stream at a time stalls.
void writeInterleaved(std::size_t stdoutBytes, std::size_t stderrBytes)
{
    const std::string outChunk(4096, 'o');
    const std::string errChunk(4096, 'e');
    // For 5000 and 100 bytes the writes are 4096 'o', 100 'e', then the remaining 904 'o'. A
    // stream that is used up gets empty writes, which do nothing.
    while (stdoutBytes > 0 || stderrBytes > 0) {
        const std::size_t out = std::min(stdoutBytes, outChunk.size());
        writeAll(STDOUT_FILENO, std::string_view(outChunk).substr(0, out));
        stdoutBytes -= out;
        const std::size_t err = std::min(stderrBytes, errChunk.size());
        writeAll(STDERR_FILENO, std::string_view(errChunk).substr(0, err));
        stderrBytes -= err;
    }
}

std::string joined(const std::vector<std::string>& words, std::size_t count, std::string_view separator)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += separator;
        text += words[i];
    }
    return text;
}

// Writes the canned output of the longest matching prefix; returns its exit code.
int replayScript(const std::string& folder, const std::vector<std::string>& arguments)
{
    std::string stem = "default";
    // Goes from all arguments down to the first one: "list --all x" tries list_--all_x, list_--all
    // and then list. The stem stays "default" if none has a file or there are no arguments.
    for (std::size_t count = arguments.size(); count > 0; --count) {
        std::string prefix = joined(arguments, count, " ");
        // Blanks inside an argument are replaced as well, so the single argument "a b" finds the
        // same files as the two arguments a and b.
        std::replace(prefix.begin(), prefix.end(), ' ', '_');
        const std::string candidate = folder + "/" + prefix;
        // One of the three files is enough to match; a folder with only a .code file for the
        // prefix still ends the search.
        if (::access((candidate + ".out").c_str(), F_OK) == 0 || ::access((candidate + ".err").c_str(), F_OK) == 0
            || ::access((candidate + ".code").c_str(), F_OK) == 0) {
            stem = prefix;
            break;
        }
    }
    const std::string base = folder + "/" + stem;
    writeAll(STDOUT_FILENO, readWholeFile(base + ".out").value_or(""));
    writeAll(STDERR_FILENO, readWholeFile(base + ".err").value_or(""));
    return std::atoi(readWholeFile(base + ".code").value_or("0").c_str());
}

void printVariables(const std::string& names)
{
    std::size_t start = 0;
    while (start <= names.size()) {
        // Capping at the length makes the last name end the loop, as start becomes length + 1. An
        // uncapped npos plus one would wrap to 0 and begin the list again.
        const std::size_t comma = std::min(names.find(',', start), names.size());
        const std::string name = names.substr(start, comma - start);
        if (!name.empty()) {
            const std::optional<std::string> value = variable(name.c_str());
            writeAll(STDOUT_FILENO, value ? name + "=" + *value + "\n" : name + " unset\n");
        }
        start = comma + 1;
    }
}

void printStandardInput()
{
    char target[4096] = {};
    // readlink adds no terminator, so the text is cut by the returned length; a failure prints
    // "stdin=" with nothing after it.
    const ssize_t length = ::readlink("/proc/self/fd/0", target, sizeof target - 1);
    writeAll(STDOUT_FILENO, "stdin=" + std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0) + "\n");
}

int runEnvironmentMode(const std::vector<std::string>& arguments)
{
    int exitCode = 0;
    // The unit separator keeps arguments that contain blanks distinguishable in the log.
    if (const auto log = variable("FAKE_TOOL_LOG"))
        appendLine(*log, joined(arguments, arguments.size(), "\x1f"));
    if (const auto counter = variable("FAKE_TOOL_COUNT"))
        incrementCounter(*counter);
    if (const auto script = variable("FAKE_TOOL_SCRIPT"))
        exitCode = replayScript(*script, arguments);
    // Set before the fork below, so the grandchild inherits the ignored SIGTERM. Only the exact
    // value "1" switches it on.
    if (variable("FAKE_TOOL_IGNORE_TERM") == "1")
        ::signal(SIGTERM, SIG_IGN);
    if (const auto seconds = variable("FAKE_TOOL_GRANDCHILD")) {
        // The parent neither waits for the grandchild nor reaps it. The grandchild leaves through
        // _Exit and so takes no part in the later steps.
        if (::fork() == 0) {
            // Holds stdout and stderr open after we exit.
            sleepSeconds(std::atof(seconds->c_str()));
            std::_Exit(0);
        }
    }
    const auto stdoutBytes = variable("FAKE_TOOL_STDOUT_BYTES");
    const auto stderrBytes = variable("FAKE_TOOL_STDERR_BYTES");
    // Either variable alone is enough; the other stream then counts as 0 bytes.
    if (stdoutBytes || stderrBytes)
        writeInterleaved(std::stoul(stdoutBytes.value_or("0")), std::stoul(stderrBytes.value_or("0")));
    if (const auto text = variable("FAKE_TOOL_STDOUT"))
        writeAll(STDOUT_FILENO, *text);
    if (const auto hex = variable("FAKE_TOOL_STDOUT_HEX"))
        writeAll(STDOUT_FILENO, fromHex(*hex));
    if (const auto text = variable("FAKE_TOOL_STDERR"))
        writeAll(STDERR_FILENO, *text);
    if (const auto names = variable("FAKE_TOOL_PRINT_ENV"))
        printVariables(*names);
    if (variable("FAKE_TOOL_PRINT_STDIN") == "1")
        printStandardInput();
    if (const auto ready = variable("FAKE_TOOL_READY")) {
        const int fd = ::open(ready->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    if (const auto seconds = variable("FAKE_TOOL_SLEEP"))
        sleepSeconds(std::atof(seconds->c_str()));
    // Read last, so it replaces the code a replayed script has set.
    if (const auto code = variable("FAKE_TOOL_EXIT"))
        exitCode = std::atoi(code->c_str());
    return exitCode;
}

// Carries out each pair as it is reached: "stdout hi exit 3" writes hi and returns 3, and pairs
// after an exit are not looked at. A missing value or unknown command is noticed only at its turn,
// when the earlier pairs have already taken effect.
int runCommandMode(const std::vector<std::string>& arguments)
{
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& command = arguments[i];
        if (i + 1 >= arguments.size()) {
            writeAll(STDERR_FILENO, "fake_tool: " + command + " needs a value\n");
            return 2;
        }
        const std::string& value = arguments[i + 1];
        if (command == "sleep")
            sleepSeconds(std::atof(value.c_str()));
        else if (command == "exit")
            return std::atoi(value.c_str());
        else if (command == "stdout")
            writeAll(STDOUT_FILENO, value);
        else if (command == "stderr")
            writeAll(STDERR_FILENO, value);
        else {
            writeAll(STDERR_FILENO, "fake_tool: unknown command " + command + "\n");
            return 2;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (anyFakeToolVariable())
        return runEnvironmentMode(arguments);
    return runCommandMode(arguments);
}
