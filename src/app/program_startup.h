#pragma once
// The start-up steps and application actions of the program itself: the stored session, the sync
// manager, the dashboard or sign-in page as the first page, the keyboard shortcuts, and the
// update check, sync pass, shortcut reference and PIN settings behind appActions(). main hands
// them to startApp; end-to-end tests start the same program with them.
#include "app/startup.h"

// Fills appActions() with the program's services and answers the steps for startApp.
StartupSteps programStartupSteps();
