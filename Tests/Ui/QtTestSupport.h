#pragma once
// The QApplication of the widget tests (Qt's offscreen platform), created once for the test
// program, and the Qt dispatcher a test installs as the main thread.
#include <QApplication>

namespace OrvoTest {

// The application; created on first use on the test's main thread.
QApplication& TestApplication();

} // namespace OrvoTest
