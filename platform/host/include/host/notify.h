// Broadcast notifications: plug-ins register a procedure for a code and the host calls every
// procedure registered for it when the event happens (a render starting, a frame ending, ...).
#pragma once

// The system unit changed (SetMasterScale).
constexpr int NOTIFY_UNITS_CHANGE = 0x00000001;
// Around a render; the call parameter points at the render's TimeValue.
constexpr int NOTIFY_PRE_RENDER = 0x00000014;
constexpr int NOTIFY_POST_RENDER = 0x00000015;
// Around each frame of a render.
constexpr int NOTIFY_PRE_RENDERFRAME = 0x00000016;
constexpr int NOTIFY_POST_RENDERFRAME = 0x00000017;

struct NotifyInfo {
    int intcode = 0;
    void* callParam = nullptr;  // what the broadcaster passed
};

using NOTIFYPROC = void (*)(void* param, NotifyInfo* info);

// 1 when registered; registering the same procedure, parameter and code twice keeps one.
int RegisterNotification(NOTIFYPROC proc, void* param, int code);
// 1 when a registration was removed.
int UnRegisterNotification(NOTIFYPROC proc, void* param, int code);
// Calls each procedure registered for `code`, in registration order. A procedure may
// register or unregister others while it runs; one removed before its turn isn't called.
void BroadcastNotification(int code, void* callParam = nullptr);
