#pragma once

#include "RunBenchmarks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

// What the benchmarks of widgets share: a key typed as the user types it, and a main that runs
// them on the offscreen platform unless another is chosen.

inline void sendKey(QWidget *target, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

inline QtMessageHandler defaultMessageHandler = nullptr;

// The offscreen platform says on every window that it cannot pass size hints on.
inline void quietOffscreenNotes(QtMsgType type, const QMessageLogContext &context,
                                const QString &message)
{
    if (!message.contains(QLatin1String("does not support")) && defaultMessageHandler)
        defaultMessageHandler(type, context, message);
}

inline int runWidgetBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultMessageHandler = qInstallMessageHandler(quietOffscreenNotes);
    QApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}
