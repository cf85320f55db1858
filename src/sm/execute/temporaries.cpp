/*
 * Tracks blocks made during expression evaluation on linked lists, one per call level plus a
 * process-wide one, so that they can be released in bulk. New nodes go to a list's head, and
 * freeing a list gives back its nodes together with the blocks their kinds own. Code that moves or
 * releases an owned block has to go through smexetempfix before the list is freed, since the free
 * uses the address held in the node.
 */
#include "sm/execute/sm_temps.h"

#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "utilities/memory/tracked_alloc.h"

#include <cstdio>

namespace {

constexpr int32_t kApplication = 16;

// For a kind not listed here the node merely refers to the block, so freeing the list leaves that
// block allocated.
bool ownsBlock(int32_t kind)
{
    return kind == SmTempValue || kind == SmTempBounds || kind == SmTempData || kind == SmTempData2;
}

void trace(const char* text)
{
    if (smstate().options.debugMemory)
        smtraceoutput(text);
}

} // namespace

extern "C" {

void smexetempadd(int32_t level, int32_t kind, void* block)
{
    SmState& s = smstate();
    auto* node = static_cast<SmTempNode*>(MemAlloc(kApplication, sizeof(SmTempNode), __FILE__, __LINE__));
    if (!node) {
        smerrorvoid(104, 7000065);
        return;
    }
    node->kind = kind;
    node->block = block;
    // Nothing running (or a level above the outermost) keeps the block on the
    // process-wide list, so that it is still freed.
    const int32_t target = level < 0 ? -1 : s.exec.currentLevel - level;
    // With current level 3, level 1 picks list 2, while level 5 gives -2 and so the process-wide
    // list.
    SmTempNode** list = target >= 0 && target <= SmMaxCallLevel ? &s.exec.levels[target].temps : &s.exec.globalTemps;
    node->next = *list;
    *list = node;
    if (s.options.debugMemory) {
        char text[80];
        std::snprintf(text, sizeof text, "TempAdd %d %d 0x%lx", level, kind,
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(block)));
        trace(text);
    }
}

void smexetempfix(void* old, void* replacement)
{
    SmState& s = smstate();
    // The walk goes on after a match, because several nodes may register the same block.
    auto fix = [&](SmTempNode* node) {
        for (; node; node = node->next) {
            if (node->block != old)
                continue;
            node->block = replacement;
            if (s.options.debugMemory) {
                char text[80];
                std::snprintf(text, sizeof text, "TempFix 0x%lx 0x%lx",
                              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(old)),
                              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(replacement)));
                trace(text);
            }
        }
    };
    fix(s.exec.globalTemps);
    for (int32_t level = 0; level <= s.exec.currentLevel && level <= SmMaxCallLevel; ++level)
        fix(s.exec.levels[level].temps);
}

void smexetempfree(SmTempNode** list)
{
    // The caller's head is cleared before the walk, so it does not point at freed nodes.
    SmTempNode* node = *list;
    *list = nullptr;
    while (node) {
        SmTempNode* next = node->next;
        if (smstate().options.debugMemory) {
            char text[80];
            std::snprintf(text, sizeof text, "TempFree %d 0x%lx", node->kind,
                          static_cast<unsigned long>(reinterpret_cast<uintptr_t>(node->block)));
            trace(text);
        }
        if (ownsBlock(node->kind))
            MemFree(kApplication, node->block, __FILE__, __LINE__);
        MemFree(kApplication, node, __FILE__, __LINE__);
        node = next;
    }
}

void smexetempfreelevel(void)
{
    SmExecState& exec = smstate().exec;
    // The same choice smexetempadd makes for level 0, so blocks added at that level are the ones
    // freed here.
    if (exec.currentLevel < 0 || exec.currentLevel > SmMaxCallLevel)
        smexetempfree(&exec.globalTemps);
    else
        smexetempfree(&exec.levels[exec.currentLevel].temps);
}

void smexetempfreeglobal(void)
{
    smexetempfree(&smstate().exec.globalTemps);
}

} // extern "C"
