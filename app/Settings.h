#pragma once
// The program's web addresses and version text. Each has a built-in value set by the
// build; an environment variable of the same name, when it holds an http or https address
// with a host, stands in for it at run time.

#include "Types.h"

String VersionCheckUrl();
String UserGuideUrl();
String SupportUrl();
String DownloadsUrl();
String DeveloperSiteUrl();

// Five characters ("1.0.0"); TARLOWEN_LONG_VERSION stands in for it even when empty
// (tests use it to run another version).
String ProgramVersion();
