#pragma once

#include <QByteArray>

// Runs the program's tests in a QApplication on the Qt platform given (QT_QPA_PLATFORM's form),
// with a fresh temporary base folder for each test so none touches the user's files.
int ExecutaTestes(int argc, char **argv, const QByteArray &plataforma);

// The same on the offscreen platform with one screen of 1024 x 768, the smallest the program
// is made for.
int ExecutaTestesSemDisplay(int argc, char **argv);
