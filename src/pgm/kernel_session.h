#pragma once
// The solid-kernel link as the database session uses it: the modeller
// session, its rollback mark, and the temporary transmit files of CAD
// models. No solid kernel is linked yet, so the session and its mark are
// plain state here.
#include <cstdint>

int32_t DbStartModeller();
int32_t DbStopModeller();
void EdsPsStoreXmtFiles();
void EdsPsCleanXmtFiles();
void EdsPsMarkCommit();
int32_t EdsPsMarkExists();
void EdsPsMarkUndo();
void EdsPsSessionReset();
int32_t EdsPsFindMarkerModel();
int32_t EdsPsMarkerModelId();

// For tests: whether the modeller session runs, how many marks were set and
// rolled back, and a status for the next start to give.
struct EdsPsLinkState {
    int32_t running = 0;
    int32_t mark = 0;        // 1 while a rollback mark is set
    int32_t marksSet = 0;
    int32_t marksUndone = 0;
    int32_t startFailure = 0;
};
EdsPsLinkState& edsPsLinkState();
void edsPsLinkReset();
