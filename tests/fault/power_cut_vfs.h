#pragma once

#include <QString>

#include <functional>

namespace orv::powercut {

// A SQLite VFS wrapped round the default one, installed as the default of the process, that
// plays a power cut the way SQLite's own crash tests do. Every write reaches the file at once (so
// the process reads what it wrote), and the VFS keeps what each file held before each write since
// that file's last sync. cut() switches the power off: from then on nothing reaches a file (writes,
// syncs, truncations and deletions fail with an I/O error). Once every connection is closed,
// restart() drops what was not synced, optionally leaving the last write torn in the middle of its
// last sector, and switches the power on again.
//
// Syncs never reach the disk: they only mark the writes before them as kept, so a run of
// a thousand synced commits costs what it costs without the syncs.

// Where a sync stands when the hook is called.
enum class SyncPoint { Before, After };

// What the VFS keeps: the writes not synced, for cuts; or nothing, only leaving the syncs out (for
// a benchmark's figure of the same work without them).
enum class Mode { KeepUnsynced, SkipSyncsOnly };

void install(Mode mode = Mode::KeepUnsynced);
void uninstall();

// Called around every sync of a file (its full path) on the thread that syncs; it may call cut().
// A sync whose Before call cuts does not happen; one whose After call cuts has happened, but the
// caller hears of an I/O error, as a program that loses its power before it returns would.
void setSyncHook(std::function<void(const QString &path, SyncPoint point)> hook);

// Switches the power off (from any thread). With `tear`, the last write not synced at that moment
// is left half written in its last sector.
void cut(bool tear = false);
bool isCut();
// Every connection must be closed: drops the writes not synced and switches the power on.
// Returns the number of writes dropped.
int restart();

// Writes made since the last sync, over all files (the test's way to find a moment in a commit).
int pendingWrites();

} // namespace orv::powercut
