#pragma once
// The application chooser on a terminal: lists the applications of a setup that carries several
// and asks for a number (an empty answer takes the first, as the window preselects it). Main
// thread, before the console main form starts.
#include <cstdio>
#include <string>
#include <vector>

namespace OrvoStore {

// The index chosen by the answer: "" -> 0; "1".."count" -> 0..count-1; anything else -> -1.
int ParseChooserAnswer(const std::string& AAnswer, int ACount);

// Lists the names on AOut and reads answers from AInputFd until one is valid; the chosen index,
// or -1 at the end of the input.
int AskChooserIndex(const std::vector<std::string>& ANames, std::FILE* AOut, int AInputFd);

} // namespace OrvoStore
