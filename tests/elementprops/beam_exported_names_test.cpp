// The beam-section library's plain C names are exported by the product.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

// Loads the built shared library at run time and looks up each expected symbol by its plain name,
// so a missing or mangled export is reported by name.
TEST(BeamExportedNames, LibraryExportsEveryBeamSectionName)
{
    std::vector<std::string> names = {
        "BEAMLIB_SECTION_PROPS", "BEAMLIB_SECTION_PROPS_OPT", "BEAMLIB_GENERAL_MAP", "BEAMLIB_STATION_COUNTS",
        "BEAMLIB_TUBE_HELPER", "BEAMLIB_TUBE_SP", "BEAMLIB_TUBE_SP_OUTLINE", "BEAMLIB_CROSS_HELPER",
        "BEAMLIB_CROSS_SP", "BEAMLIB_CROSS_SP_OUTLINE", "BEAMLIB_BEAM_TUBE_ALT", "BEAMLIB_BEAM_CROSS_ALT",
        "BeamSectionTypeTable", "NoOpReturnZero",
    };
    // ROD, for instance, yields BEAMLIB_BAR_ROD and BEAMLIB_BEAM_ROD; the 19 types add 38 names to
    // the 14 above.
    for (const char* type : {"ROD", "TUBE", "L", "I", "CHAN", "T", "BOX", "BAR", "H", "Z", "BOX1", "CROSS", "HEXA",
                             "HAT", "T1", "I1", "CHAN1", "CHAN2", "T2"}) {
        names.push_back(std::string("BEAMLIB_BAR_") + type);
        names.push_back(std::string("BEAMLIB_BEAM_") + type);
    }
    void* library = dlopen(F7_BUILD_DIR "/libfeak7.so", RTLD_NOW | RTLD_LOCAL);
    // Fatal, because the lookups below need a valid handle.
    ASSERT_NE(library, nullptr) << dlerror();
    for (const std::string& name : names)
        EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name << " is not exported";
    dlclose(library);
}
