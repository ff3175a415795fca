#include "Settings.h"

#include "HTTPSocket.h"
#include "System.h"

// Only an http or https address with a host stands in for the built-in one: anything else
// (empty, a file: address, a name of a program) would be handed to the desktop to open.
static String setting(const char* env, const char* builtIn)
{
    const String v = EnvironmentVariable(env);
    return IsWebAddress(v) ? v : String::fromUtf8(builtIn);
}

String VersionCheckUrl() { return setting("TARLOWEN_VERSION_CHECK_URL", TARLOWEN_VERSION_CHECK_URL); }
String UserGuideUrl() { return setting("TARLOWEN_USER_GUIDE_URL", TARLOWEN_USER_GUIDE_URL); }
String SupportUrl() { return setting("TARLOWEN_SUPPORT_URL", TARLOWEN_SUPPORT_URL); }
String DownloadsUrl() { return setting("TARLOWEN_DOWNLOADS_URL", TARLOWEN_DOWNLOADS_URL); }
String DeveloperSiteUrl() { return setting("TARLOWEN_DEVELOPER_SITE_URL", TARLOWEN_DEVELOPER_SITE_URL); }

String ProgramVersion()
{
    if (EnvironmentVariableIsSet("TARLOWEN_LONG_VERSION"))
        return EnvironmentVariable("TARLOWEN_LONG_VERSION");
    return String::fromUtf8(TARLOWEN_VERSION);
}
