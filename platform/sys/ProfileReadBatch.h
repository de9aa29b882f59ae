// Runs of profile-file reads that take each file once.
#pragma once

namespace platform {

// While one lives on a thread, that thread's reads of one value take each file's bytes once
// (a missing file stays missing); the thread's own writes are seen at once, other writers'
// changes only after it ends. For a run of reads from the same files.
class ProfileReadBatch {
 public:
  ProfileReadBatch();
  ~ProfileReadBatch();
  ProfileReadBatch(const ProfileReadBatch&) = delete;
  ProfileReadBatch& operator=(const ProfileReadBatch&) = delete;
};

}  // namespace platform
