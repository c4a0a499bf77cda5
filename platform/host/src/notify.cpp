/*
 * Keeps a mutex-guarded list of notification procedures and calls those registered for a broadcast
 * code, in order of registration. A broadcast works on a copy of the matching entries.
 */
#include "host/notify.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct Registration {
    NOTIFYPROC proc;
    void* param;
    int code;
    // All three fields count, so one procedure may be registered again with another parameter or
    // code.
    bool operator==(const Registration&) const = default;
};

std::mutex& lock() {
    static std::mutex m;
    return m;
}

std::vector<Registration>& registrations() {
    static std::vector<Registration> list;
    return list;
}

bool registered(const Registration& r) {
    const auto& list = registrations();
    return std::find(list.begin(), list.end(), r) != list.end();
}

}  // namespace

int RegisterNotification(NOTIFYPROC proc, void* param, int code) {
    if (!proc)
        return 0;
    std::lock_guard guard(lock());
    Registration r{proc, param, code};
    // Registering the same triple twice still returns 1 but keeps one entry, so it is called once.
    if (!registered(r))
        registrations().push_back(r);
    return 1;
}

int UnRegisterNotification(NOTIFYPROC proc, void* param, int code) {
    std::lock_guard guard(lock());
    return std::erase(registrations(), Registration{proc, param, code}) ? 1 : 0;
}

void BroadcastNotification(int code, void* callParam) {
    std::vector<Registration> todo;
    {
        std::lock_guard guard(lock());
        for (const Registration& r : registrations())
            if (r.code == code)
                todo.push_back(r);
    }
    NotifyInfo info{code, callParam};
    for (const Registration& r : todo) {
        // The lock is not held while a procedure runs, so it may change the registrations.
        {
            std::lock_guard guard(lock());
            // Skips a procedure that an earlier one in this broadcast has unregistered. Those
            // added meanwhile wait for the next broadcast.
            if (!registered(r))
                continue;
        }
        r.proc(r.param, &info);
    }
}
