/*
 * Lists the beam section types by name, dimension count and two icon file names, in the order of
 * SectionKind, with a null row closing the list.
 */
#include "feak7/beam_sections.h"

// The lower argument must be a string literal, since adjacent literals join: "rod" gives
// bl_rod_dia.icon and bl_rod_sec.icon.
#define F7_SECTION_ROW(name, lower, count) {name, count, "bl_" lower "_dia.icon", "bl_" lower "_sec.icon"}

extern "C" const BeamSectionType BeamSectionTypeTable[20] = {
    F7_SECTION_ROW("ROD", "rod", 1),     F7_SECTION_ROW("TUBE", "tube", 2),   F7_SECTION_ROW("L", "l", 4),
    F7_SECTION_ROW("I", "i", 6),         F7_SECTION_ROW("CHAN", "chan", 4),   F7_SECTION_ROW("T", "t", 4),
    F7_SECTION_ROW("BOX", "box", 4),     F7_SECTION_ROW("BAR", "bar", 2),     F7_SECTION_ROW("H", "h", 4),
    F7_SECTION_ROW("Z", "z", 4),         F7_SECTION_ROW("BOX1", "box1", 6),   F7_SECTION_ROW("CROSS", "cross", 4),
    F7_SECTION_ROW("HEXA", "hexa", 3),   F7_SECTION_ROW("HAT", "hat", 4),     F7_SECTION_ROW("T1", "t1", 4),
    F7_SECTION_ROW("I1", "i1", 4),       F7_SECTION_ROW("CHAN1", "chan1", 4), F7_SECTION_ROW("CHAN2", "chan2", 4),
    F7_SECTION_ROW("T2", "t2", 4),       {nullptr, 0, nullptr, nullptr},
};
