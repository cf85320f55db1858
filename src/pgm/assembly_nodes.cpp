// Assembly nodes of a kernel part, collected depth first.
#include "pgm/assembly_nodes.h"

#include <cstdlib>
#include <vector>

#include "pgm/kernel_status.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr int32_t kOutOfMemory = -1;

SgmPsNodeList g_nodes{0, 0, nullptr};

// Grows to exactly the size needed. When realloc fails, the old block and its tags stay in place.
bool reserve(int32_t more)
{
    const int64_t wanted = int64_t{g_nodes.count} + more;
    if (wanted <= g_nodes.capacity) {
        return true;
    }
    void* grown = std::realloc(g_nodes.tags, static_cast<size_t>(wanted) * sizeof(int32_t));
    if (grown == nullptr) {
        return false;
    }
    g_nodes.tags = static_cast<int32_t*>(grown);
    g_nodes.capacity = static_cast<int32_t>(wanted);
    return true;
}

// The caller drops the list it gets back with dropList.
int connectedList(int32_t entity, int cls, int* list, int* count)
{
    int ifail = 0;
    *list = 0;
    *count = 0;
    IDCOEN(&entity, &cls, list, count, &ifail);
    return EdsPsCheckStatus(ifail);
}

void dropList(int list)
{
    int ifail = 0;
    DELIST(&list, &ifail);
    EdsPsCheckStatus(ifail);
}

} // namespace

// Each child is appended before the walk goes down into it, and an assembly without sub-assemblies
// appends itself if the body query succeeds. A root with one such child therefore gives that child
// twice.
int32_t SgmPsCollectAssemblyNodes(int32_t entity)
{
    int32_t cls = 0;
    if (const PK_ERROR_code_t rc = PK_ENTITY_ask_class(entity, &cls); rc != 0) {
        return SgmPkErrorAskLast(rc);
    }
    if (cls != PK_CLASS_assembly) {
        return 0;
    }
    int list = 0;
    int count = 0;
    if (const int st = connectedList(entity, PK_CLASS_assembly, &list, &count); st != 0) {
        return st;
    }
    if (count == 0) {
        dropList(list);
        // The status decides here, not the count: a failing query adds nothing and is not reported
        // as an error.
        if (connectedList(entity, PK_CLASS_body, &list, &count) != 0) {
            return 0;
        }
        dropList(list);
        if (!reserve(1)) {
            return kOutOfMemory;
        }
        g_nodes.tags[g_nodes.count++] = entity;
        return 0;
    }
    std::vector<int> children(static_cast<size_t>(count));
    // List positions are counted from 1.
    int first = 1;
    int ifail = 0;
    GTTGLI(&list, &first, &count, children.data(), &ifail);
    // Dropped before the status is looked at, so the failure path does not leave the list behind;
    // the tags are already copied.
    dropList(list);
    if (EdsPsCheckStatus(ifail) != 0) {
        return ifail;
    }
    if (!reserve(count)) {
        return kOutOfMemory;
    }
    for (int child : children) {
        // Needed again although room for all children was reserved, because the nested calls use
        // up that room.
        if (!reserve(1)) {
            return kOutOfMemory;
        }
        g_nodes.tags[g_nodes.count++] = child;
        if (const int32_t st = SgmPsCollectAssemblyNodes(child); st != 0) {
            return st;
        }
    }
    return 0;
}

// The tags pointer may move whenever the list grows, so read it again after collecting.
SgmPsNodeList& SgmPsAssemblyNodeList()
{
    return g_nodes;
}

void SgmPsAssemblyNodeListReset()
{
    std::free(g_nodes.tags);
    g_nodes = SgmPsNodeList{0, 0, nullptr};
}
