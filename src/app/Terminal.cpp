/*
 * Reads one line from standard input as a QString, hiding what is typed when asked. The hidden
 * read runs inside the scope of a guard object, which saves the terminal's mode, switches echo off
 * and restores the mode when the scope ends.
 */
#include "Terminal.h"

#include <iostream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Turns terminal echo off for its lifetime, where standard input is a terminal.
class EchoOff {
public:
    EchoOff()
    {
#ifdef _WIN32
        handle_ = GetStdHandle(STD_INPUT_HANDLE);
        active_ = GetConsoleMode(handle_, &mode_) && SetConsoleMode(handle_, mode_ & ~ENABLE_ECHO_INPUT);
#else
        // With a pipe or file as input active_ stays false, so the destructor neither restores a
        // mode nor prints a line break.
        active_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0;
        if (active_) {
            termios quiet = saved_;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
#endif
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    ~EchoOff()
    {
        if (!active_)
            return;
#ifdef _WIN32
        SetConsoleMode(handle_, mode_);
#else
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
#endif
        // The user's Enter was not echoed either; without this the next prompt would continue on
        // the same line.
        std::cerr << '\n';
    }

private:
    bool active_ = false;
#ifdef _WIN32
    HANDLE handle_;
    DWORD mode_ = 0;
#else
    termios saved_{};
#endif
};

} // namespace

QString ReadLine(bool hidden)
{
    std::string line;
    if (hidden) {
        EchoOff off;
        std::getline(std::cin, line);
    } else {
        std::getline(std::cin, line);
    }
    // Input with CRLF line ends leaves the CR behind: "abc\r" becomes "abc".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}
