#pragma once
// Runs each test in a fresh temporary directory as the current directory,
// since the frustrum makes its files there.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <unistd.h>

class InTempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        old_ = buf;
        ASSERT_EQ(chdir(tmp_.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(old_.c_str()), 0); }

    TempDir tmp_;
    std::string old_;
};

// A kernel session over the system's frustrum and delta store, with fresh
// kernel counts, and its end.
#include "pgm/delta_store.h"
#include "pgm/frustrum_files.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_fixtures.h"

// The first face of a body (0 when it has none).
inline PK_TAG_t firstFaceOfBody(PK_TAG_t body)
{
    int32_t n = 0;
    PK_TAG_t* faces = nullptr;
    EXPECT_EQ(PK_BODY_ask_faces(body, &n, &faces), 0);
    const PK_TAG_t f = n > 0 ? faces[0] : 0;
    PK_MEMORY_free(faces);
    return f;
}

// The integers of an entity's first attribute of the named definition
// (none without one).
inline std::vector<int32_t> attribInts(PK_TAG_t entity, const char* defName)
{
    PK_TAG_t d = 0, a = 0;
    if (PK_ATTDEF_find(defName, &d) != 0 || d == 0 || PK_ENTITY_ask_first_attrib(entity, d, &a) != 0 || a == 0) {
        return {};
    }
    int32_t n = 0;
    int32_t* ints = nullptr;
    EXPECT_EQ(PK_ATTRIB_ask_ints(a, 0, &n, &ints), 0);
    std::vector<int32_t> out(ints, ints + n);
    PK_MEMORY_free(ints);
    return out;
}

inline void startTestKernel()
{
    KsReset();
    EdsPsRegisterFrustrum();
    EdsPsRegisterDeltas();
    int zero = 0, len = 7, r1 = 0, r2 = 0, ifail = -1;
    STAMOD(&zero, &len, "CORVALA", &zero, &r1, &r2, &ifail);
    ASSERT_EQ(ifail, 0);
}

inline void stopTestKernel()
{
    int ifail = 0;
    STOMOD(&ifail);
    KsReset();
    EdsPsDeltaBlockStoreInit(2);
}

class InKernelSession : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        startTestKernel();
    }
    void TearDown() override
    {
        stopTestKernel();
        InTempDir::TearDown();
    }
};
