#pragma once
// Where the program's windows run decides what the program may do with them.
//
// Under X11 (and the offscreen platform of the tests) the program places its
// windows, a window's shape cuts away its pixels as well as its clicks, and
// the window manager draws dialog title bars with the buttons the program
// asks for.
//
// Under Wayland none of this holds: the compositor places every top-level
// window and never tells the program where (a window hidden and shown again
// is placed anew); a mask bounds only the input, so the outline has to be
// left unpainted on a transparent window; a window is moved only by the
// compositor, on a move the program asks for during a button press; and
// where the compositor draws no title bars, Qt draws its own with a
// maximise and a minimise button the program cannot take away.
namespace WindowSystem {

// Whether the Wayland rules above apply, from the platform plugin's name.
bool isWayland();

// Tests: act as under Wayland (true) or X11 (false) until called with the
// other value; the platform's own answer is not asked again.
void pretendWayland(bool wayland);

}  // namespace WindowSystem
