#pragma once
// CAD models whose geometry lives in the kernel keep it as a transmit blob:
// the blob goes to a load file for the kernel to read a part from, and the
// parts that gained model tags are listed with temporary transmit files that
// commit and close read back into their models' blobs.
#include <cstdint>
#include <string>

// A CAD model record as stored (1060 bytes): id at byte 0, name (512
// characters) at 4, company code at 516, model number at 1032, transmit blob
// pointer at 1052.
struct CadModelRecord;

inline constexpr int32_t kXmtCannotOpen = 8103002;
inline constexpr int32_t kXmtShortTransfer = 8103005;
inline constexpr int32_t kXmtPartAlreadyLoaded = 21011001;

int32_t SgmDbCadBlobToXmtFile(int32_t model, const char* path);
int32_t SgmDbCadXmtFileToBlob(int32_t model, const char* path);
// 0, 21011001 (the kernel held the part already: *part is that part) or the
// failure of writing the load file; other kernel failures leave *part as is.
int32_t EdsPsLoadXmtFile(CadModelRecord* model, int32_t* part);
// EdsPsFindModelByPartName and EdsPsAddXmtFile: sgm/db/model_tags.h.

int32_t EdsPsStoreXmtFiles();
int32_t EdsPsCleanXmtFiles();
void EdsPsResetXmtFiles();

// Sets the CORVALA_XMT_NAME string of a part; owned by the kernel attributes.
int32_t SgmPsSetXmtName(int32_t part, const char* name);

// The key and the file the kernel reads a model's part from.
void edsPsLoadFileName(const char* modelName, int32_t modelNumber, std::string& key, std::string& file);
// For tests: the listed temporary paths in list order.
int32_t edsPsXmtFileCount();
const char* edsPsXmtFilePath(int32_t index);
