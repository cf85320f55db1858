#pragma once
// Whole-file reads for checking what a test's code wrote.
#include <fstream>
#include <iterator>
#include <string>

inline std::string readFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
