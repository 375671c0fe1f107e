#pragma once
// Installs the real implementation of every facility that shows nothing. Called once by main
// before anything else uses them.
void installSystemPlatform();
