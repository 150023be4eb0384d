#include "core/shared_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace quorvane {
namespace {

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

TEST(SharedText, ReadsBackWhatWasShared) {
  for (const std::string& text :
       {std::string(), std::string("{\"ok\":null}"), std::string(3 << 20, 'A') + "\xc3\xa9"}) {
    const Fd shared{share_text(text)};
    ASSERT_GE(shared.fd, 0);
    EXPECT_EQ(read_shared_text(shared.fd, text.size()), text);
    // The sender can no longer change what the receiver reads.
    EXPECT_EQ(write(shared.fd, "x", 1), -1);
    EXPECT_NE(ftruncate(shared.fd, static_cast<off_t>(text.size()) + 1), 0);
  }
}

// The other process could go on writing to a file that is not sealed, or make it longer than it
// was checked to be: such a file, and one past the limit, is not read.
TEST(SharedText, RefusesFilesItCannotTrust) {
  const Fd unsealed{memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING)};
  ASSERT_EQ(write(unsealed.fd, "abc", 3), 3);
  EXPECT_EQ(read_shared_text(unsealed.fd, 100), std::nullopt);

  const Fd write_sealed_only{memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING)};
  ASSERT_EQ(write(write_sealed_only.fd, "abc", 3), 3);
  ASSERT_EQ(fcntl(write_sealed_only.fd, F_ADD_SEALS, F_SEAL_WRITE), 0);
  EXPECT_EQ(read_shared_text(write_sealed_only.fd, 100), std::nullopt);

  const Fd long_one{share_text("abcd")};
  EXPECT_EQ(read_shared_text(long_one.fd, 3), std::nullopt);
  EXPECT_EQ(read_shared_text(long_one.fd, 4), "abcd");

  EXPECT_EQ(read_shared_text(-1, 100), std::nullopt);
}

}  // namespace
}  // namespace quorvane
