/*
 * Reads process environment variables by name, passing the name in the local 8-bit encoding.
 */
#include "System.h"

#include <QtGlobal>

String EnvironmentVariable(const String& name) { return qEnvironmentVariable(name.toLocal8Bit().constData()); }

bool EnvironmentVariableIsSet(const String& name) { return qEnvironmentVariableIsSet(name.toLocal8Bit().constData()); }
