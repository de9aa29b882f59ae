// The demo data set: readable sources turned into the files the client reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hx::demo {

// Text files taken over as they stand.
extern const char* const kTextFiles[4];

// Parses the string-table source ("<id> <text>" a line, '#' comments) into the table's bytes
// (one language, English); false with the line's number in `error` on a bad line.
bool BuildStringTable(const std::string& source, std::string* image, std::string* error);

// Writes the data set into `outDir` from the sources in `sourceDir` (the text files, the
// string-table source "strings.txt", the user shaders "*.ush") and the GPU programs in
// `shaderDir` (copied to "Shaders/"). `written` receives the relative paths, sorted.
bool GenerateDemoData(const std::string& sourceDir, const std::string& shaderDir, const std::string& outDir,
                      std::vector<std::string>* written, std::string* error);

// FNV-1a over each file's relative path and bytes, in the given order.
uint64_t ChecksumFiles(const std::string& dir, const std::vector<std::string>& files);

}  // namespace hx::demo
