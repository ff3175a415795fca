/*
 * Stores the menu bar and a handler for each menu item name, and runs the handler registered for a
 * name.
 */
#include "Application.h"

#include "Menus.h"

Application::Application() = default;
Application::~Application() = default;

void Application::NewDocument() { Event_NewDocument(); }

void Application::SetMenuBar(const Ref<::MenuBar>& bar) { menuBar_ = bar; }

void Application::_AddMenuHandler(const String& itemName, std::function<bool()> handler)
{
    // A second handler for the same name replaces the first.
    menuHandlers_[itemName] = std::move(handler);
}

bool Application::_HandleMenu(const String& itemName)
{
    auto it = menuHandlers_.find(itemName);
    // False for a name with no handler; otherwise whatever that handler returns.
    return it != menuHandlers_.end() && it.value()();
}
