#pragma once
// Small pieces that the analysis-model functions share: the control row and
// texts handed out into the callers' fixed buffers.
#include <cstddef>
#include <cstring>

#include "platform/schema/tables.h"

// The single control row, automatic identifier 1.
inline KdbResult DbControlRow(KdbRef<ControlInfo>& control) {
  return Db::m_current->lookupByAutoId(*KdbRef<ControlInfo>::m_entity, 1, &control);
}

// Copies text into a caller's buffer of room characters plus the terminator;
// a longer stored text is cut rather than written past the buffer.
inline void DbCopyText(char* out, const KdbString& text, size_t room) {
  size_t n = text.length() < room ? text.length() : room;
  std::memcpy(out, text.c_str(), n);
  out[n] = '\0';
}
