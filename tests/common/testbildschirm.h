#pragma once
// The headless screen of a test program: the offscreen platform's own screen
// is 800 x 800 pixels; windows that must show at their designed size, or
// whose placement is tested, get a desktop's screen instead (with window
// frames, as on a desktop). Called from the test class's static initMain(),
// which QTEST_MAIN runs before it makes the application object.
namespace testbildschirm {

void einrichten(int breite, int hoehe);

}  // namespace testbildschirm
