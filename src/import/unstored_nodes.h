#pragma once
// The deck's nodes that the node export of this import did not store (ids
// the database held already: another model's nodes; and nodes refused),
// and the deck's elements that the element export did not make (an id the
// database held already, or a node that was not stored). Whatever else of
// the deck names one of them (an element, an MPC, a load, a set member, a
// property) is not made or leaves it out: it would land on the other
// model's node or element, or on none.

#include "feak7/import_log.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Forgets them: each node export starts afresh, and the import's end
// leaves none for a later one.
void ImportForgetUnstoredNodes();
void ImportNoteUnstoredNode(int32_t id);
// The first of the count ids that names an unstored node, 0 when none.
int32_t ImportFirstUnstoredNode(const int32_t* ids, int32_t count);
// The line that says what names an unstored node and is not made: "Node 2
// of element 10 is given by the deck but was not stored; the element is
// not made." for what "element 10" and made "the element is not made".
void LogUnstoredNode(CMessage& log, int32_t node, const std::string& what, const char* made);
// Takes the unstored nodes out of ids, each logged for what ("load
// FIX"), and says what became of it.
void DropUnstoredNodes(std::vector<int32_t>& ids, const std::string& what, CMessage& log);

// The same for elements: each element export starts afresh.
void ImportForgetUnmadeElements();
void ImportNoteUnmadeElement(int32_t id);
bool ImportAnyUnmadeElement();
bool ImportElementUnmade(int32_t id);
// "Element 1 of group EALL is given by the deck but was not made; it is
// left out." for what "group EALL".
void LogUnmadeElement(CMessage& log, int32_t element, const std::string& what);
// Takes the unmade elements out of the count ids, keeping the others in
// their order at the front, each logged for what; returns how many are
// kept.
size_t DropUnmadeElements(int32_t* ids, size_t count, const std::string& what, CMessage& log);
// Whether the element is unmade, logged as DropUnmadeElements does.
bool LeaveOutUnmadeElement(int32_t id, const std::string& what, CMessage& log);
