// Runs inside a private D-Bus session with an unlocked keyring: the install token reaches the
// Secret Service and a new client, with a new store, finds it there.
#include <gtest/gtest.h>

#include "ai/ai_service_client.hpp"
#include "core/settings/settings_paths.hpp"
#include "core/settings/user_defaults.hpp"

namespace qm {
namespace {

TEST(InstallTokenKeyringTest, TokenSurvivesANewClient) {
    UserDefaults defaults(SettingsPaths::fromEnvironment().settingsFile());
    AIServiceEnvironment first = AIServiceEnvironment::system(defaults);
    first.secrets = std::make_shared<SystemSecretStore>();
    AIServiceClient writer(first);
    writer.deleteInstallToken();
    EXPECT_EQ(writer.readInstallToken(), std::nullopt);
    writer.storeInstallToken("token-\u00e9-1");
    writer.storeInstallToken("token-\u00e9-2");  // replaces, never adds a second item

    auto fresh = std::make_shared<SystemSecretStore>();
    AIServiceEnvironment second = AIServiceEnvironment::system(defaults);
    second.secrets = fresh;
    AIServiceClient reader(second);
    EXPECT_EQ(reader.readInstallToken(), "token-\u00e9-2");
    EXPECT_TRUE(fresh->serviceAnswered());

    reader.deleteInstallToken();
    EXPECT_EQ(AIServiceClient(second).readInstallToken(), std::nullopt);
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
