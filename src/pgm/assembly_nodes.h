#pragma once
// The nodes of a kernel assembly tree gathered into one process-wide list,
// which the caller walks for bodies, faces and edges and then resets.
#include <cstdint>

struct SgmPsNodeList {
    int32_t count;
    int32_t capacity;
    int32_t* tags;  // from the general heap
};

// Appends the assemblies under an assembly that hold bodies (an assembly
// reached through its parent may show twice); another class adds nothing.
// 0, the kernel's failure code, or -1 when memory ran out.
int32_t SgmPsCollectAssemblyNodes(int32_t entity);
SgmPsNodeList& SgmPsAssemblyNodeList();
// Frees the list and empties it.
void SgmPsAssemblyNodeListReset();
