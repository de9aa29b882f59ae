/*
 * Gives a test its own folder on disk, with helpers to write and read files by names relative to
 * it. The constructor creates the folder and the destructor decides its fate from the running
 * test's result, so the object has to be destroyed while that test is still current for a failure
 * to keep the files.
 */
#include "tests/common/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace hx::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hxtest-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs the string's writable buffer.
  char* made = mkdtemp(pattern.data());
  m_path = made != nullptr ? std::string(made) : std::string();
  if (m_path.empty()) ADD_FAILURE() << "mkdtemp failed";
}

TempDir::~TempDir() {
  if (m_path.empty()) return;
  // Outside a running test there is no test info, and the folder is removed.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info != nullptr && info->result()->Failed()) {
    std::fprintf(stderr, "kept temporary folder %s\n", m_path.c_str());
    return;
  }
  // The error_code overload reports a failed removal without throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  return Write(name, bytes.data(), bytes.size());
}

std::string TempDir::Write(const std::string& name, const void* data, size_t size) const {
  std::filesystem::path path = std::filesystem::path(m_path) / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path.string();
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(std::filesystem::path(m_path) / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace hx::test
