#include "Settings.h"

#include "System.h"

// An empty variable counts as unset: the built-in address stays.
static String setting(const char* env, const char* builtIn)
{
    const String v = EnvironmentVariable(env);
    return v.isEmpty() ? String::fromUtf8(builtIn) : v;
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
