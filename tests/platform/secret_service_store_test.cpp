// The Secret Service store against a real gnome-keyring (run through
// tools/with-private-keyring.sh, which sets QUORVANE_PRIVATE_KEYRING_DIR), and against buses that
// have no keyring or never answer.
#include "../../src/platform/secret_service_store.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "signin/stored_credentials.h"

namespace quorvane::platform {
namespace {

constexpr std::string_view kService = "Quorvane";
constexpr std::string_view kUser = "desktop-oauth";

class SecretServiceKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("QUORVANE_PRIVATE_KEYRING_DIR") == nullptr) {
      GTEST_SKIP() << "needs a private keyring: run through tools/with-private-keyring.sh";
    }
  }
  // The entry's text, nullopt when missing, "<failed>" when the store failed.
  std::optional<std::string> read(std::string_view user) {
    return store_.read(kService, user).value_or(std::optional<std::string>("<failed>"));
  }
  SecretServiceStore store_;
};

TEST_F(SecretServiceKeyring, SaveLoadReplaceDelete) {
  const auto missing = store_.read(kService, kUser);
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());
  EXPECT_TRUE(store_.erase(kService, kUser).has_value());  // nothing to delete is success

  ASSERT_TRUE(store_.write(kService, kUser, "first \xC3\xA9").has_value());
  EXPECT_EQ(read(kUser), std::optional<std::string>("first \xC3\xA9"));
  ASSERT_TRUE(store_.write(kService, kUser, "second").has_value());
  EXPECT_EQ(read(kUser), std::optional<std::string>("second"));
  // Another user is another entry.
  EXPECT_EQ(read("someone-else"), std::optional<std::string>());

  ASSERT_TRUE(store_.erase(kService, kUser).has_value());
  EXPECT_EQ(read(kUser), std::optional<std::string>());
}

TEST_F(SecretServiceKeyring, SavedSignInRoundTrip) {
  auto store = std::make_shared<SecretServiceStore>();
  const signin::StoredCredentials credentials{"acc\"ess", "ref\x01resh", 1'700'003'600};
  ASSERT_TRUE(signin::save_stored_credentials(store, credentials).has_value());
  const auto loaded = signin::load_stored_credentials(store);
  ASSERT_TRUE(loaded.has_value() && loaded->has_value());
  EXPECT_EQ(**loaded, credentials);
  ASSERT_TRUE(signin::delete_stored_credentials(store).has_value());
  const auto gone = signin::load_stored_credentials(store);
  ASSERT_TRUE(gone.has_value());
  EXPECT_FALSE(gone->has_value());
}

TEST_F(SecretServiceKeyring, LockedCollectionIsAFailureNotMissing) {
  ASSERT_TRUE(store_.write(kService, kUser, "saved").has_value());
  ASSERT_EQ(std::system("gdbus call --session --dest org.freedesktop.secrets --object-path "
                        "/org/freedesktop/secrets --method org.freedesktop.Secret.Service.Lock "
                        "\"['/org/freedesktop/secrets/collection/login']\" >/dev/null"),
            0);
  EXPECT_FALSE(store_.read(kService, kUser).has_value());
  EXPECT_FALSE(store_.read(kService, "no-such-user").has_value());  // the collection is locked
  EXPECT_FALSE(store_.write(kService, kUser, "replacement").has_value());
  EXPECT_FALSE(store_.erase(kService, kUser).has_value());
  // Through the saved sign-in: a failure, and the entry is not deleted as unreadable.
  auto shared = std::make_shared<SecretServiceStore>();
  const auto loaded = signin::load_stored_credentials(shared);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), signin::SignInError::CredentialStoreFailed);
}

// A bus address of our own choosing; each test runs in a process of its own under CTest.
void use_session_bus(const std::string& socket_path) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket_path).c_str(), 1);
}

TEST(SecretServiceUnavailable, NoBusIsAFailure) {
  use_session_bus("/nonexistent/quorvane-test-bus");
  SecretServiceStore store(std::chrono::seconds(5));
  EXPECT_FALSE(store.read(kService, kUser).has_value());
  EXPECT_FALSE(store.write(kService, kUser, "x").has_value());
  EXPECT_FALSE(store.erase(kService, kUser).has_value());
}

TEST(SecretServiceUnavailable, ABusThatNeverAnswersEndsInAFailure) {
  // A socket that accepts connections into its backlog and never says a word.
  char dir[] = "/tmp/quorvane-silent-bus-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/bus";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 8), 0);
  use_session_bus(path);

  SecretServiceStore store(std::chrono::milliseconds(500));
  EXPECT_FALSE(store.read(kService, kUser).has_value());
  EXPECT_FALSE(store.write(kService, kUser, "x").has_value());

  ::close(fd);
  ::unlink(path.c_str());
  ::rmdir(dir);
}

}  // namespace
}  // namespace quorvane::platform
