#pragma once
// For tests of interrupted runs only: when the environment variable ORVOSTORE_TEST_STOP_AT names
// a point ("copying", or "copying@500" for its 500th pass), the process kills itself with SIGKILL
// when it passes there, as a power cut would, so that a test can hit a precise moment of a long
// step. With "/TERM" after it ("zipping@300/TERM") the process is sent SIGTERM instead, once, as
// by a user's kill at that moment; the program then goes on as it does for that signal. Without
// the variable a pass costs one comparison.
//
// Threading: any thread; the pass counts are shared by the whole process.
namespace OrvoStore::Platform {

void TestStopPoint(const char* APoint);

} // namespace OrvoStore::Platform
