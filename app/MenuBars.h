#pragma once
// The application's menu bar and the menu bar all windows share. Each is built once, on
// first request, and kept until shut-down.

#include "Menus.h"

class MenuBar0 : public MenuBar {
public:
    static Ref<MenuBar0> Instance();
    static void _Release();
    void Constructor();
    void Untitled1();
    void Untitled2();
    void Untitled3();
    void Untitled4();
};

class MenuBar1 : public MenuBar {
public:
    static Ref<MenuBar1> Instance();
    static void _Release();
    static int _BuildCount();  // how often a MenuBar1 was built (tests)
    void Constructor();
    void Untitled1();
    void Untitled2();
    void Untitled3();
    void Untitled4();
    void Untitled6();
    void Untitled7();
};
