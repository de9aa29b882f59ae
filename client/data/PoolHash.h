// Hash table keyed by a 32-bit id whose nodes come from blocks of 500 that the table keeps
// until it is destroyed: the registries of the client data object. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The untyped table; CHXO_PoolHash<T> below gives it its payload type.
class CHXO_PoolHashBase {
 public:
  static constexpr uint32_t kBlockNodes = 500;
  static constexpr uint32_t kDefaultBuckets = 1024;

  CHXO_PoolHashBase(const CHXO_PoolHashBase&) = delete;
  CHXO_PoolHashBase& operator=(const CHXO_PoolHashBase&) = delete;

  // Allocates and zeroes the bucket array once. Does nothing when already initialised, when
  // the count is 0 or when the allocation fails.
  void Init(uint32_t bucketCount);
  // Removes the most recently inserted node with the key, if any. Safe during an iteration,
  // also for the node that Next would return next.
  void Erase(uint32_t key);
  // Empties the table, keeping its blocks and bucket array.
  void Clear();
  // Clear, then frees every block and the bucket array.
  void Destroy();
  // Starts an iteration (bucket by bucket, newest first within a bucket); true when the table
  // holds at least one node. Insert and Clear end the iteration's validity.
  bool First();
  // Adds a block of free nodes; false when out of memory.
  bool AddBlock();

  uint32_t Count() const { return m_Count; }
  bool IsInitialised() const { return m_Initialised != 0; }
  uint32_t BucketCount() const { return m_BucketCount; }
  uint32_t BlockCount() const;

 protected:
  explicit CHXO_PoolHashBase(size_t payloadSize);
  virtual ~CHXO_PoolHashBase();

  // Payload of a new node with the key (always added, even when the key is present); it keeps
  // what the node held before. nullptr when out of memory.
  void* InsertRaw(uint32_t key);
  void* FindRaw(uint32_t key) const;
  // Payload of the iteration's next node and its key, or nullptr (key 0) at the end.
  void* NextRaw(uint32_t* key);

  // Memory of blocks and bucket arrays (16-byte aligned); tests replace them.
  virtual void* AllocateMemory(size_t bytes);
  virtual void FreeMemory(void* memory);

 private:
  struct Node {
    Node* next;
    uint32_t key;
  };
  static constexpr size_t kPayloadOffset = 16;

  static void* Payload(Node* node) { return reinterpret_cast<char*>(node) + kPayloadOffset; }
  Node* NodeAt(void* block, uint32_t index) const;
  void** BlockLink(void* block) const;
  Node* Advance(Node* node);

  size_t m_NodeStride;
  void* m_pBlocks = nullptr;
  Node* m_pFreeHead = nullptr;
  Node** m_pBuckets = nullptr;
  uint32_t m_Count = 0;
  uint8_t m_Initialised = 0;
  uint32_t m_BucketCount = 0;
  uint32_t m_IterBucket = 0;
  Node* m_pIterNode = nullptr;
};

// T is a plain record (the data object's records begin with their entity id themselves).
template <class T>
class CHXO_PoolHash : public CHXO_PoolHashBase {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "payloads are plain records");
  static_assert(alignof(T) <= 16, "payloads are at most 16-byte aligned");

 public:
  CHXO_PoolHash() : CHXO_PoolHashBase(sizeof(T)) {}
  T* Insert(uint32_t key) { return static_cast<T*>(InsertRaw(key)); }
  T* Find(uint32_t key) const { return static_cast<T*>(FindRaw(key)); }
  T* Next(uint32_t* key = nullptr) { return static_cast<T*>(NextRaw(key)); }
};
