#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // Each test program gets a temporary folder of its own: the screens name their files by the
  // second (the merged DANFE "Danfe" + date and time), and tests run side by side.
  QTemporaryDir temporaria;
  if (temporaria.isValid()) qputenv("TMPDIR", QFile::encodeName(temporaria.path()));
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
