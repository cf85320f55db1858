#pragma once
#include <cstdint>

// File names: home expansion, existence, deletion, version suffixes,
// temporary names and the split of a model's name text.

// A leading "~" (the home directory) or "~user" expanded; at most
// length - 1 characters, terminated.
void fileexpandhome(const char* name, int32_t length, char* buffer);
int32_t fileexists(const char* name);
int32_t fileisplain(const char* name);
int32_t fileisdir(const char* name);
// 0, or 8103007 recorded with the system error and the path.
int32_t filedelete(const char* name);

// Appends ".NN" (after zeros leading zeros) unless the version is 0 or less,
// the name already ends with "." and digits, or it would not fit in length.
void fileappendversion(int32_t version, int32_t zeros, int32_t length, char* name);

// A new, uniquely named empty file, created exclusively (mode 0600) so that
// nobody else can take the name between the choice and the use: prefix,
// counter, process id and ".extension", in the temporary directory when the
// letters hold S. 0, or 8103004 when no name could be created.
int32_t fileuniquename(const char* prefix, const char* extension, const char* letters, int32_t length,
                       char* name);

// Forgets the temporary directory looked up by fileuniquename (tests).
void fileresettemporary();

// Splits a model's name text into the leading words that hold no path
// character and the rest; both outputs hold at least strlen(text) + 1 bytes.
int32_t filesplitspec(const char* text, char* namePart, char* pathPart);
