// The table-class generator: what it refuses in a description, and that an
// unchanged description leaves its outputs untouched.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/file_text.h"
#include "support/temp_dir.h"

// Runs the built schemagen program as a child process on small descriptions and checks its exit
// status, its messages and its output files. Both tests go through generate(), which writes the
// description to a file, starts the tool with this process's environment, waits for it and reads
// back its stderr. Repeated calls within a test share one directory, so outputs of an earlier run
// are still there for the next.
extern char** environ;

namespace {

class SchemagenTest : public ::testing::Test {
 protected:
  // Runs the generator on text; its exit status, with stderr in *err.
  int generate(const std::string& text, std::string* err = nullptr) {
    std::string desc = dir_.write("tables.txt", text);
    std::string tool = std::string(F7_BUILD_DIR) + "/schemagen";
    std::string h = dir_.file("out.h"), cpp = dir_.file("out.cpp"), log = dir_.file("err.txt");
    // posix_spawn wants a null-terminated array of non-const pointers; they point into the strings
    // above, which must stay alive and unchanged until the call.
    std::vector<char*> argv = {tool.data(), desc.data(), h.data(), cpp.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Descriptor 2 is opened on the log in the child alone; O_TRUNC drops the messages of an
    // earlier run.
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, tool.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // No child was started, so there is nothing to wait for; -1 cannot be mistaken for an exit
    // status, which is 0 to 255.
    if (rc != 0) return -1;
    int status = 0;
    // The log is complete only once the child has ended, so the wait comes before the read.
    waitpid(pid, &status, 0);
    if (err) *err = readFileText(log);
    // A child killed by a signal gives -1, so a crash does not pass for the expected refusal of 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TempDir dir_;
};

TEST_F(SchemagenTest, RefusesFaultyDescriptionsNamingTheLine) {
  struct Case {
    const char* what;
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"unknown type", "schema 1\ntable A\n  attr x number\nend\n", ":3: unknown type 'number'"},
      {"unknown target", "schema 1\ntable A\n  attr r ref B\nend\n", ":3: no table B"},
      {"key on an array", "schema 1\ntable A\n  attr v vararray of int\n  key v v\nend\n", ":4: key field v is not"},
      {"key on no attribute", "schema 1\ntable A\n  attr x int\n  key id id\nend\n", ":4: key field id is no"},
      {"repeated attribute", "schema 1\ntable A\n  attr x int\n  attr x short\nend\n", "x appears twice"},
      {"keyword", "schema 1\ntable A\n  attr new int\nend\n", ":3: attribute name new"},
      {"handle member", "schema 1\ntable A\n  attr remove int\nend\n", ":3: attribute name remove"},
      {"base after", "schema 1\ntable A : B\nend\ntable B\nend\n", "base B must be a table described before A"},
      {"no end", "schema 1\ntable A\n  attr x int\n", "has no 'end'"},
      {"no version", "table A\nend\n", "no schema version"},
      {"key class taken", "schema 1\ntable Ax\nend\ntable A\n  attr x int\n  key x x\nend\n", "Ax is taken"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(generate(c.text, &err), 1) << c.what;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
    // A refusal must leave no header behind.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("out.h"))) << c.what;
  }
}

TEST_F(SchemagenTest, AnUnchangedDescriptionLeavesTheOutputsAlone) {
  const char* text = "schema 1\ntable A\n  attr id int\n  key id id\nend\n";
  ASSERT_EQ(generate(text), 0);
  std::string header = readFileText(dir_.file("out.h"));
  EXPECT_NE(header.find("class Aid {"), std::string::npos);
  auto before = std::filesystem::last_write_time(dir_.file("out.h"));
  // Set back an hour so that a rewrite would show even if both runs fell within one tick of the
  // file clock.
  std::filesystem::last_write_time(dir_.file("out.h"), before - std::chrono::hours(1));
  ASSERT_EQ(generate(text), 0);
  EXPECT_EQ(std::filesystem::last_write_time(dir_.file("out.h")), before - std::chrono::hours(1));
}

}  // namespace
