/*
 * Builds a temporary database and a running test kernel side by side, so that a kernel face can be
 * looked up from its stored form. Setup opens the store, moves into a temporary directory, starts
 * the kernel and creates the model and a preference database; teardown closes and stops these
 * before leaving the directory. storeFace then writes the linked records in dependency order:
 * curve, surface with its edge entries, model tag, and finally the blob that needs the surface and
 * tag numbers.
 */
#pragma once
// Kernel faces stored the way the database keeps them: a surface record with
// face-edge entries per loop, a model-tag entry tying the face's kernel tag
// to the surface, and the face blob (1010) naming the tag's record.
#include <bit>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "db/geometry/geometry_table.h"
#include "db/pref/preferences.h"
#include "platform/schema/db.h"
#include "pgm/pgm_fixture.h"
#include "sgm/db/kernel_face_queries.h"
#include "sgm/db/model_tags.h"
#include "sgm/db/sgm_store.h"

class KernelFaceStore : public SgmStore {
protected:
    void SetUp() override
    {
        SgmStore::SetUp();
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        // Teardown needs this path to leave the temporary directory before tmp_ is destroyed.
        old_ = buf;
        ASSERT_EQ(chdir(tmp_.path().c_str()), 0);
        startTestKernel();
        model_ = cadModel(101867);
        // The geometric tolerance lives in a model database of its own.
        ASSERT_EQ(preferences_.open(tmp_.file("prefs.db").c_str(), KdfOpenCreate), KdbResult::Success);
        DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(DbFAddPreference(303, 3, 0, 0, 0.005f, nullptr), 0);
    }
    void TearDown() override
    {
        DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
        preferences_.close();
        stopTestKernel();
        ASSERT_EQ(chdir(old_.c_str()), 0);
        SgmStore::TearDown();
    }

    static PK_TAG_t firstFace(PK_TAG_t body) { return firstFaceOfBody(body); }
    static void putFloat(std::vector<int32_t>& b, int w, double f)
    {
        // Blobs are arrays of 32-bit words, so a real is narrowed to float and its bits are stored
        // in the integer unchanged.
        b[w] = std::bit_cast<int32_t>(static_cast<float>(f));
    }
    static float floatAt(const int32_t* b, int w)
    {
        float f = 0;
        // Copying the bytes reads the float without accessing an integer through a float pointer,
        // which the language does not allow.
        std::memcpy(&f, b + w, sizeof f);
        return f;
    }

    // Stores the face with edgesPerLoop[i] face-edge entries of loop i + 1
    // (the kernel's loop count when empty) and gives its face blob.
    std::vector<int32_t> storeFace(PK_TAG_t face, std::vector<int32_t> edgesPerLoop = {})
    {
        // Without explicit counts each loop gets one entry per fin. Only the number of fins is
        // used, so the array is freed straight away.
        if (edgesPerLoop.empty()) {
            int32_t n = 0;
            int32_t* loops = nullptr;
            EXPECT_EQ(SgmPkFaceLoopsOuterFirst(0, face, &n, &loops), 0);
            for (int32_t i = 0; i < n; ++i) {
                int32_t nf = 0;
                PK_TAG_t* fins = nullptr;
                EXPECT_EQ(PK_LOOP_ask_fins(loops[i], &nf, &fins), 0);
                PK_MEMORY_free(fins);
                edgesPerLoop.push_back(nf);
            }
            PK_MEMORY_free(loops);
        }
        int32_t entries = 0;
        for (int32_t e : edgesPerLoop) {
            entries += e;
        }
        const int32_t c = curve(0, {});
        setBlob(2, c, blobOf(101, 22, 22));
        // All entries share the one curve c; only their loop numbers, written below, differ.
        surface_ = surfaceWith(c, entries);
        // The entry index runs on across loops while the loop number starts at 1. For {4, 2},
        // entries 0 to 3 get loop 1, and 4 and 5 get loop 2.
        int32_t i = 0;
        for (size_t loop = 0; loop < edgesPerLoop.size(); ++loop) {
            for (int32_t e = 0; e < edgesPerLoop[loop]; ++e) {
                setEntryWord(3, surface_, i++, 1, static_cast<int32_t>(loop) + 1);
            }
        }
        const int32_t zero[2] = {0, 0};
        char name[] = "face";
        char* names[1] = {name};
        const int32_t links[1] = {0};
        EXPECT_EQ(SgmDbCCadModelTagEntry(model_, 3, 1, 1, zero, names, &face, links, &surface_, nullptr, nullptr), 0);
        int32_t tagId = 0;
        // Read directly after the tag entry is created, so that the highest id is taken as the new
        // record's; another tag made in between would break the link.
        EXPECT_EQ(mDbGetMaxTagId(&tagId), 0);
        double u[2], v[2];
        EXPECT_EQ(SgmPkFaceUvBox(0, face, u, v), 0);
        std::vector<int32_t> blob = blobOf(1010, 31, 28);
        blob[27] = face;
        blob[28] = tagId;
        // Words 18 to 21 are u low, u high, v low, v high. Narrowing to float can put them
        // slightly off the kernel's own box.
        putFloat(blob, 18, u[0]);
        putFloat(blob, 19, u[1]);
        putFloat(blob, 20, v[0]);
        putFloat(blob, 21, v[1]);
        putFloat(blob, 26, -1);
        for (int k = 0; k < 3; ++k) {
            // Words 6, 11 and 16 are the diagonal of the 3x4 matrix that starts at word 6.
            putFloat(blob, 6 + 5 * k, 1);
        }
        setBlob(3, surface_, blob);
        return blob;
    }
    // Puts a 3x4 placement (rows) on a blob.
    static void place(std::vector<int32_t>& blob, const float (&m)[12])
    {
        // Word 3 marks the placement as present. With the rows laid out from word 6, the
        // translation falls in words 9, 13 and 17.
        blob[3] = 1;
        for (int k = 0; k < 12; ++k) {
            putFloat(blob, 6 + k, m[k]);
        }
    }

    TempDir tmp_;
    std::string old_;
    Db preferences_;
    int32_t model_ = 0;
    int32_t surface_ = 0;

private:
    // The entry list is written out for each size, which limits a face to six edges over all its
    // loops. Beyond that the test is marked failed and 0 is returned, but storeFace carries on.
    int32_t surfaceWith(int32_t c, int32_t n)
    {
        switch (n) {
        case 0: return surface(0, {});
        case 1: return surface(0, {c});
        case 2: return surface(0, {c, c});
        case 3: return surface(0, {c, c, c});
        case 4: return surface(0, {c, c, c, c});
        case 5: return surface(0, {c, c, c, c, c});
        case 6: return surface(0, {c, c, c, c, c, c});
        default: ADD_FAILURE() << n << " entries"; return 0;
        }
    }
};
