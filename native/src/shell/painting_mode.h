// Chooses how WebKit paints the window's page before any of its processes start.
#pragma once

namespace tolami {

// Sets WebKit's CPU painting switch (gl_devices.h) when the machine's only GL is a software
// rasterizer, unless the switch is already set in the environment (a teacher's or a
// tester's own choice stays). Call first thing: it changes the environment, which is only
// safe while no other thread runs.
void choose_painting_mode();

}  // namespace tolami
