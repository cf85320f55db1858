#pragma once
// What the nodal and element load imports share: the no-data value, the
// input-data row, the load-case assignment and the ids of target members.

#include "feak7/import_log.h"
#include "feak7/model_types.h"

#include <cstdint>
#include <string>

// The frame of the LBCs and contact fields the import creates, but for
// nodal ones whose load hands a frame: the global frame 0, which every new
// database holds.
constexpr int32_t kLbcGlobalFrame = 0;

// The reader's value of a component that is not given.
constexpr double kLbcNoData = -99999.0;

// The value narrowed to single precision; the no-data value becomes the
// no-data marker. blank (when given) tells which it was.
float LbcValue(double value, bool* blank = nullptr);
// The no-data marker as a real.
float LbcNoDataValue();

// One input-data row of the import: data type 3, evaluation flag 0,
// integer 0, text " ", no spatial fields, region numbers 1, 0, 0, node 0,
// the three dynamic field ids all dynamicField.
int32_t WriteLbcInputRow(int32_t lbcId, int32_t variable, int32_t vectorFlag,
                         int32_t dynamicFlag, const float reals[3], int32_t dynamicField);

// Makes "Default_Time_Dependent" active first when dynamic, then adds the
// LBC to the active load case. The first failing step is logged as its text
// (with a trailing blank when trailingBlank) and the status, and returned.
int32_t AssignLbcToLoadCase(int32_t lbcId, bool dynamic, bool trailingBlank, CMessage& log);

// Logs that the LBC name has no member left and is not made; the status
// that says so.
int32_t LogBlankLbcRegion(const std::string& name, CMessage& log);

// The id of a node or element through its mesh part; 0 when it has none.
int32_t MeshIdOf(void* object, bool isElement);
