#pragma once

// A test on a screen of a fixed size: the test runs itself again in a child
// process whose offscreen platform has one screen of that size (the
// platform's configuration file), and passes when the child passes. In the
// child, ScreenRunSize() gives the size; in the parent it is empty.
//
//     if (ScreenRunSize().isEmpty()) {
//         for (QSize size : {QSize(1024, 768), QSize(1280, 1024)})
//             EXPECT_TRUE(RunTestOnScreen(size));
//         return;
//     }
//     ... the checks, on the screen of ScreenRunSize() ...

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

inline QSize ScreenRunSize()
{
    const QStringList parts = qEnvironmentVariable("KORVEL_TEST_SCREEN").split(QLatin1Char('x'));
    if (parts.size() != 2)
        return QSize();
    return QSize(parts.at(0).toInt(), parts.at(1).toInt());
}

inline bool RunTestOnScreen(const QSize &size)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << config.toStdString();
        return false;
    }
    file.write(
        QStringLiteral("{\"screens\": [{\"name\": \"korvel\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                       "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
            .arg(size.width())
            .arg(size.height())
            .toUtf8());
    file.close();
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("KORVEL_TEST_SCREEN"),
                       QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    const bool finished = child.waitForFinished(300000);
    const QByteArray output = child.readAll();
    const bool passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                        output.contains("[  PASSED  ] 1 test");
    if (!passed)
        ADD_FAILURE() << "on a screen of " << size.width() << "x" << size.height() << ":\n" << output.toStdString();
    return passed;
}
