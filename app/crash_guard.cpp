/*
 * Funnels failures that nothing else caught into one place, where they are logged and passed to a
 * replaceable recorder. Exceptions from run and spawn, and those reaching std::terminate, enter
 * through the exception overload of handle, which drops ApiException and turns the rest into text.
 * Fatal Qt messages are already text and go straight to the other overload. The recorder is
 * process-wide state, so until one is set a failure reaches only the log.
 */
#include "crash_guard.h"

#include "common/apis/api_exception.h"

#include <QLoggingCategory>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <execinfo.h>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcCrash, "CrashGuard")

CrashGuard::Recorder& recorder() {
    static CrashGuard::Recorder r;
    return r;
}

bool isApiException(std::exception_ptr error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException&) {
        return true;
    } catch (...) {
        return false;
    }
}

QtMessageHandler g_previousHandler = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Recorded before forwarding, since Qt aborts once a fatal message has been handled. The
    // warning that handle logs re-enters this function as QtWarningMsg, so it does not recurse.
    if (type == QtFatalMsg) CrashGuard::handle(message, CrashGuard::currentStackTrace());
    if (g_previousHandler) g_previousHandler(type, context, message);
}

[[noreturn]] void terminateHandler() {
    std::exception_ptr current = std::current_exception();
    // std::terminate can run with no active exception, for example when a joinable std::thread is
    // destroyed; the substitute gives handle a text to record.
    CrashGuard::handle(current ? current : std::make_exception_ptr(std::runtime_error("std::terminate")),
                       CrashGuard::currentStackTrace());
    std::fputs("terminated\n", stderr);
    std::abort();
}

// Keeps the coroutine frame alive until it has run to its end.
struct Spawned {
    // Taken by value so that the callable and its captures live in this coroutine's frame across
    // suspensions; a reference would dangle once spawn returns.
    static QCoro::Task<> start(std::function<QCoro::Task<>()> body) {
        try {
            co_await body();
        } catch (...) {
            CrashGuard::handle(std::current_exception(), CrashGuard::currentStackTrace());
        }
    }
};
} // namespace

void CrashGuard::install() {
    qSetMessagePattern(QStringLiteral("%{time hh:mm:ss.zzz} %{type} %{category}: %{message}"));
    // A second call would store messageHandler as its own predecessor, and forwarding would then
    // never end.
    g_previousHandler = qInstallMessageHandler(messageHandler);
    std::set_terminate(terminateHandler);
}

void CrashGuard::setRecorder(Recorder r) { recorder() = std::move(r); }

CrashGuard::Recorder CrashGuard::currentRecorder() { return recorder(); }

QString CrashGuard::describe(std::exception_ptr error) {
    if (!error) return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void CrashGuard::handle(std::exception_ptr error, const QString& stackTrace) {
    if (isApiException(error)) return;
    handle(describe(error), stackTrace);
}

void CrashGuard::handle(const QString& errorText, const QString& stackTrace) {
    qCWarning(lcCrash).noquote() << "uncaught:" << errorText;
    try {
        if (recorder()) recorder()(errorText, stackTrace);
    } catch (...) {
        // The handler never rethrows.
    }
}

void CrashGuard::run(const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        handle(std::current_exception(), currentStackTrace());
    }
}

void CrashGuard::spawn(std::function<QCoro::Task<>()> body) {
    // Fire and forget: the task runs on the event loop and reports its own failure.
    auto task = Spawned::start(std::move(body));
    Q_UNUSED(task);
}

QString CrashGuard::currentStackTrace() {
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << QStringLiteral("#%1 %2").arg(i).arg(QString::fromLocal8Bit(symbols ? symbols[i] : "?"));
    // backtrace_symbols allocates one block for the array and its strings, so a single free
    // suffices, also for null.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

} // namespace velmoro
