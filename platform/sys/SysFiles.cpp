// Files and folders over POSIX; every path goes through the data-name resolver.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/sys/Sys.h"

namespace platform {
namespace {

// Wraps POSIX file calls: a function given a path rejects a null or empty one, resolves the rest
// and works on the result. The existence, size and identity queries share one stat helper, which
// follows symbolic links. Whole files are read into a vector, or written to a temporary neighbour
// that then replaces the target.
bool StatPath(const char* path, struct stat* st) {
  if (path == nullptr || *path == '\0') return false;
  std::string real = ResolvePath(path);
  return ::stat(real.c_str(), st) == 0;
}

// A write may take only part of the data, so the loop advances by what was accepted; a call
// interrupted by a signal is retried.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool FileExists(const char* path) {
  struct stat st;
  return StatPath(path, &st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(const char* path) {
  struct stat st;
  return StatPath(path, &st) && S_ISDIR(st.st_mode);
}

int64_t GetFileSize(const char* path) {
  struct stat st;
  if (!StatPath(path, &st) || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool CreateDirectoryA(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  std::string real = ResolvePath(path);
  if (::mkdir(real.c_str(), 0755) == 0) return true;
  // An existing directory counts as success; a regular file of that name does not.
  return DirectoryExists(real.c_str());
}

bool DeleteFileA(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  std::string real = ResolvePath(path);
  bool ok = ::unlink(real.c_str()) == 0;
  // Cached lookups may still name the file just removed.
  if (ok) ClearPathCache();
  return ok;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
  out.clear();
  if (path == nullptr || *path == '\0') return false;
  std::string real = ResolvePath(path);
  int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Checks the file actually opened; a folder has to be refused here because opening one read-only
  // succeeds.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // The file may have shrunk since fstat, so only the bytes really read are kept.
  out.resize(got);
  return true;
}

bool WriteWholeFile(const char* path, const void* data, size_t size) {
  if (path == nullptr || *path == '\0') return false;
  std::string real = ResolvePath(path);
  // Staying in the target's folder lets rename replace the file in one step; until then the old
  // content remains in place.
  std::string temp = real + ".tmpXXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = WriteAll(fd, static_cast<const uint8_t*>(data), size);
  // mkstemp creates the file with owner-only access, hence the new mode. The calls stand left of
  // && so that close still runs after a failed write.
  ok = (::fchmod(fd, 0644) == 0) && ok;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), real.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

FILE* OpenFile(const char* path, const char* mode) {
  if (path == nullptr || *path == '\0' || mode == nullptr) return nullptr;
  std::string real = ResolvePath(path);
  return std::fopen(real.c_str(), mode);
}

bool ListDirectory(const char* path, std::vector<DirEntry>& out) {
  out.clear();
  if (path == nullptr || *path == '\0') return false;
  std::string real = ResolvePath(path);
  DIR* dir = ::opendir(real.c_str());
  if (dir == nullptr) return false;
  while (struct dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    std::string full = real + "/" + entry->d_name;
    struct stat lst;
    if (::lstat(full.c_str(), &lst) != 0) continue;
    // lstat describes the link, stat its target: a link to a folder gets both flags, and a
    // dangling link is still listed, with size 0.
    DirEntry item{entry->d_name, false, S_ISLNK(lst.st_mode), 0};
    struct stat st;
    if (::stat(full.c_str(), &st) == 0) {
      item.isDirectory = S_ISDIR(st.st_mode);
      item.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    }
    out.push_back(std::move(item));
  }
  ::closedir(dir);
  // readdir promises no order, so sorting by name makes the listing repeatable.
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

bool GetFileId(const char* path, FileId& out) {
  struct stat st;
  if (!StatPath(path, &st)) return false;
  out.device = static_cast<uint64_t>(st.st_dev);
  out.inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

std::string GetWorkingDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return ".";
  return buffer;
}

}  // namespace platform
