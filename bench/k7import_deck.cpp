// The whole k7import of a brick-block deck beside the library's own import
// of a model of the same size, in one run.
//
// For each n it writes a deck of n x n x n C3D8 bricks on a grid of spacing
// 0.0137 (node and element ids as bench/support/synthetic_model.h numbers
// them), all nodes in the set NALL that the *NODE line names, as most decks
// name one, all elements in the set that the *ELEMENT line names, one
// material, one solid section on the elements' set, the nodes of the bottom
// face as a node set by GENERATE, one boundary on that set and, in a step,
// one force on a top corner; and the same deck without the NSET on *NODE.
// Then, in turn in every run, each in a process of its own:
//   library   build/bench/bench_import_bench --import-only n: the library's
//             import as that benchmark times it (its model of n^3 bricks and
//             its groups made first, its clock around ReadFeaModel alone)
//             and the peak memory it prints;
//   k7import  build/tools/k7import on the deck into a new database, timed
//             wall-clock from spawn to exit, its peak the child's ru_maxrss;
//   no NALL   k7import on the deck without the node set, timed alike, so that
//             the set's share of the time and the peak is the difference
//             within a run;
//   reader    k7import on a deck that includes the deck and then names a
//             set that does not exist, so that it stops once the reader has
//             read it all (process start and end included), with a file at
//             the database's name, so that no new database is written from
//             the template while the deck is read.
// The whole k7import's run is also cut into its phases by what it does to
// its directory, seen through inotify on the same clock: the reader ends
// where the log is created, the hand-over (the model made, the deck's copies
// given back) where the database takes its name, and the import with
// k7import's end (the counts read back included). Each phase is a
// difference of one run's own instants, never below zero.
// Medians over the runs are printed with the worst run beside them.
//
// Usage: bench_k7import_deck [--runs R] [n ...]   (default: --runs 5, n 25 50 100)
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/synthetic_model.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr double kSpacing = 0.0137;

void Append(std::string& out, int64_t value)
{
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void Append(std::string& out, double value)
{
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The deck of the block; with nodeSet, *NODE names the set NALL.
bool WriteDeck(int32_t n, const std::string& path, bool nodeSet)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const int64_t s = n + 1;
    std::string out;
    out.reserve(1 << 20);
    bool ok = true;
    auto flush = [&](bool always) {
        if (always || out.size() > (1u << 20) - 256)
        {
            ok = ok && std::fwrite(out.data(), 1, out.size(), file) == out.size();
            out.clear();
        }
    };
    out += nodeSet ? "*HEADING\nBrick block\n*NODE, NSET=NALL\n" : "*HEADING\nBrick block\n*NODE\n";
    for (int64_t k = 0; k < s; ++k)
        for (int64_t j = 0; j < s; ++j)
            for (int64_t i = 0; i < s; ++i)
            {
                Append(out, 1 + i + s * j + s * s * k);
                for (int64_t c : {i, j, k})
                {
                    out += ", ";
                    Append(out, static_cast<double>(c) * kSpacing);
                }
                out += '\n';
                flush(false);
            }
    out += "*ELEMENT, TYPE=C3D8, ELSET=EALL\n";
    synth::Grid grid;
    grid.n = n;
    const int64_t elements = int64_t{n} * n * n;
    for (int64_t e = 1; e <= elements; ++e)
    {
        int32_t nodes[8];
        grid.ElementNodes(static_cast<int32_t>(e), nodes);
        Append(out, e);
        for (int32_t node : nodes)
        {
            out += ", ";
            Append(out, int64_t{node});
        }
        out += '\n';
        flush(false);
    }
    out += "*NSET, NSET=BOTTOM, GENERATE\n1, ";
    Append(out, s * s);
    out += ", 1\n*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n"
           "*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL\n*BOUNDARY\nBOTTOM, 1, 3\n"
           "*STEP\n*STATIC\n*CLOAD\n";
    Append(out, s * s * s);
    out += ", 3, -1000.\n*END STEP\n";
    flush(true);
    // On disk before any child runs: the file system's writeback of the
    // decks would otherwise stall the first child's commit sync in each set.
    ok = ok && std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
    return std::fclose(file) == 0 && ok;
}

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

struct Measure
{
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
    std::vector<std::string> output;  // the child's standard output
    // The whole k7import's phases: where the reader ended and where the
    // hand-over ended, from the start (negative when not seen).
    double readerEnd = -1, handOverEnd = -1;
    // Minor page faults of the process (its threads' too): at those two
    // instants, and in all.
    double readerFaults = -1, handOverFaults = -1, faults = 0;
};

// The minor page faults of process pid so far (every thread's), from
// /proc; -1 when they cannot be read.
double MinorFaults(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // After the command's closing parenthesis: state, then the numbers; the
    // minor faults are the tenth field of the line.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    const char* at = text.c_str() + close + 2;
    char state = 0;
    long long ppid, pgrp, session, tty, tpgid;
    unsigned long long flags, minflt;
    if (std::sscanf(at, "%c %lld %lld %lld %lld %lld %llu %llu", &state, &ppid, &pgrp, &session, &tty, &tpgid,
                    &flags, &minflt) != 8)
        return -1;
    return static_cast<double>(minflt);
}

// program ARGS in a child, its standard output into a file of dir, its
// standard error to /dev/null; its exit status must be expected. watch,
// when given, is called with each name created in dir, while the child
// runs, the seconds from the spawn to when it was seen and the child.
Measure Run(const std::vector<std::string>& args, const std::string& dir, int expected,
            const std::function<void(const std::string&, double, pid_t)>& watch = nullptr)
{
    Measure m;
    const std::string out = dir + "/stdout.txt";
    int notify = -1;
    if (watch)
    {
        notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notify < 0 || inotify_add_watch(notify, dir.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
        {
            if (notify >= 0)
                close(notify);
            return m;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        if (notify >= 0)
            close(notify);
        return m;
    }
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    // With a watch, the events are read as they come (a poll of 1 ms between
    // looks for the child's end); without one, the wait blocks.
    while ((ended = wait4(child, &status, notify >= 0 ? WNOHANG : 0, &usage)) == 0)
    {
        pollfd events{notify, POLLIN, 0};
        if (poll(&events, 1, 1) <= 0)
            continue;
        const double seen = Seconds(start, Clock::now());
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(notify, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    watch(event->name, seen, child);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
    }
    const auto end = Clock::now();
    if (notify >= 0)
        close(notify);
    if (ended != child)
        return m;
    m.seconds = Seconds(start, end);
    m.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    m.faults = static_cast<double>(usage.ru_minflt);
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == expected;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        m.output.push_back(line);
    return m;
}

// k7import DECK DATABASE LOG; with phases, the whole run cut where the log
// is created and where the database takes its name. Without, a file stands
// at the database's name, so that no database is written while the deck is
// read (the reader's run, which the deck's last line stops, reads alone).
Measure RunK7import(const std::string& deck, const std::string& dir, int expected, bool phases)
{
    const std::string database = dir + "/block.db", log = dir + "/block.log";
    std::error_code ignored;
    fs::remove(database, ignored);
    fs::remove(log, ignored);
    std::vector<std::string> args = {F7_BUILD_DIR "/tools/k7import", deck, database, log};
    if (!phases)
    {
        std::ofstream(database).close();
        Measure m = Run(args, dir, expected);
        fs::remove(database, ignored);
        return m;
    }
    double logSeen = -1, databaseSeen = -1, logFaults = -1, databaseFaults = -1;
    const auto watch = [&](const std::string& name, double at, pid_t child) {
        if (name == "block.log" && logSeen < 0)
        {
            logSeen = at;
            logFaults = MinorFaults(child);
        }
        // The database is written under a temporary name beside it while the
        // deck is read, and takes its own name once the model is made.
        if (name == "block.db" && databaseSeen < 0)
        {
            databaseSeen = at;
            databaseFaults = MinorFaults(child);
        }
    };
    Measure m = Run(args, dir, expected, watch);
    m.readerEnd = logSeen;
    m.handOverEnd = databaseSeen;
    m.readerFaults = logFaults;
    m.handOverFaults = databaseFaults;
    m.ok = m.ok && logSeen >= 0 && databaseSeen >= logSeen && m.seconds >= databaseSeen;
    return m;
}

// bench_import_bench --import-only n: its import line's seconds and its
// peak memory.
Measure RunLibrary(int32_t n, const std::string& dir)
{
    Measure m = Run({F7_BUILD_DIR "/bench/bench_import_bench", "--import-only", std::to_string(n)}, dir, 0);
    bool seconds = false, peak = false, completed = false;
    for (const std::string& line : m.output)
    {
        if (line.rfind("  import ", 0) == 0)
            seconds = std::sscanf(line.c_str(), " import %lf s", &m.seconds) == 1;
        if (const size_t at = line.find("peak memory "); at != std::string::npos && line.rfind("peak memory of", 0) != 0)
            peak = std::sscanf(line.c_str() + at, "peak memory %lf MB", &m.peakMb) == 1;
        completed = completed || line.find("completed, 0 ERROR") != std::string::npos;
    }
    m.ok = m.ok && seconds && peak && completed;
    return m;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t h = values.size() / 2;
    return values.empty() ? 0 : values.size() % 2 ? values[h] : (values[h - 1] + values[h]) / 2;
}

double Worst(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// A figure over the runs: its median and its worst (largest) run.
struct Figure
{
    std::vector<double> runs;
    void add(double value) { runs.push_back(value); }
    double median() const { return Median(runs); }
    double worst() const { return Worst(runs); }
};

struct SizeResult
{
    int32_t n = 0;
    double deckMb = 0;
    Figure library, whole, reader, libraryPeak, wholePeak, readerPeak;
    // The deck without NALL, and what the set adds within each run: its
    // time, by phase, and its peak.
    Figure plain, plainPeak, setSeconds, setReader, setHandOver, setImport, setPeak;
    Figure phaseReader, phaseHandOver, phaseImport;
    Figure faultsReader, faultsHandOver, faultsImport, faultsWhole, faultsLibrary;
    Figure wholeRatio, readerRatio, peakRatio;
    std::string summary;
    bool ok = true;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("K7_MESSAGES_DATABASE_NAME", F7_BUILD_DIR "/data/messages.database", 0);
    int runs = 5;
    std::vector<int32_t> sizes;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::atoi(argv[i]) > 0)
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {25, 50, 100};

    std::vector<SizeResult> results;
    for (int32_t n : sizes)
    {
        std::string dir = (fs::temp_directory_path() / "k7deckbench.XXXXXX").string();
        if (mkdtemp(dir.data()) == nullptr)
            return 1;
        const std::string deck = dir + "/block.inp", plainDeck = dir + "/block_plain.inp",
                          stopDeck = dir + "/block_stop.inp";
        SizeResult r;
        r.n = n;
        // The reader's run reads the same deck through an include, then a
        // line that it refuses last.
        std::ofstream stop(stopDeck);
        stop << "*INCLUDE, INPUT=block.inp\n*BOUNDARY\nNO_SUCH_SET, 1, 3\n";
        stop.close();
        if (!WriteDeck(n, deck, true) || !WriteDeck(n, plainDeck, false) || !stop)
        {
            std::printf("n = %d: the decks cannot be written in %s\n", n, dir.c_str());
            fs::remove_all(dir);
            continue;
        }
        r.deckMb = static_cast<double>(fs::file_size(deck)) / 1e6;
        for (int run = 0; run < runs; ++run)
        {
            const Measure lib = RunLibrary(n, dir);
            const Measure all = RunK7import(deck, dir, 0, true);
            const Measure plain = RunK7import(plainDeck, dir, 0, true);
            const Measure read = RunK7import(stopDeck, dir, 2, false);
            r.ok = r.ok && lib.ok && all.ok && plain.ok && read.ok;
            for (const std::string& line : all.output)
                if (line.rfind("k7import: ", 0) == 0)
                    r.summary = line;
            r.library.add(lib.seconds);
            r.whole.add(all.seconds);
            r.reader.add(read.seconds);
            r.libraryPeak.add(lib.peakMb);
            r.wholePeak.add(all.peakMb);
            r.readerPeak.add(read.peakMb);
            r.phaseReader.add(all.readerEnd);
            r.phaseHandOver.add(all.handOverEnd - all.readerEnd);
            r.phaseImport.add(all.seconds - all.handOverEnd);
            r.faultsReader.add(all.readerFaults);
            r.faultsHandOver.add(all.handOverFaults - all.readerFaults);
            r.faultsImport.add(all.faults - all.handOverFaults);
            r.faultsWhole.add(all.faults);
            r.faultsLibrary.add(lib.faults);
            r.wholeRatio.add(all.seconds / lib.seconds);
            r.readerRatio.add(read.seconds / lib.seconds);
            r.peakRatio.add(all.peakMb / lib.peakMb);
            r.plain.add(plain.seconds);
            r.plainPeak.add(plain.peakMb);
            r.setSeconds.add(all.seconds - plain.seconds);
            r.setReader.add(all.readerEnd - plain.readerEnd);
            r.setHandOver.add((all.handOverEnd - all.readerEnd) - (plain.handOverEnd - plain.readerEnd));
            r.setImport.add((all.seconds - all.handOverEnd) - (plain.seconds - plain.handOverEnd));
            r.setPeak.add(all.peakMb - plain.peakMb);
        }
        fs::remove_all(dir);
        const int64_t s = n + 1;
        std::printf("n = %d: %lld nodes, %lld elements, deck %.1f MB, %d run(s) in turn, median (worst)%s\n", n,
                    static_cast<long long>(s * s * s), static_cast<long long>(int64_t{n} * n * n), r.deckMb,
                    runs, r.ok ? "" : " -- A RUN FAILED");
        std::printf("  library import %.3f s (%.3f)  whole k7import %.3f s (%.3f)  reader alone %.3f s (%.3f)\n",
                    r.library.median(), r.library.worst(), r.whole.median(), r.whole.worst(), r.reader.median(),
                    r.reader.worst());
        std::printf("  whole k7import's phases: reader %.3f s (%.3f), hand-over %.3f s (%.3f), import and "
                    "counts %.3f s (%.3f)\n",
                    r.phaseReader.median(), r.phaseReader.worst(), r.phaseHandOver.median(),
                    r.phaseHandOver.worst(), r.phaseImport.median(), r.phaseImport.worst());
        std::printf("  minor page faults (a huge page is one): k7import %.0f (%.0f): reader %.0f, hand-over %.0f, "
                    "import and counts %.0f; bench_import_bench's process, its model's making included, %.0f (%.0f)\n",
                    r.faultsWhole.median(), r.faultsWhole.worst(), r.faultsReader.median(), r.faultsHandOver.median(),
                    r.faultsImport.median(), r.faultsLibrary.median(), r.faultsLibrary.worst());
        std::printf("  peak memory: library %.1f MB (%.1f), k7import %.1f MB (%.1f), reader %.1f MB (%.1f)\n",
                    r.libraryPeak.median(), r.libraryPeak.worst(), r.wholePeak.median(), r.wholePeak.worst(),
                    r.readerPeak.median(), r.readerPeak.worst());
        std::printf("  without NALL on *NODE: whole k7import %.3f s (%.3f), peak %.1f MB (%.1f); NALL's share, "
                    "within each run: %.3f s (%.3f) = %.0f %% of the whole k7import (reader %.3f s, hand-over %.3f "
                    "s, import and counts %.3f s), %.1f MB (%.1f) = %.0f %% of its peak\n",
                    r.plain.median(), r.plain.worst(), r.plainPeak.median(), r.plainPeak.worst(),
                    r.setSeconds.median(), r.setSeconds.worst(), 100 * r.setSeconds.median() / r.whole.median(),
                    r.setReader.median(), r.setHandOver.median(), r.setImport.median(), r.setPeak.median(),
                    r.setPeak.worst(), 100 * r.setPeak.median() / r.wholePeak.median());
        std::printf("  k7import / library = %.2f (worst %.2f; target <= 1.3, worst <= 1.5); reader / library = "
                    "%.2f (worst %.2f); peak k7import / library = %.2f (worst %.2f; target <= 1.15)\n",
                    r.wholeRatio.median(), r.wholeRatio.worst(), r.readerRatio.median(), r.readerRatio.worst(),
                    r.peakRatio.median(), r.peakRatio.worst());
        std::printf("  %s\n", r.summary.c_str());
        results.push_back(r);
    }
    const SizeResult* mid = nullptr;
    const SizeResult* large = nullptr;
    for (const SizeResult& r : results)
    {
        mid = r.n == 50 ? &r : mid;
        large = r.n == 100 ? &r : large;
    }
    if (mid && large)
        std::printf("scaling n = 100 / n = 50: k7import time %.2f, library time %.2f, k7import peak %.2f "
                    "(target <= 9.6 for 8 x the elements)\n",
                    large->whole.median() / mid->whole.median(), large->library.median() / mid->library.median(),
                    large->wholePeak.median() / mid->wholePeak.median());
    for (const SizeResult& r : results)
        if (r.n == 100)
            std::printf("peak memory of k7import at n = 100: %.1f MB at worst (target < 1024)\n",
                        r.wholePeak.worst());
    return 0;
}
