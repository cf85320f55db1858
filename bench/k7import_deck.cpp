// The whole k7import of a brick-block deck beside the library's own import
// of the same model, in one run.
//
// For each n it writes a deck of n x n x n C3D8 bricks on a grid of spacing
// 0.0137 (node and element ids as bench/support/synthetic_model.h numbers
// them), one material, one solid section on the elements' set, the nodes of
// the bottom face as a node set by GENERATE, one boundary on that set and,
// in a step, one force on a top corner. Then, in turn in every run:
//   library   the library's import of the synthetic block of the same n (the
//             peer: bench_import_bench's model) in a child process;
//   k7import  build/tools/k7import on the deck into a new database;
//   reader    k7import on a deck that includes the same deck and then names a
//             set that does not exist, so that it stops once the reader has
//             read it all.
// The peer's model has the deck's two groups (the node set and the
// elements' set EALL); it has no force, which acts on one node.
// Each is timed wall-clock and its peak memory is the child's ru_maxrss.
// The hand-over is what the whole k7import takes beyond the reader and the
// library: k7import - reader - library. Medians over the runs are printed
// with the ratios of the targets and the worst run of each.
//
// Usage: bench_k7import_deck [--runs R] [n ...]   (default: --runs 1, n 25 50 100)
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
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
#include <string>
#include <vector>

#include "feak7/import_entry.h"
#include "db/template/template_database.h"
#include "support/synthetic_model.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr double kSpacing = 0.0137;

struct Measure
{
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
    std::string output;  // k7import's standard output
};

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

// The deck of the block.
bool WriteDeck(int32_t n, const std::string& path)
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
    out += "*HEADING\nBrick block\n*NODE\n";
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
    return std::fclose(file) == 0 && ok;
}

double PeakMbOf(const rusage& usage)
{
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The end of a child started at start: its time, its peak memory, and
// whether it ended with the expected status.
Measure Waited(pid_t child, Clock::time_point start, int expected)
{
    Measure m;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.peakMb = PeakMbOf(usage);
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == expected;
    return m;
}

// k7import DECK DATABASE LOG in a child; its exit status must be expected.
Measure RunK7import(const std::string& deck, const std::string& dir, int expected)
{
    Measure m;
    const std::string database = dir + "/block.db", log = dir + "/block.log", out = dir + "/stdout.txt";
    std::error_code ignored;
    fs::remove(database, ignored);
    fs::remove(log, ignored);
    const std::string program = F7_BUILD_DIR "/tools/k7import";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(deck.c_str()),
                               const_cast<char*>(database.c_str()), const_cast<char*>(log.c_str()), nullptr};
    pid_t child = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return m;
    m = Waited(child, start, expected);
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("k7import: ", 0) == 0)
            m.output = line;
    return m;
}

// The library's import of the synthetic block in a child of its own.
Measure RunLibrary(int32_t n, const std::string& dir)
{
    Measure m;
    const std::string database = dir + "/library.db", log = dir + "/library.log";
    std::error_code ignored;
    fs::remove(database, ignored);
    fs::remove(log, ignored);
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0)
    {
        if (DbCreateFromTemplate(database.c_str()) != 0)
            _exit(3);
        synth::BrickBlockModel model(n, database, true);
        CK7fea entry;
        IFMFeaModel* target = nullptr;
        entry.CreateObject(&target);
        entry.ReadFeaModel(&model, const_cast<char*>(log.c_str()));
        std::ifstream in(log);
        std::string line;
        bool completed = false;
        while (std::getline(in, line))
            completed = completed || line == "Translation Is Completed Successfully.";
        _exit(completed ? 0 : 4);
    }
    return child < 0 ? m : Waited(child, start, 0);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t h = values.size() / 2;
    return values.size() % 2 ? values[h] : (values[h - 1] + values[h]) / 2;
}

struct SizeResult
{
    int32_t n = 0;
    double deckMb = 0;
    double library = 0, whole = 0, reader = 0, handOver = 0;
    double libraryPeak = 0, wholePeak = 0, readerPeak = 0;
    double worstWholeRatio = 0, worstReaderRatio = 0, worstPeakRatio = 0;
    std::string summary;
    bool ok = true;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("K7_MESSAGES_DATABASE_NAME", F7_BUILD_DIR "/data/messages.database", 0);
    int runs = 1;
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
        const std::string deck = dir + "/block.inp", stopDeck = dir + "/block_stop.inp";
        SizeResult r;
        r.n = n;
        // The reader's run reads the same deck through an include, then a
        // line that it refuses last.
        std::ofstream stop(stopDeck);
        stop << "*INCLUDE, INPUT=block.inp\n*BOUNDARY\nNO_SUCH_SET, 1, 3\n";
        stop.close();
        if (!WriteDeck(n, deck) || !stop)
        {
            std::printf("n = %d: the decks cannot be written in %s\n", n, dir.c_str());
            fs::remove_all(dir);
            continue;
        }
        r.deckMb = static_cast<double>(fs::file_size(deck)) / 1e6;
        std::vector<double> library, whole, reader, handOver, libraryPeak, wholePeak, readerPeak;
        for (int run = 0; run < runs; ++run)
        {
            const Measure lib = RunLibrary(n, dir);
            const Measure all = RunK7import(deck, dir, 0);
            const Measure read = RunK7import(stopDeck, dir, 2);
            r.ok = r.ok && lib.ok && all.ok && read.ok;
            if (!all.output.empty())
                r.summary = all.output;
            library.push_back(lib.seconds);
            whole.push_back(all.seconds);
            reader.push_back(read.seconds);
            handOver.push_back(all.seconds - read.seconds - lib.seconds);
            libraryPeak.push_back(lib.peakMb);
            wholePeak.push_back(all.peakMb);
            readerPeak.push_back(read.peakMb);
            r.worstWholeRatio = std::max(r.worstWholeRatio, all.seconds / lib.seconds);
            r.worstReaderRatio = std::max(r.worstReaderRatio, read.seconds / lib.seconds);
            r.worstPeakRatio = std::max(r.worstPeakRatio, all.peakMb / lib.peakMb);
        }
        fs::remove_all(dir);
        r.library = Median(library);
        r.whole = Median(whole);
        r.reader = Median(reader);
        r.handOver = Median(handOver);
        r.libraryPeak = Median(libraryPeak);
        r.wholePeak = Median(wholePeak);
        r.readerPeak = Median(readerPeak);
        const int64_t s = n + 1;
        std::printf("n = %d: %lld nodes, %lld elements, deck %.1f MB, %d run(s)%s\n", n,
                    static_cast<long long>(s * s * s), static_cast<long long>(int64_t{n} * n * n), r.deckMb,
                    runs, r.ok ? "" : " -- A RUN FAILED");
        std::printf("  reader %8.3f s  hand-over %8.3f s  library %8.3f s  whole k7import %8.3f s\n", r.reader,
                    r.handOver, r.library, r.whole);
        std::printf("  peak memory: k7import %.1f MB, reader %.1f MB, library %.1f MB\n", r.wholePeak,
                    r.readerPeak, r.libraryPeak);
        std::printf("  k7import / library = %.2f (worst %.2f, target <= 1.5); reader / library = %.2f (worst "
                    "%.2f, target <= 0.3); peak k7import / library = %.2f (worst %.2f, target <= 1.2)\n",
                    r.whole / r.library, r.worstWholeRatio, r.reader / r.library, r.worstReaderRatio,
                    r.wholePeak / r.libraryPeak, r.worstPeakRatio);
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
                    large->whole / mid->whole, large->library / mid->library, large->wholePeak / mid->wholePeak);
    if (large)
        std::printf("peak memory of k7import at n = 100: %.1f MB (target < 1024)\n", large->wholePeak);
    return 0;
}
