#pragma once
// What the benchmarks of the real desktop share: a private X server to run
// on, child programs started and timed from outside, the tray host and a
// watch for a program's tray item, resident memory, medians and the data
// file of many groups.

#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qybench {

// Runs this benchmark on a private X server (Xvfb with openbox, through
// tests/e2e/run-under-xvfb --wm openbox) unless it already runs on one.
// Returns only on that private server; prints why and returns false when
// there is none.
bool onPrivateDisplay(int argc, char** argv, const char* name);

double now();  // seconds, steady clock

// A program started by a benchmark, with standard output on a pipe and its
// own variables in place of those of the same name. Killed when dropped.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Waits (bounded) for a line of standard output that contains the text.
    bool waitForLine(const std::string& text, double timeout);
    // Waits (bounded) until the program ends; its exit status, or nothing.
    std::optional<int> wait(double timeout);
    void kill();
    // VmRSS of /proc/PID/status, in kilobytes; 0 when unreadable.
    long residentKilobytes() const;

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
};

// Runs a program to its end (bounded) and returns the seconds it took, or
// nothing when it could not run or failed.
std::optional<double> timedRun(const std::vector<std::string>& argv, double timeout = 120);

// The tray host of the private display (trayer), started once per run and
// ended at exit. False when there is none.
bool startTrayHost();

// Watches the X server for a program's tray item: its icon window
// reparented into the tray host and mapped there. Set up before the
// program starts.
class TrayWatch {
public:
    TrayWatch();
    ~TrayWatch();
    TrayWatch(const TrayWatch&) = delete;
    TrayWatch& operator=(const TrayWatch&) = delete;
    // Waits (bounded) until a window of the process shows in the tray.
    bool waitForItem(pid_t pid, double timeout);

private:
    struct Impl;
    Impl* impl_;
};

// An X client as an application of its own: a copy of xterm, xclock or
// xcalc under its own name, with a desktop entry of its own in the data
// folder (its StartupWMClass is that name). Installed before the desktop
// backend first reads the desktop entries.
struct OwnApplication {
    enum class Kind { Term, Clock, Calc };
    Kind kind = Kind::Term;
    std::string name;     // file name, window class (terminals) or instance, entry id "bench-<name>"
    std::string program;  // the copy
    // Its command line, its window's top-left corner at (x, y).
    std::vector<std::string> argv(int x, int y) const;
};
std::optional<OwnApplication> installOwnApplication(const std::string& dataHome, OwnApplication::Kind kind,
                                                    const std::string& name);

double median(std::vector<double> values);

// The medians of a measure and of its baseline over a benchmark's
// iterations (seconds), set as its counters "<ours>_ms", "<theirs>_ms" and
// "ratio".
struct Medians {
    double ours = 0, theirs = 0;
    double ratio() const { return theirs > 0 ? ours / theirs : 0; }
};
Medians recordPair(benchmark::State& state, const std::string& oursName, const std::vector<double>& ours,
                   const std::string& theirsName, const std::vector<double>& theirs);

// Runs the benchmark's iterations, each timing the baseline and then the
// measure (each returns its seconds, or nothing when it failed), the
// measure's seconds being the iteration's time. False, with the benchmark
// skipped with the failure's text, when one of them failed.
using Timed = std::function<std::optional<double>()>;
bool alternate(benchmark::State& state, const Timed& baseline, const char* baselineFailure, const Timed& measure,
               const char* measureFailure, std::vector<double>* theirs, std::vector<double>* ours);

// Makes and installs the X11 desktop backend of this display; false, with
// the reason printed as the benchmark's skip, when there is none or it
// cannot arrange windows.
bool installX11Backend(const char* name);

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// A data file of `groups` groups with `elements` elements of installed
// applications and `documents` documents each, written where the store of a
// program with this XDG_DATA_HOME reads it.
bool writeGroupsFile(const std::string& dataHome, int groups, int elements, int documents);
std::string dataFilePath(const std::string& dataHome);

// A fresh folder below /tmp, removed at exit.
std::string temporaryFolder(const char* label);

// A path in the checkout the benchmarks were built from.
std::string sourcePath(const std::string& relative);

// Writes one summary line at the end of the run: "<what>: <figures> (goal
// ...: met|NOT met)".
void goalLine(const std::string& text, bool met);
void printGoals();

}  // namespace qybench
