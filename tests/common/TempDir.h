// A per-test temporary folder under the system temp folder, removed when the test passes and
// kept (its path printed) when it fails.
#pragma once

#include <string>

namespace hx::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_path; }
  // Path of a file inside the folder.
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  // Writes a file (creating its folders) and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string Write(const std::string& name, const void* data, size_t size) const;
  std::string Read(const std::string& name) const;

 private:
  std::string m_path;
};

}  // namespace hx::test
