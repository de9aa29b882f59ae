// Fuzz target: a "BRAL" part list read through an in-memory file system in which every part
// name that stays inside the folders is a small two-clip skeleton file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/FileSystem.h"
#include "engine/mesh/Skeleton.h"
#include "tools/writers/DataWriters.h"

namespace {

class ListFileSystem : public CBRG_FileSystem {
 public:
  ListFileSystem() {
    hx::data::BrgaBone root;
    root.name = "root";
    const std::vector<hx::data::BrgaClip> clips = {{"a", 2, 33, 0}, {"b", 1, 10, 1}};
    m_Part = hx::data::WriteBrga(hx::data::MakeBrga({root}, clips, [](uint32_t, uint32_t, const hx::data::BrgaClip& c) {
      return hx::data::ConstantBlock(c, 1.0f, 2.0f, 3.0f);
    }));
  }
  void SetList(const uint8_t* data, size_t size) { m_List.assign(data, data + size); }
  platform::HRESULT LoadFile(const char* name, uint8_t** data, uint32_t* size, int) override {
    const std::vector<uint8_t>& source = std::strcmp(name, "list.bal") == 0 ? m_List : m_Part;
    *data = new uint8_t[source.size() + 1];
    if (!source.empty()) std::memcpy(*data, source.data(), source.size());  // an empty list has no data
    *size = static_cast<uint32_t>(source.size());
    return platform::S_OK;
  }
  void FreeFile(void* data) override { delete[] static_cast<uint8_t*>(data); }

 private:
  std::vector<uint8_t> m_List;
  std::vector<uint8_t> m_Part;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ListFileSystem* fileSystem = new ListFileSystem();
  fileSystem->SetList(data, size);
  CBRG_Skeleton skeleton;
  skeleton.ReadAnimationList("list.bal", 0, fileSystem, 1);
  return 0;
}
