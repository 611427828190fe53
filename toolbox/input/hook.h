// A routine the program installs and the toolbox calls from other threads (mouse and menu handlers).
#pragma once

#include <functional>
#include <mutex>
#include <utility>

class t_Hook {
public:
    explicit t_Hook(std::function<void()> routine) : m_routine(std::move(routine)) { }

    t_Hook& operator=(std::function<void()> routine)
    {
        std::lock_guard lock(m_mutex);
        m_routine = routine ? std::move(routine) : [] { };
        return *this;
    }

    // Calls a copy, so that a handler may install another one while it runs.
    void operator()() const
    {
        std::function<void()> routine;
        {
            std::lock_guard lock(m_mutex);
            routine = m_routine;
        }
        routine();
    }

private:
    mutable std::mutex m_mutex;
    std::function<void()> m_routine;
};
