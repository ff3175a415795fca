// The web addresses' run-time overrides: only an http or https address with a host
// stands in for the built-in one.
#include "TestSupport.h"

#include "Settings.h"
#include "Window1.h"

using namespace TestSupport;

namespace {

// Pairs an environment variable with the getter it can override. The loop below sets the variable
// between calls and expects a new result each time, so each getter must read the variable on every
// call.
struct Address {
    const char* variable;
    String (*get)();
};
const Address kAddresses[] = {
    {"TARLOWEN_VERSION_CHECK_URL", VersionCheckUrl}, {"TARLOWEN_USER_GUIDE_URL", UserGuideUrl},
    {"TARLOWEN_SUPPORT_URL", SupportUrl},            {"TARLOWEN_DOWNLOADS_URL", DownloadsUrl},
    {"TARLOWEN_DEVELOPER_SITE_URL", DeveloperSiteUrl},
};

TEST(AddressOverrides, OnlyHttpAndHttpsWithAHostCount)
{
    // A scheme in capitals and a host in mixed case are both taken, and the value comes back
    // exactly as set, with its query and fragment.
    const char* taken[] = {"http://127.0.0.1:8080/version.txt", "HTTPS://Example.org/guide?x=1#top"};
    const char* refused[] = {
        "",
        "file:///usr/share/applications/x.desktop",
        "ftp://example.org/x",
        "http://",
        "https:/no-host",
        "javascript:alert(1)",
        "mailto:someone@example.org",
        "/usr/bin/xterm",
        "example.org/guide",
    };
    for (const Address& a : kAddresses) {
        SCOPED_TRACE(a.variable);
        EnvGuard guard(a.variable);
        qunsetenv(a.variable);
        // Read with the variable unset, so this is the address with no override at all.
        const String builtIn = a.get();
        ASSERT_TRUE(builtIn.startsWith("https://")) << builtIn.toStdString();
        for (const char* value : taken) {
            qputenv(a.variable, value);
            EXPECT_EQ(a.get(), value);
        }
        for (const char* value : refused) {
            qputenv(a.variable, value);
            EXPECT_EQ(a.get(), builtIn) << value;
        }
    }
}

class AddressProgramTest : public ProgramTest {};

// Through the program: Help > Support with a file: address set opens the built-in one.
TEST_F(AddressProgramTest, TheSupportItemOpensTheBuiltInAddressForAFileOverride)
{
    EnvGuard guard("TARLOWEN_SUPPORT_URL");
    qunsetenv("TARLOWEN_SUPPORT_URL");
    // Read before the override is set, so the expected value is the built-in address.
    const String builtIn = SupportUrl();
    qputenv("TARLOWEN_SUPPORT_URL", "file:///usr/share/applications/x.desktop");
    Start();
    // The handler is called directly, so no menu enabling is involved.
    Window1()->_HelpSupport_Action();
    EXPECT_EQ(Rec().urls, QStringList{builtIn});
}

}  // namespace
