// What the Qt tests share: one QApplication per test process and a way to run toolbox code on a real
// background thread while the test's own thread serves the Qt event loop.
#pragma once

#include <QApplication>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

inline QApplication& qtApplication()
{
    static int argc = 1;
    static char name[] = "kl_qt_test";
    static char* argv[] = { name, nullptr };
    // These are offscreen tests wherever they run (kl_add_test's environment list reaches CTest
    // only with its first entry).
    static const bool platformChosen = qputenv("QT_QPA_PLATFORM", "offscreen");
    (void)platformChosen;
    // Never destroyed: Qt's own statics (input devices, thread storage) must not outlive it at exit.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// Runs `work` on a new thread and serves the event loop until it has finished, including the calls it
// queued for the UI thread without waiting. A worker still busy after 30 s is taken as a deadlock and
// ends the test process (generous: the tests share the machine with many others). The limit is kept
// by a thread of its own: a modal dialog that never closes holds this thread in its event loop.
inline void runOnWorker(const std::function<void()>& work)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) {
            std::fprintf(stderr, "runOnWorker: the worker is still blocked after 30 s\n");
            std::abort();
        }
    });
    std::atomic<bool> worked { false };
    std::thread worker([&] {
        work();
        worked = true;
    });
    while (!worked)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    QCoreApplication::sendPostedEvents();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
}

// Serves the event loop until `condition` holds (at most 10 s).
inline bool serveUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

// Serves the event loop for the given time, for notifications that may arrive late.
inline void serveFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Whether a file whose path contains `part` is mapped into this process (a loaded library or
// plugin). Each test runs in a process of its own, so what is mapped is what the test did.
inline bool mappedIntoThisProcess(const std::string& part)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// Runs `answer` on the next modal dialog of type T once it is open (a dialog opened from inside it
// is answered by a later call).
template <typename T>
void whenModalOpen(std::function<void(T&)> answer)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, answer] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, *poll);
            return;
        }
        answer(*dialog);
        QTimer::singleShot(0, [poll] { *poll = {}; });
    };
    QTimer::singleShot(0, *poll);
}

// Chooses `path` in a file dialog drawn by Qt as a user does: goes to its folder and types the name
// into the name field. QFileDialog::selectFile() leaves that field alone while it has the keyboard
// focus, which it takes once the dialog is active: an answer that came after that kept the name the
// field had, and Open with an empty name keeps the dialog open for ever.
inline void chooseFile(QFileDialog& dialog, const QString& path)
{
    const QFileInfo file(path);
    dialog.setDirectory(file.absolutePath());
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
        ADD_FAILURE() << "the file dialog has no name field";
        return;
    }
    name->setText(file.fileName());
}

// Presses the next message box's button of that text (its mnemonic left out), noting the box's text.
inline void pressInMessageBox(const QString& button, QString* shown = nullptr)
{
    whenModalOpen<QMessageBox>([button, shown](QMessageBox& box) {
        if (shown)
            *shown = box.text();
        for (QAbstractButton* candidate : box.buttons())
            if (candidate->text().remove(QLatin1Char('&')) == button)
                candidate->click();
    });
}
