#pragma once
// The record-store page rows a database file holds, as text, for comparing
// what two ways of writing stored.
#include <string>
#include <vector>

// One entry a row, in page order: id, sizes, checksum, form and the stored
// bytes in hex. where (may be empty) is an SQL condition narrowing the rows.
std::vector<std::string> storedPageRows(const std::string& file, const std::string& where = "");
