#pragma once
// Pick-list texts of entity ids for messages, and the message that lists a
// set of coordinate frames.
#include <cstdint>

extern "C" {

// The pick-list text of count ids of an entity kind, at most limit
// characters, into the blank-padded text of length characters. On failure,
// with report set, message 1000216 is posted. status: 0, or the failure.
void APP_IDS_TO_PICKLIST_TEXT(const int32_t* kind, const int32_t* count, const int32_t* ids, const int32_t* limit,
                              const int32_t* report, char* text, const int32_t* length, int32_t* status);

// Posts the frames' pick-list text: 1000141 for several, 1000140 for one,
// 1000160 for none. A failure to build the text is returned.
int32_t COORD_FRAME_LIST_MESSAGE(const int32_t* count, const int32_t* ids);

} // extern "C"
