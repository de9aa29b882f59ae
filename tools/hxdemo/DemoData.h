// The demo data set: readable sources turned into the files the client reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hx::demo {

// Files of "files/" in the source folder that must be there (every file there is taken over as
// it stands).
constexpr int kRequiredPlainCount = 5;
extern const char* const kRequiredPlainFiles[kRequiredPlainCount];

// Parses the string-table source ("<id> <text>" a line, '#' comments) into the table's bytes
// (one language, English); false with the line's number in `error` on a bad line.
bool BuildStringTable(const std::string& source, std::string* image, std::string* error);

// Writes the data set into `outDir` from the sources in `sourceDir`: the files of "files/" as
// they stand, the string table from "strings.txt", the bitmap font from "font.txt", the
// main-menu UI projects and their pictures from "menu.txt", further pictures from
// "pictures.txt"; and the GPU programs in `shaderDir` (copied to "Shaders/"). `written`
// receives the relative paths, sorted.
bool GenerateDemoData(const std::string& sourceDir, const std::string& shaderDir, const std::string& outDir,
                      std::vector<std::string>* written, std::string* error);

// A description source and its companions: "<stem>.txt" followed by every "<stem>-*.txt" beside
// it in name order (so that further windows or texts live in files of their own). False when
// the source itself cannot be read.
bool ReadDescription(const std::string& path, std::string* text);

// FNV-1a over each file's relative path and bytes, in the given order.
uint64_t ChecksumFiles(const std::string& dir, const std::vector<std::string>& files);

}  // namespace hx::demo
