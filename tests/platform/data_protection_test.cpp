#include "platform/data_protection.h"

#include "platform/folders.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace zarn {
namespace {

class DataProtectionTest : public testing::Test {
protected:
  DataProtectionTest() { env_.set("XDG_CONFIG_HOME", dir_.path().string()); }
  fs::path keyFile() const { return dir_ / "TELVOR" / "user.key"; }

  test::TempDir dir_;
  test::ScopedEnvironment env_;
};

TEST_F(DataProtectionTest, RoundTripsWithAPrivateKeyFile) {
  const std::string secret = "1//0g-refresh_token";
  const std::string sealed = protectForCurrentUser(secret);
  ASSERT_TRUE(isProtectedText(sealed));
  EXPECT_EQ(sealed.find(secret), std::string::npos);
  EXPECT_NE(sealed, protectForCurrentUser(secret));
  EXPECT_EQ(unprotectForCurrentUser(sealed), secret);

  struct stat info {};
  ASSERT_EQ(stat(keyFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
}

TEST_F(DataProtectionTest, AnotherKeyOrDamageCannotOpenIt) {
  const std::string sealed = protectForCurrentUser("secret");
  std::string damaged = sealed;
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(unprotectForCurrentUser(damaged), std::nullopt);
  EXPECT_EQ(unprotectForCurrentUser(sealed.substr(0, 24)), std::nullopt);

  fs::remove(keyFile());
  EXPECT_EQ(unprotectForCurrentUser(sealed), std::nullopt);
  EXPECT_FALSE(fs::exists(keyFile()));
  ASSERT_FALSE(protectForCurrentUser("other").empty());
  EXPECT_EQ(unprotectForCurrentUser(sealed), std::nullopt);
}

TEST_F(DataProtectionTest, PlainTokensAreNotInTheProtectedForm) {
  EXPECT_FALSE(isProtectedText("1//0gAbc"));
  EXPECT_FALSE(isProtectedText(""));
  EXPECT_EQ(unprotectForCurrentUser("1//0gAbc"), std::nullopt);
}

TEST_F(DataProtectionTest, NoUserFolderMeansNothingIsProtected) {
  env_.unset("XDG_CONFIG_HOME");
  env_.unset("HOME");
  EXPECT_EQ(protectForCurrentUser("secret"), "");
}

} // namespace
} // namespace zarn
