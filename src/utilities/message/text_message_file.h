#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// The plain-text message format (the user message file and the catalogue
// the message database is built from):
//   - a line that is empty or begins with "#" is skipped;
//   - a line that begins with a digit starts a message: its leading decimal
//     number, then the text;
//   - a following line that does not begin with a digit continues the
//     message, joined with one blank (a line of only white space adds
//     just that blank);
//   - white space around each line is dropped; backslash n is a newline,
//     backslash t a tab, a backslash before any other character (a blank
//     included) keeps that character.

// Reads f from its current position and calls sink with each message in
// file order (only with the message numbered wanted, when wanted is not
// negative); stops when sink returns false.
void msgscantextfile(std::FILE* f, int64_t wanted, const std::function<bool(int32_t, const std::string&)>& sink);
