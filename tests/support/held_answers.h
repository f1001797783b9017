#pragma once
// Answers the test holds back: a request effect awaits `gate.pass()` (or returns
// `gate.answer(...)`), the test signs out, swipes, resets or closes meanwhile, then releases the
// answer and checks what it did. An open gate still answers on a later turn of the event loop,
// never synchronously, as the service does.
#include "common/apis/api_result.h"
#include "support/api_answers.h"

#include <QCoro/QCoroTask>
#include <QTimer>
#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

namespace velmoro::test {

class Gate {
public:
    explicit Gate(bool held = true) : m_state(std::make_shared<State>()) { m_state->held = held; }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    // Requests still held when the gate dies never answer (as a request cancelled in flight).
    ~Gate() { m_state->waiting.clear(); }

    // Suspends the caller until the gate releases it; an open gate lets it pass on the next turn.
    QCoro::Task<> pass() {
        if (!m_state->held) {
            co_await later();
            co_return;
        }
        // Named: GCC 12 destroys a temporary awaiter twice, and with it a reference to the state.
        Wait wait{m_state};
        co_await wait;
    }
    // An answer that arrives when the gate lets it.
    template <class T> QCoro::Task<T> answer(T value) {
        co_await pass();
        co_return value;
    }
    QCoro::Task<ApiResult> answer(int code, const QJsonValue& data = QJsonValue::Null, const QString& msg = {}) {
        return answer<ApiResult>(test::answer(code, data, msg));
    }

    void hold() { m_state->held = true; }
    // Lets every held request answer, each on its own later turn, oldest first; the gate stays
    // held for requests that come after.
    void release() {
        while (!m_state->waiting.empty()) releaseOne();
    }
    // Lets the oldest held request answer (on a later turn); false when none waits.
    bool releaseOne() {
        if (m_state->waiting.empty()) return false;
        const std::coroutine_handle<> next = m_state->waiting.front();
        m_state->waiting.pop_front();
        QTimer::singleShot(0, [next] { next.resume(); });
        return true;
    }
    // Opens the gate for good: held requests are released and new ones pass.
    void open() {
        m_state->held = false;
        release();
    }
    int waiting() const { return static_cast<int>(m_state->waiting.size()); }

private:
    struct State {
        bool held = true;
        std::deque<std::coroutine_handle<>> waiting;
    };
    struct Wait {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { state->waiting.push_back(h); }
        void await_resume() const noexcept {}
    };
    std::shared_ptr<State> m_state;
};

} // namespace velmoro::test
