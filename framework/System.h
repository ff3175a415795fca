#pragma once
// The process environment.

#include "Types.h"

// The variable's value, "" when it is not set.
String EnvironmentVariable(const String& name);
bool EnvironmentVariableIsSet(const String& name);
