// The desktop host's weight side by side with a small peer game from the
// distribution, both under one private Xvfb server with a window manager:
// peak memory, threads, launch to first frame, idle CPU and wake-ups, key
// press to changed frame, and 50 fullscreen toggles; for gamepads (which the
// peer has none of) SDL's virtual pad drives the host in this process.
//
// Usage: desktop_peer [--seconds N] [--peer PROGRAM] [--only peer|spiel|pad]
// (bench/desktop_peer.sh installs the peer and runs it)

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/sdl/sdl_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// --- what /proc tells about a process ----------------------------------------

std::string statusField(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0) return line.substr(name.size() + 1);
    }
    return "";
}

double statusMiB(pid_t pid, const std::string& name) { return std::atof(statusField(pid, name).c_str()) / 1024.0; }

// CPU time (from the scheduler, in seconds) and context switches summed
// over the process's threads.
struct Usage {
    double cpuSeconds = 0;
    double switches = 0;
};

Usage usageOf(pid_t pid) {
    Usage u;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
        std::ifstream sched(task.path() / "schedstat");
        double ns = 0;
        sched >> ns;
        u.cpuSeconds += ns / 1e9;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.find("ctxt_switches:") != std::string::npos)
                u.switches += std::atof(line.c_str() + line.find(':') + 1);
        }
    }
    return u;
}

struct IdleFigures {
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
};

IdleFigures idleOver(pid_t pid, double seconds) {
    const Usage before = usageOf(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Usage after = usageOf(pid);
    return {(after.cpuSeconds - before.cpuSeconds) / seconds * 100.0, (after.switches - before.switches) / seconds};
}

// --- the X side ---------------------------------------------------------------

// Windows come and go while they are watched; asking after one that has
// just gone is no reason to stop.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

class XWatcher {
public:
    explicit XWatcher(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
        if (!dpy_) return;
        XSetErrorHandler(ignoreXErrors);
        int error = 0;
        haveDamage_ = XDamageQueryExtension(dpy_, &damageEvent_, &error);
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
        XSync(dpy_, False);
    }
    ~XWatcher() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    XWatcher(const XWatcher&) = delete;
    XWatcher& operator=(const XWatcher&) = delete;
    XWatcher(XWatcher&&) = delete;
    XWatcher& operator=(XWatcher&&) = delete;

    bool ok() const { return dpy_ && haveDamage_; }

    // Watches every window made from now on; the first one named `name`
    // (a prefix) that is drawn into gives its id and the time of that
    // drawing, measured from `start`.
    std::optional<std::pair<Window, double>> firstFrame(const std::string& name, Clock::time_point start,
                                                        std::chrono::milliseconds timeout) {
        const auto until = Clock::now() + timeout;
        while (Clock::now() < until) {
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type == CreateNotify) {
                    watch(e.xcreatewindow.window);
                } else if (e.type == damageEvent_ + XDamageNotify) {
                    const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&e);
                    const double at = msSince(start);
                    if (nameOf(d->drawable).rfind(name, 0) == 0) return std::make_pair(d->drawable, at);
                }
            }
            std::this_thread::sleep_for(200us);
        }
        return std::nullopt;
    }

    // Damage on this window only, with the events so far thrown away.
    void watchOnly(Window w) {
        XSync(dpy_, False);
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
        }
        if (!damages_.count(w)) watch(w);
        // Reported once, damage says nothing more until it is taken away.
        XDamageSubtract(dpy_, damages_[w], None, None);
        XSync(dpy_, False);
        drain();
    }

    void drain() {
        XSync(dpy_, False);
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == damageEvent_ + XDamageNotify) {
                XDamageSubtract(dpy_, reinterpret_cast<XDamageNotifyEvent*>(&e)->damage, None, None);
            }
        }
    }

    // Milliseconds until the window is drawn into, or -1.
    double untilDamage(Window w, Clock::time_point start, std::chrono::milliseconds timeout) {
        const auto until = Clock::now() + timeout;
        while (Clock::now() < until) {
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type == damageEvent_ + XDamageNotify) {
                    auto* d = reinterpret_cast<XDamageNotifyEvent*>(&e);
                    XDamageSubtract(dpy_, d->damage, None, None);
                    if (d->drawable == w) return msSince(start);
                }
            }
            std::this_thread::sleep_for(50us);
        }
        return -1;
    }

    void focus(Window w) {
        XRaiseWindow(dpy_, w);
        XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
        XSync(dpy_, False);
    }

    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(dpy_, sym);
        XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
        XFlush(dpy_);
    }

    // The window manager's fullscreen switch, for programs without a key of their own.
    void toggleFullscreen(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(dpy_, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;  // toggle
        e.xclient.data.l[1] = static_cast<long>(XInternAtom(dpy_, "_NET_WM_STATE_FULLSCREEN", False));
        e.xclient.data.l[3] = 1;
        XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(dpy_);
    }

    void sync() { XSync(dpy_, False); }

private:
    void watch(Window w) {
        damages_[w] = XDamageCreate(dpy_, w, XDamageReportNonEmpty);
        XSync(dpy_, False);
    }
    std::string nameOf(Window w) {
        char* name = nullptr;
        std::string result;
        if (XFetchName(dpy_, w, &name) && name) result = name;
        if (name) XFree(name);
        return result;
    }

    Display* dpy_ = nullptr;
    bool haveDamage_ = false;
    int damageEvent_ = 0;
    std::map<Window, Damage> damages_;
};

// --- one program's figures ------------------------------------------------------

// Key press to frame over a number of presses.
struct KeyTimes {
    double median = NAN, p90 = NAN, worst = NAN;
};

KeyTimes keyTimesOf(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    auto at = [&v](double share) {
        return v[std::min(v.size() - 1, static_cast<size_t>(share * static_cast<double>(v.size())))];
    };
    return {at(0.5), at(0.9), v.back()};
}

struct Figures {
    double peakMiB = NAN, threads = NAN, firstFrameMs = NAN;
    std::map<std::string, IdleFigures> idle;
    KeyTimes keyToFrame;
    double toggleCpuSeconds = NAN, afterToggleCpuPercent = NAN, rssGrowthMiB = NAN;
};

double median(std::vector<double> v) { return keyTimesOf(std::move(v)).median; }

constexpr int kKeyPresses = 40;

struct Program {
    std::string label;
    std::vector<std::string> argv;
    std::string windowName;
    bool ownFullscreenKey = false;  // F11 in the program itself
};

class Run {
public:
    Run(testsupport::XvfbServer& server, XWatcher& x, const Program& p, const fs::path& dir) : x_(x), program_(p) {
        const auto start = Clock::now();
        process_ = std::make_unique<testsupport::BackgroundProgram>(
            p.argv, dir, std::vector<std::string>{"DISPLAY=" + server.display(), "-WAYLAND_DISPLAY"});
        if (auto frame = x.firstFrame(p.windowName, start, 20s)) {
            window_ = frame->first;
            firstFrameMs_ = frame->second;
        }
    }
    ~Run() {
        if (process_) process_->signal(SIGTERM);
        if (process_) process_->waitForExit(10s);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    Run(Run&&) = delete;
    Run& operator=(Run&&) = delete;

    bool ok() const { return window_ != 0; }
    pid_t pid() const { return process_->pid(); }
    Window window() const { return window_; }
    double firstFrameMs() const { return firstFrameMs_; }

    void key(KeySym sym) {
        x_.focus(window_);
        x_.key(sym);
    }

    // Key press to the first drawing into the window, over n presses that
    // alternate between two keys.
    KeyTimes keyToFrame(KeySym a, KeySym b, int n) {
        const std::vector<std::vector<double>> t = keyToFrame({a, b}, n);
        return keyTimesOf(pooled(t[0], t[1]));
    }

    // The same over n presses of the keys of `cycle` in turn: the times of
    // each of its keys apart.
    std::vector<std::vector<double>> keyToFrame(const std::vector<KeySym>& cycle, int n) {
        std::vector<std::vector<double>> times(cycle.size());
        x_.focus(window_);
        x_.watchOnly(window_);
        for (int i = 0; i < n; ++i) {
            std::this_thread::sleep_for(250ms);
            x_.drain();
            const size_t k = static_cast<size_t>(i) % cycle.size();
            const auto start = Clock::now();
            x_.key(cycle[k]);
            const double ms = x_.untilDamage(window_, start, 1s);
            if (ms >= 0) times[k].push_back(ms);
        }
        return times;
    }

    static std::vector<double> pooled(std::vector<double> a, const std::vector<double>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // 50 toggles as fast as they go, then 2 s of rest: CPU in the toggles,
    // CPU in the rest, and resident memory then against before. The second
    // of two rounds counts: what the first one leaves for good (a surface
    // of the full screen's size) is no leak, growth in every round is.
    void toggles(Figures& f) {
        toggleRound(f);
        toggleRound(f);
    }

    void toggleRound(Figures& f) {
        x_.focus(window_);
        std::this_thread::sleep_for(500ms);
        const double rssBefore = statusMiB(pid(), "VmRSS");
        const Usage before = usageOf(pid());
        for (int i = 0; i < 50; ++i) {
            if (program_.ownFullscreenKey) {
                x_.key(XK_F11);
            } else {
                x_.toggleFullscreen(window_);
            }
            x_.sync();
        }
        std::this_thread::sleep_for(500ms);  // the last ones taken in
        const Usage during = usageOf(pid());
        std::this_thread::sleep_for(2s);
        const Usage after = usageOf(pid());
        f.toggleCpuSeconds = during.cpuSeconds - before.cpuSeconds;
        f.afterToggleCpuPercent = (after.cpuSeconds - during.cpuSeconds) / 2.0 * 100.0;
        f.rssGrowthMiB = statusMiB(pid(), "VmRSS") - rssBefore;
    }

private:
    XWatcher& x_;
    const Program& program_;
    std::unique_ptr<testsupport::BackgroundProgram> process_;
    Window window_ = 0;
    double firstFrameMs_ = NAN;
};

// A copy of the game's data with sound switched on or off.
class GameData : public testsupport::TempDir {
public:
    explicit GameData(bool sound) {
        for (const auto& entry : fs::directory_iterator(QR_DATA_DIR)) {
            fs::copy(entry.path(), path() / entry.path().filename(), fs::copy_options::recursive);
        }
        std::ifstream in(path() / "levnum");
        std::string levels;
        std::getline(in, levels);
        in.close();
        std::ofstream out(path() / "levnum", std::ios::binary | std::ios::trunc);
        if (!levels.empty() && levels.back() == '\r') levels.pop_back();
        out << levels << "\r\n" << (sound ? 1 : 0) << "\r\n";
    }
};

// The level editor, key press to frame: cursor moves on the shipped level
// 1, whose verdict is there long before the first key; and on a level the
// search takes seconds of a core over (ten boxes in an open room, with no
// verdict before its tables are full), cursor moves and edits that each
// start the search anew, so that every key comes while it runs.
struct EditorFigures {
    KeyTimes easy, searchingMoves, searchingEdits;
};

EditorFigures measureEditor(testsupport::XvfbServer& server, XWatcher& x, const Program& editor) {
    EditorFigures f;
    {
        GameData data(false);
        Run run(server, x, editor, data.path());
        if (!run.ok()) {
            std::fprintf(stderr, "baukasten showed no window\n");
            return f;
        }
        std::this_thread::sleep_for(1s);
        f.easy = run.keyToFrame(XK_Right, XK_Left, kKeyPresses);
    }
    GameData data(false);
    std::ofstream(data.path() / "l1", std::ios::binary | std::ios::trunc)
        << "2 2 2 2 2 2 2 2 2 2 2 2 2 2\r\n2 0 0 4 0 4 0 4 0 4 0 4 0 2\r\n2 0 0 0 0 0 0 0 0 0 0 0 0 2\r\n"
           "2 0 0 3 0 3 0 3 0 3 0 3 0 2\r\n2 0 0 0 0 0 0 0 0 0 0 0 0 2\r\n2 0 0 3 0 3 0 3 0 3 0 3 0 2\r\n"
           "2 0 0 4 0 4 0 4 0 4 0 4 0 2\r\n2 2 2 2 2 2 2 2 2 2 2 2 2 2\r\n";
    Run run(server, x, editor, data.path());
    if (!run.ok()) {
        std::fprintf(stderr, "baukasten showed no window\n");
        return f;
    }
    // The cursor off the start cell, onto floor that a blank leaves the
    // level as hard; the search has started meanwhile.
    run.key(XK_Right);
    std::this_thread::sleep_for(1s);
    // Blank, right, left, floor: the board changes every second key.
    const std::vector<std::vector<double>> t = run.keyToFrame({XK_1, XK_Right, XK_Left, XK_0}, 2 * kKeyPresses);
    f.searchingEdits = keyTimesOf(Run::pooled(t[0], t[3]));
    f.searchingMoves = keyTimesOf(Run::pooled(t[1], t[2]));
    return f;
}

Figures measureSpiel(testsupport::XvfbServer& server, XWatcher& x, const Program& spiel, double seconds) {
    Figures f;
    // Sound on and off, in the menu and then in level 1.
    for (bool sound : {true, false}) {
        GameData data(sound);
        Run run(server, x, spiel, data.path());
        if (!run.ok()) {
            std::fprintf(stderr, "spiel showed no window\n");
            return f;
        }
        const std::string s = sound ? "sound on" : "sound off";
        if (sound) f.firstFrameMs = run.firstFrameMs();
        std::this_thread::sleep_for(5s);  // jingle and title over: the menu
        if (sound) {
            std::this_thread::sleep_for(5s);  // five seconds in the menu
            f.peakMiB = statusMiB(run.pid(), "VmHWM");
            f.threads = std::atof(statusField(run.pid(), "Threads").c_str());
        }
        f.idle["menu, " + s] = idleOver(run.pid(), seconds);
        run.key(XK_Return);
        std::this_thread::sleep_for(4s);  // the level's tune and drawing over
        f.idle["level, " + s] = idleOver(run.pid(), seconds);
        if (!sound) {
            f.keyToFrame = run.keyToFrame(XK_Up, XK_Down, kKeyPresses);
            run.key(XK_Escape);
            std::this_thread::sleep_for(1s);
            run.toggles(f);
        }
    }
    return f;
}

Figures measurePeer(testsupport::XvfbServer& server, XWatcher& x, const Program& peer, double seconds) {
    Figures f;
    testsupport::TempDir home;
    Run run(server, x, peer, home.path());
    if (!run.ok()) {
        std::fprintf(stderr, "%s showed no window\n", peer.label.c_str());
        return f;
    }
    f.firstFrameMs = run.firstFrameMs();
    std::this_thread::sleep_for(5s);
    f.peakMiB = statusMiB(run.pid(), "VmHWM");
    f.threads = std::atof(statusField(run.pid(), "Threads").c_str());
    f.idle["level"] = idleOver(run.pid(), seconds);
    f.keyToFrame = run.keyToFrame(XK_Up, XK_Down, kKeyPresses);
    run.toggles(f);
    return f;
}

// --- the gamepad rows, in this process ----------------------------------------------

struct PadFigures {
    IdleFigures idle;
    double buttonToKeyMs = NAN, buttonToKeyMaxMs = NAN;
    std::string problem;
};

PadFigures measurePad(testsupport::XvfbServer& server, double seconds) {
    PadFigures f;
    server.useForSdlInThisProcess();
    std::string error;
    std::unique_ptr<media::Host> host = hosts::createSdlHost(error);
    if (!host) {
        f.problem = error;
        return f;
    }
    host->keyWaiting();  // gamepad support starts at the first look for input
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "benchmark pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!pad) {
        f.problem = SDL_GetError();
        return f;
    }
    // The game's menu loop: poll, and idle when nothing came.
    auto pollFor = [&](double secondsToRun) {
        const auto until = Clock::now() + std::chrono::duration<double>(secondsToRun);
        while (Clock::now() < until) {
            if (host->keyWaiting()) {
                host->takeKey();
            } else {
                host->idle();
            }
        }
    };
    pollFor(1.0);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    pollFor(seconds);
    getrusage(RUSAGE_SELF, &after);
    const double elapsed = msSince(start) / 1000.0;
    auto secondsOf = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    const double cpu =
        secondsOf(after.ru_utime) - secondsOf(before.ru_utime) + secondsOf(after.ru_stime) - secondsOf(before.ru_stime);
    const double switches = static_cast<double>(after.ru_nvcsw - before.ru_nvcsw + after.ru_nivcsw - before.ru_nivcsw);
    f.idle = {cpu / elapsed * 100.0, switches / elapsed};

    // Pressed from another thread at moments of its own, as a player would,
    // while this one runs the menu loop.
    std::vector<double> times;
    for (int i = 0; i < 40; ++i) {
        std::atomic<bool> pressed{false};
        Clock::time_point pressedAt;
        std::thread presser([&, i] {
            std::this_thread::sleep_for(std::chrono::microseconds(30'000 + (i * 7'919) % 20'000));
            pressedAt = Clock::now();
            SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
            pressed = true;
        });
        while (!host->keyWaiting()) host->idle();
        const auto typed = Clock::now();
        presser.join();
        if (pressed) times.push_back(std::chrono::duration<double, std::milli>(typed - pressedAt).count());
        host->takeKey();
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
        pollFor(0.03);
    }
    f.buttonToKeyMs = median(times);
    f.buttonToKeyMaxMs = *std::max_element(times.begin(), times.end());
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    return f;
}

// --- the table --------------------------------------------------------------------

std::string number(double v, int decimals = 1) {
    if (std::isnan(v)) return "–";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string ratio(double a, double b) {
    if (std::isnan(a) || std::isnan(b) || b <= 0) return "–";
    return number(a / b, 2) + "x";
}

void row(const std::string& what, double game, double peer, const std::string& goal, int decimals = 1) {
    std::printf("| %s | %s | %s | %s | %s |\n", what.c_str(), number(game, decimals).c_str(),
                number(peer, decimals).c_str(), ratio(game, peer).c_str(), goal.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20;
    std::string only;  // peer, spiel, pad or baukasten: that part alone
    Program peer{"xsok", {"/usr/games/xsok"}, "Sokoban", false};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seconds") seconds = std::atof(argv[i + 1]);
        if (option == "--peer") peer.argv = {argv[i + 1]};
        if (option == "--only") only = argv[i + 1];
    }
    const Program spiel{"spiel", {QR_SPIEL}, "Brinkels Quaderrollen", true};
    const Program editor{"baukasten", {QR_BAUKASTEN}, "Brinkels Quaderrollen - Baukasten", true};

    testsupport::XvfbServer server(1280, 1024);
    if (server.display().empty()) {
        std::fprintf(stderr, "no Xvfb: %s\n", server.problem().c_str());
        return 1;
    }
    server.startWindowManager("openbox");
    XWatcher x(server.display());
    if (!x.ok()) {
        std::fprintf(stderr, "cannot watch the X server (DAMAGE extension missing?)\n");
        return 1;
    }

    std::fprintf(stderr, "measuring %s (%.0f s idle windows)...\n", peer.argv[0].c_str(), seconds);
    const Figures p = only.empty() || only == "peer" ? measurePeer(server, x, peer, seconds) : Figures{};
    std::fprintf(stderr, "measuring spiel...\n");
    const Figures g = only.empty() || only == "spiel" ? measureSpiel(server, x, spiel, seconds) : Figures{};
    std::fprintf(stderr, "measuring the gamepad in-process...\n");
    const PadFigures pad = only.empty() || only == "pad" ? measurePad(server, seconds) : PadFigures{};

    std::fprintf(stderr, "measuring baukasten, idle and during a search...\n");
    const EditorFigures ed = only.empty() || only == "baukasten" ? measureEditor(server, x, editor) : EditorFigures{};

    std::printf("| | spiel | %s | ratio | goal |\n|---|---|---|---|---|\n", peer.label.c_str());
    row("resident memory after 5 s in the menu (VmHWM, MiB)", g.peakMiB, p.peakMiB, "≤ 20 MiB");
    row("threads", g.threads, p.threads, "≤ 4", 0);
    row("launch to first frame drawn (ms)", g.firstFrameMs, p.firstFrameMs, "≤ 2x the peer");
    const IdleFigures peerIdle = p.idle.count("level") ? p.idle.at("level") : IdleFigures{NAN, NAN};
    for (const char* where : {"menu, sound on", "menu, sound off", "level, sound on", "level, sound off"}) {
        const IdleFigures mine = g.idle.count(where) ? g.idle.at(where) : IdleFigures{NAN, NAN};
        row(std::string("idle CPU, ") + where + " (% of a core)", mine.cpuPercent, peerIdle.cpuPercent, "≤ 0.3 %", 2);
    }
    row("idle CPU with a gamepad attached (% of a core; in-process host, virtual pad)", pad.idle.cpuPercent, NAN,
        "≤ 1 %", 2);
    for (const char* where : {"menu, sound off", "level, sound off"}) {
        const IdleFigures mine = g.idle.count(where) ? g.idle.at(where) : IdleFigures{NAN, NAN};
        row(std::string("wake-ups per second, ") + where, mine.wakeupsPerSecond, peerIdle.wakeupsPerSecond, "≤ 10");
    }
    row("wake-ups per second with a gamepad (in-process host)", pad.idle.wakeupsPerSecond, NAN, "–");
    const std::string ofPresses = " of " + std::to_string(kKeyPresses) + " (ms)";
    row("key press → frame drawn, median (ms)", g.keyToFrame.median, p.keyToFrame.median, "≤ 4 ms", 2);
    row("key press → frame drawn, 90th percentile (ms)", g.keyToFrame.p90, p.keyToFrame.p90, "–", 2);
    row("key press → frame drawn, worst" + ofPresses, g.keyToFrame.worst, p.keyToFrame.worst, "–", 2);
    for (const auto& [what, times] : {std::pair{"baukasten, shipped level 1, cursor moves", ed.easy},
                                      std::pair{"baukasten, a hard level searched, cursor moves", ed.searchingMoves},
                                      std::pair{"baukasten, a hard level searched, edits", ed.searchingEdits}}) {
        row(std::string(what) + ": key press → frame drawn, median (ms)", times.median, NAN, "≤ 4 ms", 2);
        row(std::string(what) + ": key press → frame drawn, 90th percentile (ms)", times.p90, NAN, "–", 2);
        row(std::string(what) + ": key press → frame drawn, worst" + ofPresses, times.worst, NAN, "–", 2);
    }
    row("gamepad button → keystroke in the buffer, median (ms)", pad.buttonToKeyMs, NAN, "≤ 16 ms", 2);
    row("gamepad button → keystroke in the buffer, worst of 40 (ms)", pad.buttonToKeyMaxMs, NAN, "≤ 16 ms", 2);
    row("50 fullscreen toggles: CPU while toggling (s)", g.toggleCpuSeconds, p.toggleCpuSeconds, "–", 3);
    row("50 fullscreen toggles: CPU in the 2 s after (% of a core)", g.afterToggleCpuPercent, p.afterToggleCpuPercent,
        "no lasting CPU", 2);
    row("50 fullscreen toggles: resident memory growth (MiB)", g.rssGrowthMiB, p.rssGrowthMiB, "no leak", 2);
    if (!pad.problem.empty()) std::printf("\ngamepad rows not measured: %s\n", pad.problem.c_str());
    std::printf(
        "\nThe peer has no menu, no sound and no gamepad support: its idle row is its level, "
        "its fullscreen toggles go through the window manager.\n");
    return 0;
}
