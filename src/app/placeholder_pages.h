#pragma once
// Stand-ins for the first pages until the dashboard and the sign-in screen exist: a page with
// one centred line of text. main's start-up steps create them.
#include <QString>

class QWidget;

QWidget* makePlaceholderPage(const QString& objectName, const QString& text, QWidget* parent = nullptr);
