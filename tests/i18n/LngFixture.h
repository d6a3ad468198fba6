#pragma once
// Language files written by the tests, and a clean language state for every test.

#include "i18n/LangState.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class LngFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    LangState::Reset();
  }
  void TearDown() override { LangState::Reset(); }

  // Writes a language file into the test folder and returns its full name.
  QString WriteLng(const QString& name, const QByteArray& bytes) {
    const QString path = tmp_.path() + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
  }

  QTemporaryDir tmp_;
};
