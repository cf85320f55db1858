// k7import DECK DATABASE [LOG]: reads a solver deck and imports its model
// into a model database through the library's import entry. The import
// log goes to LOG, or to DATABASE.log; what the reader leaves out is
// written there first, as "WARNING:" lines, and on standard error.
//
// On success it prints what the database holds afterwards, read back
// through the library, and what the deck named that the database did not
// gain.
//
// Exit codes: 0 the import ran and reported no failure; 1 the database
// could not be had, the deck's job could not be looked for, the import
// could not be started, reported a failure (counted by the library as it
// logged it), or was ended by the library (one line on standard error
// names the database and the log); 2 wrong arguments, a malformed or empty
// deck, a log that cannot be written, is not a file, or is the database,
// a file the engine writes beside it, or a file of the deck, a file that is
// not the engine's journal (or write-ahead log) at the journal's (or log's)
// name of a database not made yet, or a deck whose job the database has
// (the database is then not touched); 3 the import ran but its log could
// not be written whole (a full file system): the database keeps its last
// commit; 4 the run ran out
// of memory (one line says so): a database it made is gone, an existing one
// keeps its last commit, and a log it made is gone.
#include "messages_beside.h"

#include "deck_reader/deck.h"
#include "deck_reader/reader_model.h"
#include "deck_reader/text_copy.h"

#include "feak7/database_entry.h"
#include "feak7/import_entry.h"

#include <fcntl.h>
#include <malloc.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int kExitImportFailed = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitLogLost = 3;
constexpr int kExitOutOfMemory = 4;
// A file name's limit, less the journal's suffix.
constexpr size_t kLongestDatabaseFileName = 255 - 8;

// The path that opening path for writing creates: a symbolic link that
// names no file yet is followed to where it points.
std::filesystem::path Written(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::path at = fs::absolute(path, ignored);
    // A bound, as the system has, against links that name each other.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(at, ignored)); ++hops)
    {
        const fs::path target = fs::read_symlink(at, ignored);
        if (target.empty())
            break;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return fs::weakly_canonical(at, ignored);
}

// Two paths of one file: the same file where both exist, else the same
// path once made absolute and normal, links followed.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error))
        return std::filesystem::equivalent(a, b, error);
    return Written(a) == Written(b);
}

// Whether path is a file the engine writes beside the database: its
// journals, and the temporary file of a database being made.
bool BesideDatabase(const std::string& path, const std::string& database)
{
    const std::filesystem::path at = Written(path), target = Written(database);
    if (at.parent_path() != target.parent_path())
        return false;
    const std::string name = at.filename().string(), base = target.filename().string();
    for (const char* suffix : {"-journal", "-wal", "-shm", ".new-"})
        if (name.compare(0, base.size() + std::strlen(suffix), base + suffix) == 0 &&
            (std::strcmp(suffix, ".new-") == 0 || name.size() == base.size() + std::strlen(suffix)))
            return true;
    return false;
}

// Removes the file at path when it is still the one open as fd: a file this
// run made and will not use.
void RemoveMade(int fd, const std::string& made)
{
    struct stat open {}, named {};
    if (!made.empty() && ::fstat(fd, &open) == 0 && ::lstat(made.c_str(), &named) == 0 &&
        open.st_dev == named.st_dev && open.st_ino == named.st_ino)
        ::unlink(made.c_str());
}

// What this run made, so that a run that runs out of memory leaves none of
// it; every name is made before it is needed. Static: the library's
// termination hook reads it while the process ends.
struct MadeFiles
{
    std::string database;
    // Whether a file was at the database's path when the run started.
    bool databaseThere = false;
    // The database this run made, as a file that is still the one it made.
    bool databaseMade = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string journal;
    // The log, open as logFd, and its path where this run made it.
    std::string log;
    int logFd = -1;
    std::string madeLog;
    // What the run was doing; whether the import was committed by then.
    const char* doing = "while the deck was read";
    bool committed = false;
};

MadeFiles& Made()
{
    static MadeFiles made;
    return made;
}

// The database at path is this run's: a run that ends out of memory
// removes it with its journal.
void NoteDatabaseMade(const std::string& path)
{
    MadeFiles& made = Made();
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
    {
        made.device = st.st_dev;
        made.inode = st.st_ino;
        made.databaseMade = true;
    }
}

// The one line of a run out of memory, once nothing it made is left; its
// exit code.
int OutOfMemory() noexcept
{
    MadeFiles& made = Made();
    const char* database = made.database.c_str();
    struct stat st {};
    if (made.databaseMade && ::lstat(database, &st) == 0 && st.st_dev == made.device && st.st_ino == made.inode)
    {
        // The journal first: the database is this run's, and so is a journal beside it.
        ::unlink(made.journal.c_str());
        ::unlink(database);
    }
    if (made.logFd >= 0)
        RemoveMade(made.logFd, made.madeLog);
    // Before the names are had, there is nothing to say of them.
    if (*database == '\0')
        std::fprintf(stderr, "k7import: the run ran out of memory %s\n", made.doing);
    else if (made.committed)
        std::fprintf(stderr, "k7import: the run ran out of memory %s; the import is committed to %s\n", made.doing,
                     database);
    else
        std::fprintf(stderr, "k7import: the run ran out of memory %s; %s %s\n", made.doing, database,
                     made.databaseThere ? "keeps its last commit" : "is not made");
    return kExitOutOfMemory;
}

// The log, opened once: without blocking (a pipe without a reader fails
// rather than holding the run), and refused unless what was opened is a
// file. -1 when it cannot be opened, -2 when it is not a file. A log that
// is not there yet is made where its links lead, never through a link
// (O_EXCL), so that *made names a file this run knows it made.
int OpenLog(const std::string& path, std::string* made)
{
    constexpr int kFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = -1;
    // A bound against a name that keeps appearing and going.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        fd = ::open(path.c_str(), kFlags);
        if (fd >= 0 || errno != ENOENT)
            break;
        const std::string at = Written(path).string();
        fd = ::open(at.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0)
            *made = at;
        else if (errno != EEXIST)
            break;
    }
    if (fd < 0)
        return errno == ENXIO ? -2 : -1;  // ENXIO: a pipe nobody reads
    struct stat st {};
    const bool file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const int flags = file ? ::fcntl(fd, F_GETFL) : -1;
    if (!file || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        RemoveMade(fd, *made);
        ::close(fd);
        made->clear();
        return file ? -1 : -2;
    }
    return fd;
}

bool WriteAll(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();)
    {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Whether the open log is the file at path.
bool IsOpenFile(int fd, const std::string& path)
{
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Whether the open log is a file the engine writes beside the database,
// whatever name it was opened by: one of the names the engine gives it
// now, or the name the system has for what was opened.
bool IsOpenBesideDatabase(int fd, const std::string& database)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (IsOpenFile(fd, database + suffix))
            return true;
    std::error_code error;
    const std::filesystem::path opened = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return !error && BesideDatabase(opened.string(), database);
}

// A database that is not there when the run starts is written from the
// template on a thread of its own while the deck is read. It takes its name
// only once the deck is read and checked; a run refused before removes it.
class DatabaseAhead
{
public:
    explicit DatabaseAhead(const std::string& path)
    {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT)
            return;
        try
        {
            worker_ = std::thread([this, path] {
                // Nothing leaves the thread: without its database the run
                // makes one when it needs it.
                try
                {
                    K7PrepareDatabase(path.c_str(), &prepared_);
                }
                catch (...)
                {
                    prepared_ = nullptr;
                }
            });
        }
        catch (const std::system_error&)
        {
            // Without a thread the database is made when it is needed.
        }
    }
    ~DatabaseAhead() { GiveUp(); }
    DatabaseAhead(const DatabaseAhead&) = delete;
    DatabaseAhead& operator=(const DatabaseAhead&) = delete;

    // Before the library is used on this thread.
    void Wait()
    {
        if (worker_.joinable())
            worker_.join();
    }
    void GiveUp()
    {
        if (K7PreparedDatabase* prepared = Take())
            K7GiveUpDatabase(prepared);
    }
    // The database written, once; null when it could not be.
    K7PreparedDatabase* Take()
    {
        Wait();
        K7PreparedDatabase* prepared = prepared_;
        prepared_ = nullptr;
        return prepared;
    }

private:
    std::thread worker_;
    K7PreparedDatabase* prepared_ = nullptr;
};

// A missing database is made from the template (written ahead where it
// could be); anything else at the path that is not a file is refused. 0, or
// the run's exit code.
int ensure_database(const std::string& path, DatabaseAhead& ahead)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error))
    {
        ahead.GiveUp();
        return 0;
    }
    if (std::filesystem::exists(path, error))
    {
        ahead.GiveUp();
        std::fprintf(stderr, "k7import: %s: not a database file\n", path.c_str());
        return kExitImportFailed;
    }
    K7PreparedDatabase* prepared = ahead.Take();
    Made().doing = "while the database was made";
    int status = prepared ? K7PutDatabaseInPlace(prepared) : K7CreateDatabase(path.c_str());
    if (status == 0)
        NoteDatabaseMade(path);
    if (status == K7OutOfMemory)
        return OutOfMemory();
    if (status == K7CreateJournalNameTaken || status == K7CreateLogNameTaken)
    {
        const bool journal = status == K7CreateJournalNameTaken;
        std::fprintf(stderr, "k7import: %s%s: a file that is not the engine's %s stands where the %s of the new "
                             "database %s goes; it is left as it is\n",
                     path.c_str(), journal ? "-journal" : "-wal", journal ? "journal" : "write-ahead log",
                     journal ? "journal" : "log", path.c_str());
        return kExitBadInput;
    }
    if (status != 0)
    {
        std::fprintf(stderr, "k7import: %s: the database could not be created (status %d)\n",
                     path.c_str(), status);
        return kExitImportFailed;
    }
    return 0;
}

// The line that a library failure ending the process leaves.
void ReportEnd(int exitCode, void*)
{
    if (K7ImportRanOutOfMemory())
        std::exit(OutOfMemory());
    const MadeFiles& made = Made();
    std::fprintf(stderr, "k7import: the import of %s ended early (status %d); the database keeps its last commit; see %s\n",
                 made.database.c_str(), exitCode, made.log.c_str());
    std::exit(kExitImportFailed);
}

std::string Counted(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What the deck named of each family, as the import was handed it.
K7DatabaseCounts Named(const deck::Deck& parsed)
{
    K7DatabaseCounts named{};
    named.nodes = static_cast<int>(parsed.nodes.size());
    named.elements = static_cast<int>(parsed.elements.size());
    named.groups = static_cast<int>(parsed.nsets.size() + parsed.elsets.size());
    named.materials = static_cast<int>(parsed.materials.size());
    named.properties = static_cast<int>(parsed.sections.size());
    named.loadsAndBcs =
        static_cast<int>(parsed.nodalLoads.size() + parsed.pressures.size() + 2 * parsed.contactPairs.size());
    named.mpcs = static_cast<int>(parsed.equations.size());
    named.steps = static_cast<int>(parsed.steps.size());
    return named;
}

// The summary: what the database holds, then each family of which the
// database gained less than the deck named.
void PrintSummary(const std::string& database, const std::string& log, const K7DatabaseCounts& named,
                  const K7DatabaseCounts& before, const K7DatabaseCounts& after)
{
    std::printf("k7import: %s holds %s, %s, %s, %s, %s, %s, %s, %s (log %s)\n", database.c_str(),
                Counted(after.nodes, "node", "nodes").c_str(), Counted(after.elements, "element", "elements").c_str(),
                Counted(after.groups, "group", "groups").c_str(),
                Counted(after.materials, "material", "materials").c_str(),
                Counted(after.properties, "property", "properties").c_str(),
                Counted(after.loadsAndBcs, "load or boundary condition", "loads and boundary conditions").c_str(),
                Counted(after.mpcs, "MPC", "MPCs").c_str(), Counted(after.steps, "step", "steps").c_str(),
                log.c_str());
    struct Family
    {
        int K7DatabaseCounts::*count;
        const char* what;
    };
    static const Family kFamilies[] = {
        {&K7DatabaseCounts::nodes, "nodes"},
        {&K7DatabaseCounts::elements, "elements"},
        {&K7DatabaseCounts::groups, "node and element sets"},
        {&K7DatabaseCounts::materials, "materials"},
        {&K7DatabaseCounts::properties, "sections"},
        {&K7DatabaseCounts::loadsAndBcs, "loads and boundary conditions"},
        {&K7DatabaseCounts::mpcs, "equations"},
        {&K7DatabaseCounts::steps, "steps"},
    };
    for (const Family& family : kFamilies)
    {
        const int gained = after.*family.count - before.*family.count;
        if (gained >= named.*family.count)
            continue;
        std::string why;
        if (family.count == &K7DatabaseCounts::groups)
            why = ": sets of one name (an NSET and an ELSET) are one group, and a set whose name the "
                  "database has already joins that group";
        std::printf("k7import: the deck named %d %s, the database gained %d%s\n", named.*family.count,
                    family.what, gained, why.c_str());
    }
}

// Tests change what the log's path names between its checks and its open:
// with K7IMPORT_TEST_PAUSE_FD naming a socket, the run sends a byte on it
// there and waits for one back.
void PauseForTest()
{
    const char* fd = std::getenv("K7IMPORT_TEST_PAUSE_FD");
    if (fd == nullptr)
        return;
    char byte = 'p';
    const int socket = std::atoi(fd);
    if (::write(socket, &byte, 1) != 1 || ::read(socket, &byte, 1) != 1)
        std::fprintf(stderr, "k7import: the test's pause failed\n");
}

int Usage()
{
    std::fprintf(stderr, "usage: k7import DECK DATABASE [LOG]\n");
    return kExitBadInput;
}

} // namespace

namespace {

// Set once the summary is written: the process ends then, and the model's
// millions of objects, memory alone, go with it rather than one by one. A
// global holds it, so that a leak check sees it held.
deck::ReaderModel* volatile modelKeptToTheEnd = nullptr;

int Run(int argc, char** argv)
{
    tools::UseMessagesBesideProgram();
    std::string deckPath = argv[1];
    std::string database = argv[2];
    std::string log = argc == 4 ? argv[3] : database + ".log";
    MadeFiles& made = Made();
    made.database = database;
    made.journal = database + "-journal";
    made.log = log;
    struct stat there {};
    made.databaseThere = ::lstat(database.c_str(), &there) == 0 || errno != ENOENT;
    if (database.empty() || database.size() >= deck::kDatabaseNameBuffer)
    {
        std::fprintf(stderr, "k7import: the database name must have 1 to %zu characters\n",
                     deck::kDatabaseNameBuffer - 1);
        return kExitBadInput;
    }
    // The engine writes its journal beside the database, named after it: a
    // file name without room for "-journal" could be made but never committed to.
    if (const std::string fileName = std::filesystem::path(database).filename().string();
        fileName.size() > kLongestDatabaseFileName)
    {
        std::fprintf(stderr,
                     "k7import: %s: the file name has %zu characters; the engine's journal beside it leaves room "
                     "for %zu\n",
                     database.c_str(), fileName.size(), kLongestDatabaseFileName);
        return kExitBadInput;
    }

    // The whole deck is read and checked before the database is touched.
    DatabaseAhead ahead(database);
    deck::Deck parsed;
    std::vector<std::string> warnings;
    try
    {
        parsed = deck::ParseDeckFile(deckPath, &warnings);
        ahead.Wait();
    }
    catch (const std::bad_alloc&)
    {
        throw;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "k7import: %s\n", error.what());
        return kExitBadInput;
    }
    if (parsed.nodes.empty() && parsed.elements.empty())
    {
        std::fprintf(stderr, "k7import: %s: the deck has no nodes and no elements\n",
                     deckPath.c_str());
        return kExitBadInput;
    }

    // The log must not be the database, under any spelling of its path.
    if (SameFile(log, database))
    {
        std::fprintf(stderr, "k7import: the log %s is the database %s\n", log.c_str(), database.c_str());
        return kExitBadInput;
    }
    // Nor a file the engine writes, renames or removes beside it.
    if (BesideDatabase(log, database))
    {
        std::fprintf(stderr, "k7import: the log %s is a file the database engine writes beside %s\n", log.c_str(),
                     database.c_str());
        return kExitBadInput;
    }
    // Nor a file of the deck, which the log would be appended to.
    for (const std::string& file : parsed.files)
        if (SameFile(log, file))
        {
            std::fprintf(stderr, "k7import: the log %s is the deck file %s\n", log.c_str(), file.c_str());
            return kExitBadInput;
        }
    PauseForTest();
    std::string madeLog;
    const int logFd = OpenLog(log, &madeLog);
    if (logFd == -2)
    {
        std::fprintf(stderr, "k7import: %s: the log must be a file\n", log.c_str());
        return kExitBadInput;
    }
    if (logFd < 0)
    {
        std::fprintf(stderr, "k7import: %s: the log cannot be written\n", log.c_str());
        return kExitBadInput;
    }
    made.logFd = logFd;
    made.madeLog = madeLog;
    made.doing = "before the import";
    // A run refused from here on leaves no log that it made.
    const auto refuse = [&](int code) {
        RemoveMade(logFd, madeLog);
        return code;
    };
    // What was opened is checked again: the name may have changed since.
    if (IsOpenFile(logFd, database))
    {
        std::fprintf(stderr, "k7import: the log %s is the database %s\n", log.c_str(), database.c_str());
        return refuse(kExitBadInput);
    }
    if (IsOpenBesideDatabase(logFd, database))
    {
        std::fprintf(stderr, "k7import: the log %s is a file the database engine writes beside %s\n", log.c_str(),
                     database.c_str());
        return refuse(kExitBadInput);
    }
    for (const std::string& file : parsed.files)
        if (IsOpenFile(logFd, file))
        {
            std::fprintf(stderr, "k7import: the log %s is the deck file %s\n", log.c_str(), file.c_str());
            return refuse(kExitBadInput);
        }
    // The import ends the process at a job name the database has: a deck of
    // the same file name is refused before anything is written. A check that
    // cannot run (the database held, unreadable) stops the run: importing
    // then could clash with every item of an earlier import of the deck.
    const std::string job = deck::JobName(parsed);
    std::error_code error;
    if (std::filesystem::is_regular_file(database, error))
    {
        int jobFound = 0;
        const int status = K7FindJob(database.c_str(), static_cast<int>(deck::ModelSettings{}.analysisCode),
                                     job.c_str(), &jobFound);
        if (status == K7OutOfMemory)
            return OutOfMemory();
        if (status != 0)
        {
            std::fprintf(stderr,
                         "k7import: %s: the database cannot be read to look for the job %s (status %d); the deck "
                         "is not imported\n",
                         database.c_str(), job.c_str(), status);
            return refuse(kExitImportFailed);
        }
        if (jobFound)
        {
            std::fprintf(stderr,
                         "k7import: %s holds the job %s already, from a deck of the same file name; the deck is "
                         "not imported\n",
                         database.c_str(), job.c_str());
            return refuse(kExitBadInput);
        }
    }

    // The reader's warnings open this run's part of the log, before the
    // import's own lines.
    std::string warningLines;
    for (const std::string& warning : warnings)
    {
        std::fprintf(stderr, "k7import: warning: %s\n", warning.c_str());
        warningLines += "WARNING: " + warning + "\n";
    }
    if (!WriteAll(logFd, warningLines))
    {
        std::fprintf(stderr, "k7import: %s: the log cannot be written\n", log.c_str());
        return refuse(kExitBadInput);
    }
    // The import appends to the file opened here, whatever its name names
    // by now (by its name only where the system has no such path for it).
    std::string openLog = "/proc/self/fd/" + std::to_string(logFd);
    if (!IsOpenFile(logFd, openLog))
        openLog = log;

    const K7DatabaseCounts named = Named(parsed);
    // The model takes the deck's connectivity and holds the mesh and the
    // sets' members: the deck's copies are given back before the import
    // needs its memory.
    made.doing = "while the model was made";
    auto model = std::make_unique<deck::ReaderModel>(std::move(parsed), database);
    made.doing = "before the import";
    // Assigning an empty vector, not {} (which keeps the capacity).
    parsed.nodes = decltype(parsed.nodes)();
    parsed.elements = decltype(parsed.elements)();
    parsed.nodeById = deck::IdIndex();
    parsed.elementById = deck::IdIndex();
    for (std::vector<deck::Set>* sets : {&parsed.nsets, &parsed.elsets})
        for (deck::Set& set : *sets)
            set.ids = std::vector<int32_t>();
    for (deck::Section& section : parsed.sections)
        section.elements = std::vector<int32_t>();
    // Pages that the reader's smaller blocks leave free at the heap's top go
    // back to the system rather than stay resident through the import.
    malloc_trim(0);
    // The database is not had: the log holds at most the warnings, which
    // standard error has too.
    if (const int refused = ensure_database(database, ahead); refused != 0)
        return refuse(refused);
    made.doing = "before the import";
    K7SetTerminationHook(ReportEnd, nullptr);
    K7DatabaseCounts before{};
    if (int status = K7ReadDatabaseCounts(database.c_str(), &before); status != 0)
    {
        if (status == K7OutOfMemory)
            return OutOfMemory();
        std::fprintf(stderr, "k7import: %s: the database cannot be opened (status %d)\n", database.c_str(), status);
        return kExitImportFailed;
    }

    CK7fea entry;
    IFMFeaModel* target = nullptr;
    if (entry.CreateObject(&target) != 0 || !target)
    {
        std::fprintf(stderr, "k7import: the import could not be started\n");
        return kExitImportFailed;
    }
    // The exit code comes from what the library returned and counted, never
    // from the log's words: deck text and other runs' lines are in the log too.
    made.doing = "during the import";
    const int result = entry.ReadFeaModel(model.get(), openLog.data());
    // What the import committed is the user's: nothing of it goes now.
    made.doing = "after the import";
    made.databaseMade = false;
    made.databaseThere = true;
    made.logFd = -1;
    made.committed = result == 0;
    // The run's account is the log: one that lost lines (a full file system)
    // fails the run, whatever the import did.
    if (!K7ImportLogWritten())
    {
        std::fprintf(stderr,
                     "k7import: %s: the log could not be written whole; the database keeps its last commit\n",
                     log.c_str());
        return kExitLogLost;
    }
    if (result != 0)
    {
        std::fprintf(stderr, "k7import: the import failed; see %s\n", log.c_str());
        return kExitImportFailed;
    }
    if (const int failures = K7ImportFailureCount(); failures > 0)
    {
        std::fprintf(stderr, "k7import: the import reported %d failure%s, first: %s (see %s)\n", failures,
                     failures == 1 ? "" : "s", K7ImportFirstFailure(), log.c_str());
        return kExitImportFailed;
    }
    K7DatabaseCounts after{};
    if (int status = K7ReadDatabaseCounts(database.c_str(), &after); status != 0)
    {
        if (status == K7OutOfMemory)
            return OutOfMemory();
        // The import is committed: a count that cannot be read does not undo it.
        std::fprintf(stderr,
                     "k7import: warning: the import is committed, but %s cannot be read back to count what it "
                     "holds (status %d); see %s\n",
                     database.c_str(), status, log.c_str());
        return 0;
    }
    PrintSummary(database, log, named, before, after);
    modelKeptToTheEnd = model.release();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
        return Usage();
    try
    {
        return Run(argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        return OutOfMemory();
    }
}
