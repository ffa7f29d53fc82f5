// Runs inside a private D-Bus session with an unlocked keyring: the install token reaches the
// Secret Service and a new client, with a new store, finds it there.
#include <gtest/gtest.h>

#include "ai/ai_service_client.hpp"

namespace qm {
namespace {

TEST(InstallTokenKeyringTest, TokenSurvivesANewClient) {
    AIServiceEnvironment first = AIServiceEnvironment::system();
    first.secrets = std::make_shared<SystemSecretStore>();
    AIServiceClient writer(first);
    writer.deleteInstallToken();
    EXPECT_EQ(writer.readInstallToken(), std::nullopt);
    writer.storeInstallToken("token-\u00e9-1");
    writer.storeInstallToken("token-\u00e9-2");  // replaces, never adds a second item

    auto fresh = std::make_shared<SystemSecretStore>();
    AIServiceEnvironment second = AIServiceEnvironment::system();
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
