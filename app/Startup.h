#pragma once
// Start-up and shut-down of the program, in their fixed order.

int _Main(int argc, char** argv);
void _Startup();
void _SetDesktopIdentity();
void _InitFileTypes();
void _NewAppInstance();
void _ApplicationAddMenuHandlers();
void _MakeDefaultView();
// After the event loop: releases the windows, the file types and the menu bars.
void _ReleaseProgram();
