#include "utilities/sys/process_spawn.h"

#include "utilities/hash/unique_tuple.h"
#include "utilities/memory/tracked_alloc.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int32_t kAppUtils = 19;
constexpr int32_t kLineNotCopied = 16000501;
constexpr int32_t kExitCodeTooLarge = 8113001;
constexpr int32_t kInterruptedResult = 40960;
constexpr uint32_t kConsoleInterrupt = 0xC000013A;
constexpr uint32_t kLargestPlainExitCode = 259;
constexpr size_t kMaxFileName = 255;
constexpr int kPollStepMs = 1000;
constexpr const char* kDefaultSearchPath = "/bin:/usr/bin";

enum Stream { kInput = 0, kOutput = 1, kError = 2 };

// Descriptors the parent opened for one child's standard streams.
struct ChildStreams {
    std::array<int, 3> fd{-1, -1, -1};
    bool errorToOutput = false;

    void closeAll()
    {
        for (int& f : fd) {
            if (f >= 0)
                ::close(f);
            f = -1;
        }
    }
};

// Tuples (process handle, input, output, error descriptor) of the children
// started so far, in a unique-tuple table keyed by the handle; kept to the end
// of the process.
constexpr int32_t kTupleLength = 4;
constexpr int32_t kKeyLength = 1;
constexpr int32_t kChildBuckets = 20;

struct ProcessModule {
    Handle children = 0;
};
ProcessModule g_process;

// Registered after the table is made, so it runs before the handle
// registry that holds the table goes away.
void childTableDestroy()
{
    if (g_process.children != 0)
        hashuniquedestroy(g_process.children);
    g_process.children = 0;
}

int32_t childTableEnsure()
{
    if (g_process.children != 0)
        return 0;
    const int32_t st = hashuniquecreatehandle(kTupleLength, kKeyLength, kChildBuckets, &g_process.children);
    static const bool registered = st == 0 && std::atexit(childTableDestroy) == 0;
    (void)registered;
    return st;
}

// A tuple already stored for the handle stays as it is.
void childTableAdd(int32_t process)
{
    int32_t tuple[kTupleLength] = {process, -1, -1, -1};
    hashuniqueaddh(g_process.children, tuple);
}

bool childTableFind(int32_t process, int32_t* tuple)
{
    if (g_process.children == 0)
        return false;
    tuple[0] = process;
    return hashuniquefindh(g_process.children, tuple) == 0;
}

// The host's interrupt test; this system always goes on.
int32_t hostInterruptTest()
{
    return 1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// First position outside quotes where match(i) holds, or -1. A quote of the
// other kind inside a quoted run is an ordinary character.
template <class Match>
long findOutsideQuotes(const char* line, Match match)
{
    char quote = 0;
    for (size_t i = 0; line[i] != '\0'; ++i) {
        const char c = line[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (isQuote(c)) {
            quote = c;
            continue;
        }
        if (match(i))
            return static_cast<long>(i);
    }
    return -1;
}

// Takes the word after an operator at [start, start + opLength): quotes group
// blanks into the word and are dropped. The operator and the word are blanked
// out of the line. Returns false when the word is empty or too long.
bool takeFileName(char* line, size_t start, size_t opLength, std::string& name)
{
    size_t i = start + opLength;
    while (line[i] != '\0' && isBlank(line[i]))
        ++i;
    name.clear();
    char quote = 0;
    for (; line[i] != '\0'; ++i) {
        const char c = line[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                name += c;
            continue;
        }
        if (isBlank(c))
            break;
        if (isQuote(c))
            quote = c;
        else
            name += c;
    }
    std::memset(line + start, ' ', i - start);
    return !name.empty() && name.size() <= kMaxFileName;
}

int openFor(const std::string& name, int flags)
{
    return ::open(name.c_str(), flags | O_CLOEXEC, 0600);
}

// Finds, opens and removes the four redirections, each at most once per
// stream; a file that cannot be opened leaves the stream as the parent's.
void applyRedirections(char* line, ChildStreams& streams)
{
    std::string name;
    auto afterTwo = [line](size_t i) { return i > 0 && line[i - 1] == '2'; };

    long at = findOutsideQuotes(line, [line](size_t i) { return line[i] == '<'; });
    if (at >= 0 && takeFileName(line, at, 1, name))
        streams.fd[kInput] = openFor(name, O_RDONLY);

    at = findOutsideQuotes(line, [&](size_t i) {
        return line[i] == '>' && line[i + 1] == '>' && !afterTwo(i);
    });
    if (at >= 0 && takeFileName(line, at, 2, name))
        streams.fd[kOutput] = openFor(name, O_WRONLY | O_CREAT | O_APPEND);

    if (streams.fd[kOutput] < 0) {
        at = findOutsideQuotes(line, [&](size_t i) {
            return line[i] == '>' && !afterTwo(i) && !(i > 0 && line[i - 1] == '>');
        });
        if (at >= 0 && takeFileName(line, at, 1, name))
            streams.fd[kOutput] = openFor(name, O_WRONLY | O_CREAT | O_TRUNC);
    }

    at = findOutsideQuotes(line, [line](size_t i) { return line[i] == '2' && line[i + 1] == '>'; });
    if (at >= 0 && takeFileName(line, at, 2, name)) {
        if (name == "&1")
            streams.errorToOutput = true;
        else
            streams.fd[kError] = openFor(name, O_WRONLY | O_CREAT | O_TRUNC);
    }
}

// Blank-separated words; a single- or double-quoted run belongs to its word
// and loses its quotes.
std::vector<std::string> splitArguments(const char* line)
{
    std::vector<std::string> args;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (const char* p = line; *p != '\0'; ++p) {
        const char c = *p;
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word += c;
            continue;
        }
        if (isBlank(c)) {
            if (inWord)
                args.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (isQuote(c))
            quote = c;
        else
            word += c;
    }
    if (inWord)
        args.push_back(word);
    return args;
}

// A name with a "/" is used as given; any other is looked up in the absolute
// directories of PATH only, so the current directory is never searched.
int resolveProgram(const std::string& name, std::string& path)
{
    if (name.find('/') != std::string::npos) {
        path = name;
        return 0;
    }
    const char* env = std::getenv("PATH");
    const std::string list = env != nullptr ? env : kDefaultSearchPath;
    int error = ENOENT;
    size_t from = 0;
    while (from <= list.size()) {
        size_t to = list.find(':', from);
        if (to == std::string::npos)
            to = list.size();
        const std::string dir = list.substr(from, to - from);
        from = to + 1;
        if (dir.empty() || dir[0] != '/')
            continue;
        std::string candidate = dir + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::access(candidate.c_str(), X_OK) == 0) {
            path = std::move(candidate);
            return 0;
        }
        error = EACCES;
    }
    return error;
}

int spawnChild(const std::vector<std::string>& args, const ChildStreams& streams, pid_t& pid)
{
    std::string path;
    if (int rc = resolveProgram(args[0], path); rc != 0)
        return rc;

    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (int rc = posix_spawn_file_actions_init(&actions); rc != 0)
        return rc;
    int rc = 0;
    for (int s = kInput; s <= kError && rc == 0; ++s) {
        if (streams.fd[s] >= 0)
            rc = posix_spawn_file_actions_adddup2(&actions, streams.fd[s], s);
    }
    if (rc == 0 && streams.errorToOutput)
        rc = posix_spawn_file_actions_adddup2(&actions, kOutput, kError);
    // The child gets its three standard streams and nothing else of ours.
    if (rc == 0)
        rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (rc == 0)
        rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

// A child ended by a signal gets an exit code above 259, as a crashed child
// would elsewhere; an interrupt gets the console-interrupt code.
uint32_t exitCodeOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return static_cast<uint32_t>(WEXITSTATUS(waitStatus));
    if (WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGINT)
        return kConsoleInterrupt;
    return 0xC0000000u | static_cast<uint32_t>(WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0);
}

// Blocks until the child has ended, asking the interrupt test after every
// step of a second. Returns false when the test asked to stop and the child
// was killed.
bool awaitEnd(pid_t pid)
{
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return true; // waitpid below blocks instead
    bool ended = true;
    for (;;) {
        pollfd p{pidfd, POLLIN, 0};
        const int r = ::poll(&p, 1, kPollStepMs);
        if (r > 0 || (r < 0 && errno != EINTR))
            break;
        if (r == 0 && hostInterruptTest() == 0) {
            ::kill(pid, SIGKILL);
            ended = false;
            break;
        }
    }
    ::close(pidfd);
    return ended;
}

} // namespace

char* utlshellstrip(char* line)
{
    if (line == nullptr)
        return line;
    struct Invocation {
        const char* text;
        bool withOption;
    };
    static constexpr Invocation kInvocations[] = {
        {"/bin/sh -c", true}, {"/bin/sh", false}, {"/bin/csh -c", true}, {"/bin/csh", false}};

    char* p = line;
    for (const Invocation& inv : kInvocations) {
        char* start = p;
        while (isBlank(*start))
            ++start;
        const size_t n = std::strlen(inv.text);
        if (std::strncmp(start, inv.text, n) != 0 || (start[n] != '\0' && !isBlank(start[n])))
            continue;
        p = start + n;
        if (inv.withOption && *p != '\0')
            ++p;
    }
    if (isQuote(*p)) {
        ++p;
        const size_t n = std::strlen(p);
        if (n > 0 && isQuote(p[n - 1]))
            p[n - 1] = '\0';
    }
    while (isBlank(*p))
        ++p;
    return p;
}

int32_t utlprocess(const char* commandLine, int32_t wait)
{
    if (int32_t st = childTableEnsure(); st != 0)
        return st;
    const size_t n = commandLine != nullptr ? std::strlen(commandLine) : 0;
    char* copy = static_cast<char*>(MemAlloc(kAppUtils, n + 1, __FILE__, __LINE__));
    if (copy == nullptr)
        return kLineNotCopied;
    if (n > 0)
        std::memcpy(copy, commandLine, n);
    copy[n] = '\0';

    ChildStreams streams;
    pid_t pid = 0;
    int rc = 0;
    try {
        char* line = utlshellstrip(copy);
        applyRedirections(line, streams);
        const std::vector<std::string> args = splitArguments(line);
        rc = args.empty() ? EINVAL : spawnChild(args, streams, pid);
    } catch (const std::bad_alloc&) {
        rc = ENOMEM;
    }
    MemFree(kAppUtils, copy, __FILE__, __LINE__);
    // The child holds its own copies, so ours go now and the child's tuple
    // records none: a later child that gets a reused process id (whose tuple
    // the table then keeps from before) can never make the wait close a
    // descriptor that has since been given to another file.
    streams.closeAll();
    if (rc != 0)
        return rc;

    childTableAdd(pid);
    return wait != 0 ? utlprocesswait(pid) : pid;
}

int32_t utlprocessv(const char* const* argv, int32_t wait)
{
    if (int32_t st = childTableEnsure(); st != 0)
        return st;
    if (argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0')
        return EINVAL;
    pid_t pid = 0;
    int rc = 0;
    try {
        std::vector<std::string> args;
        for (const char* const* a = argv; *a != nullptr; ++a)
            args.emplace_back(*a);
        rc = spawnChild(args, ChildStreams{}, pid);
    } catch (const std::bad_alloc&) {
        rc = ENOMEM;
    }
    if (rc != 0)
        return rc;
    childTableAdd(pid);
    return wait != 0 ? utlprocesswait(pid) : pid;
}

int32_t utlprocesswait(int32_t process)
{
    // 0 and negative numbers would wait for any child or a process group.
    if (process <= 0)
        return ECHILD;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno;

    const bool ended = awaitEnd(process);
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(process, &status, 0);
    } while (r < 0 && errno == EINTR);
    const int error = errno;

    int32_t tuple[kTupleLength];
    if (childTableFind(process, tuple)) {
        if (tuple[1] >= 0)
            ::close(tuple[1]);
        if (tuple[2] >= 0)
            ::close(tuple[2]);
        if (tuple[3] >= 0 && tuple[3] != tuple[2])
            ::close(tuple[3]);
    }
    if (r < 0)
        return error;
    return utlprocessexitresult(ended ? exitCodeOf(status) : kConsoleInterrupt);
}

int32_t utlprocessexitresult(uint32_t exitCode)
{
    if (exitCode == kConsoleInterrupt)
        return kInterruptedResult;
    if (exitCode > kLargestPlainExitCode)
        return kExitCodeTooLarge;
    return static_cast<int32_t>(exitCode);
}
