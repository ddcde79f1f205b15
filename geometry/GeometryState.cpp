/*
 * Holds the one process state and a thread_local state per thread behind these two accessors.
 */
#include "geometry/GeometryState.h"

namespace {
constinit GeometryProcessState g_process;
constinit thread_local GeometryThreadState g_thread;
}  // namespace

GeometryProcessState& GeometryProcess() { return g_process; }

GeometryThreadState& GeometryThread() { return g_thread; }
