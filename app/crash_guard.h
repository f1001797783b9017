#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace velmoro {

// The guarded zone: everything that escapes (exceptions out of coroutines and event handlers,
// std::terminate, fatal messages) ends up in `handle`, which records it as a crash event.
class CrashGuard {
public:
    // Installs the message handler and the terminate handler. Once per process.
    static void install();

    // The crash handler: records the error through the crash reporter when one is registered,
    // except the HTTP client's own exceptions. Never rethrows, never shows anything.
    static void handle(std::exception_ptr error, const QString& stackTrace);
    static void handle(const QString& errorText, const QString& stackTrace);

    // Runs `body` and hands anything it throws to `handle`.
    static void run(const std::function<void()>& body);
    // Starts a coroutine inside the zone; whatever it throws is handled when it throws.
    static void spawn(std::function<QCoro::Task<>()> body);

    static QString currentStackTrace();
    static QString describe(std::exception_ptr error);

    // Where uncaught errors go besides the log; start-up (Global) sets one that writes the crash file.
    using Recorder = std::function<void(const QString& error, const QString& stackTrace)>;
    static void setRecorder(Recorder recorder);
    static Recorder currentRecorder();
};

} // namespace velmoro
