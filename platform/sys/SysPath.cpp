// Resolves data names (backslashes, any case) to real paths, caching what was found.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <unordered_map>

#include "platform/sys/Sys.h"

namespace platform {
namespace {

std::mutex g_cacheMutex;
std::unordered_map<std::string, std::string> g_cache;  // normalised name -> real path

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Backslashes become slashes, repeated separators collapse, "./" prefixes go.
std::string Normalise(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    char s = c == '\\' ? '/' : c;
    if (s == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(s);
  }
  while (out.size() > 2 && out[0] == '.' && out[1] == '/') out.erase(0, 2);
  return out;
}

// Finds an entry of `folder` whose name equals `component` without regard to case.
bool FindNoCase(const std::string& folder, const std::string& component, std::string& found) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  bool ok = false;
  std::string best;
  while (struct dirent* entry = ::readdir(dir)) {
    if (StrCompareNoCase(entry->d_name, component.c_str()) == 0) {
      // Several case variants: take the smallest name, so the choice is repeatable.
      if (!ok || std::strcmp(entry->d_name, best.c_str()) < 0) best = entry->d_name;
      ok = true;
    }
  }
  ::closedir(dir);
  if (ok) found = best;
  return ok;
}

std::string Join(const std::string& folder, const std::string& component) {
  if (folder.empty()) return component;
  if (folder.back() == '/') return folder + component;
  return folder + "/" + component;
}

std::string ResolveUncached(const std::string& name, bool* found) {
  *found = false;
  if (name.empty()) return name;
  if (Exists(name)) {
    *found = true;
    return name;
  }
  std::string resolved = name[0] == '/' ? "/" : "";
  size_t pos = name[0] == '/' ? 1 : 0;
  while (pos <= name.size()) {
    size_t slash = name.find('/', pos);
    size_t end = slash == std::string::npos ? name.size() : slash;
    std::string component = name.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty()) {
      if (slash == std::string::npos) break;
      continue;
    }
    std::string exact = Join(resolved, component);
    std::string match;
    if (component == "." || component == ".." || Exists(exact)) {
      resolved = exact;
    } else if (FindNoCase(resolved, component, match)) {
      resolved = Join(resolved, match);
    } else {
      // No such entry: keep the rest as given so the caller can create it.
      resolved = exact;
      if (slash != std::string::npos) resolved += name.substr(end);
      return resolved;
    }
    if (slash == std::string::npos) break;
  }
  if (!name.empty() && name.back() == '/' && (resolved.empty() || resolved.back() != '/')) resolved += '/';
  *found = Exists(resolved);
  return resolved;
}

}  // namespace

std::string ResolvePath(std::string_view name) {
  std::string normal = Normalise(name);
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = g_cache.find(normal);
    if (it != g_cache.end()) {
      if (Exists(it->second)) return it->second;
      g_cache.erase(it);
    }
  }
  bool found = false;
  std::string real = ResolveUncached(normal, &found);
  if (found) {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache[normal] = real;
  }
  return real;
}

void ClearPathCache() {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  g_cache.clear();
}

}  // namespace platform
