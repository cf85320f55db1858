#pragma once
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

// Record lines of the template description files: fields separated by
// blanks or tabs, texts in double quotes, "#" outside a text starting a
// comment, blank lines skipped. Every fault is a TemplateLineError whose
// text names the file and line ("path:line: what is wrong").

class TemplateLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TemplateField {
    std::string text;
    bool quoted = false;
};

class TemplateLines {
public:
    // Throws when the file cannot be read.
    explicit TemplateLines(std::string path);
    ~TemplateLines();
    TemplateLines(const TemplateLines&) = delete;
    TemplateLines& operator=(const TemplateLines&) = delete;

    // The next record line; false at the end of the file.
    bool next();

    const std::string& path() const { return path_; }
    int32_t line() const { return line_; }
    size_t size() const { return fields_.size(); }
    const TemplateField& field(size_t i) const { return fields_.at(i); }

    // Throws unless the line has exactly, or at least, count fields.
    void expectFields(size_t count, const char* layout) const;
    void expectAtLeast(size_t count, const char* layout) const;
    // Field i read as an unquoted word, an int32 in [low, high], a real
    // (decimal or a fraction a/b) or a quoted text of at most maxLength
    // characters.
    const std::string& word(size_t i) const;
    int32_t integer(size_t i, int64_t low = INT32_MIN, int64_t high = INT32_MAX) const;
    double real(size_t i) const;
    const std::string& text(size_t i, size_t maxLength) const;

    // A fault of the current line, or of the line given.
    [[noreturn]] void fail(const std::string& what) const { failAt(line_, what); }
    [[noreturn]] void failAt(int32_t line, const std::string& what) const;
    // A fault of the file as a whole ("path: what").
    [[noreturn]] void failFile(const std::string& what) const;

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    int32_t line_ = 0;
    std::vector<TemplateField> fields_;
};
